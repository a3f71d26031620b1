'use strict';
// The native module's own exports: { Database }. A prebuilt binary is used
// when one fits this platform, else the one built from source; where
// neither is there, or with TOLVI_BACKEND=wasm, the module's WebAssembly
// build. The export is spelled out so that Node can name it to ES modules
// that import this one.
const fs = require('fs');
const path = require('path');

const root = path.join(__dirname, '..');

function loadNative() {
  try {
    return require('node-gyp-build')(root);
  } catch (error) {
    // Only a system that no binary fits falls back; a binary that is there
    // and fails to load is an error to see.
    if (/^No native build was found/.test(error.message) &&
        fs.existsSync(path.join(root, 'prebuilds', 'wasm32', 'tolvi.wasm'))) {
      return require('./wasm');
    }
    throw error;
  }
}

const native = process.env.TOLVI_BACKEND === 'wasm' ? require('./wasm') : loadNative();

const { Database } = native;
module.exports = { Database };
// The module's include resolution, for this package's own tools; not
// enumerable, as on the native exports.
Object.defineProperty(module.exports, 'IncludeResolver', { value: native.IncludeResolver });
