'use strict';
// The native module's own exports: { Database }. A prebuilt binary is used
// when one fits this platform, else the one built from source. The export is
// spelled out so that Node can name it to ES modules that import this one.
const native = require('node-gyp-build')(require('path').join(__dirname, '..'));

const { Database } = native;
module.exports = { Database };
// The module's include resolution, for this package's own tools; not
// enumerable, as on the native exports.
Object.defineProperty(module.exports, 'IncludeResolver', { value: native.IncludeResolver });
