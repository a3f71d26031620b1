'use strict';
// Errors the server cannot answer with go to the client's log.
const logError = (connection, error) => connection.console.error(`tolvi: ${error.stack || error}`);

module.exports = { logError };
