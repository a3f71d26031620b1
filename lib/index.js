'use strict';
// The native module's own exports: { Database, IncludeResolver }. A prebuilt
// binary is used when one fits this platform, else the one built from
// source. The exports are spelled out so that Node can name them to ES
// modules that import this one.
const { Database, IncludeResolver } = require('node-gyp-build')(require('path').join(__dirname, '..'));

module.exports = { Database, IncludeResolver };
