'use strict';
// npm's install step: nothing to do when a prebuilt binary fits this
// platform; otherwise (or with --build-from-source) the module is built with
// the installed Node's own headers, so that nothing is downloaded. The
// engines' sources are in the package.
const { execFileSync } = require('child_process');
const path = require('path');

const root = path.join(__dirname, '..');

function prebuiltFits() {
  try {
    require('node-gyp-build').resolve(root);
    return true;
  } catch {
    return false;
  }
}

function nodeGyp() {
  // npm names its own node-gyp for lifecycle scripts.
  if (process.env.npm_config_node_gyp) return process.env.npm_config_node_gyp;
  return require.resolve('node-gyp/bin/node-gyp.js');
}

// Where no prebuild fits, the WebAssembly build serves (lib/wasm), so no
// compiler is needed; --build-from-source builds the native module anyway.
const wasmBuilt = () => require('fs').existsSync(path.join(root, 'prebuilds', 'wasm32', 'tolvi.wasm'));
if (!process.env.npm_config_build_from_source && (prebuiltFits() || wasmBuilt())) process.exit(0);

const nodedir = path.resolve(process.execPath, '..', '..');
execFileSync(process.execPath, [nodeGyp(), 'rebuild', `--nodedir=${nodedir}`],
  { cwd: root, stdio: 'inherit' });
