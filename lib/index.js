'use strict';
// The native module's own exports: { Database }. A prebuilt binary is used
// when one fits this platform, else the one built from source. The export is
// spelled out so that Node can name it to ES modules that import this one.
const { Database } = require('node-gyp-build')(require('path').join(__dirname, '..'));

module.exports = { Database };
