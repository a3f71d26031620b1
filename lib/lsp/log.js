'use strict';
// Errors the server cannot answer with go to the client's log.
const logError = (connection, error) => connection.console.error(`tolvi: ${error.stack || error}`);

// What a user needs when something looks wrong goes to the client's log at
// the information level: the projects and roots found, what each root is
// checked with, each check, and why a file is not checked.
const logInfo = (connection, message) => connection.console.info(`tolvi: ${message}`);

module.exports = { logError, logInfo };
