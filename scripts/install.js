'use strict';
// npm's install step: nothing to do when a prebuilt binary fits this
// platform; otherwise (or with --build-from-source) the module is built with
// the installed Node's own headers, so that nothing is downloaded. The engine
// comes from ANGELSCRIPT_SDK, or from Debian's source package.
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

if (!process.env.npm_config_build_from_source && prebuiltFits()) process.exit(0);

// It does nothing when the SDK is there with the current patches.
if (!process.env.ANGELSCRIPT_SDK) {
  execFileSync(path.join(__dirname, 'fetch-angelscript.sh'), { stdio: 'inherit' });
}
const nodedir = path.resolve(process.execPath, '..', '..');
execFileSync(process.execPath, [nodeGyp(), 'rebuild', `--nodedir=${nodedir}`],
  { cwd: root, stdio: 'inherit' });
