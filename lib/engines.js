'use strict';
// The AngelScript engines this package builds, which one a setting names (a
// release, "2.38.0", or a major.minor, "2.38", for the newest release of
// that line), and their native modules. The default engine's module is the
// package's own (build/Release/tolvi-native.node or its prebuilt binary);
// each other engine's is loaded the first time it is asked for, so a process
// holds only the engines it uses.
const path = require('path');
const fs = require('fs');

const ENGINES = ['2.33.0', '2.34.0', '2.35.1', '2.36.1', '2.37.0', '2.38.0'];
const DEFAULT_ENGINE = '2.34.0';
const root = path.join(__dirname, '..');

function resolveEngine(setting) {
  if (setting === undefined || setting === null) return DEFAULT_ENGINE;
  if (typeof setting !== 'string') {
    throw new TypeError('engine must be an AngelScript version such as "2.38" or "2.38.0"');
  }
  const line = /^\d+\.\d+$/.test(setting) && ENGINES.filter((v) => v.startsWith(`${setting}.`)).pop();
  if (line) return line;
  if (ENGINES.includes(setting)) return setting;
  throw new RangeError(`Unknown AngelScript engine "${setting}"; known: ${ENGINES.join(', ')}`);
}

// Where an engine's module is: beside a prebuilt binary, else in the build.
function engineFile(version) {
  const places = [
    path.join(root, 'prebuilds', `${process.platform}-${process.arch}`, 'engines', `${version}.so`),
    path.join(root, 'build', 'Release', 'engines', `${version}.so`),
  ];
  const found = places.find((file) => fs.existsSync(file));
  if (!found) throw new Error(`The module of AngelScript ${version} is not built (looked in ${places.join(', ')})`);
  return found;
}

const loaded = new Map();

// The native exports ({ Database, IncludeResolver }) of an engine.
function loadEngine(version) {
  let exports = loaded.get(version);
  if (!exports) {
    if (version === DEFAULT_ENGINE) {
      exports = require('node-gyp-build')(root);
    } else {
      const module = { exports: {} };
      process.dlopen(module, engineFile(version));
      exports = module.exports;
    }
    loaded.set(version, exports);
  }
  return exports;
}

// The engines loaded so far in this thread.
const loadedEngines = () => [...loaded.values()];

module.exports = { ENGINES, DEFAULT_ENGINE, resolveEngine, loadEngine, loadedEngines };
