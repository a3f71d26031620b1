'use strict';
// The native module's own exports: { Database }. A prebuilt binary is used
// when one fits this platform, else the one built from source.
module.exports = require('node-gyp-build')(require('path').join(__dirname, '..'));
