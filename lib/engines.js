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

// The engine a setting names: a release the package builds, or a host's own
// AngelScript folder ({ path, addons, cache }; see lib/host-engine.js), built
// on first use and named by its module's path. The patches such a folder
// does not take are told once, as a process warning.
const warned = new Set();
function resolveEngine(setting) {
  if (setting === undefined || setting === null) return DEFAULT_ENGINE;
  if (typeof setting === 'object' && !Array.isArray(setting)) {
    const { hostEngine } = require('./host-engine');
    const built = hostEngine(setting);
    if (built.notApplied.length > 0 && !warned.has(built.module)) {
      warned.add(built.module);
      process.emitWarning(`AngelScript ${built.version} at ${built.folder} is built without ` +
        built.notApplied.map(({ patch, cost }) => `${patch} (${cost})`).join(', '), 'TolviEngineWarning');
    }
    return built.module;
  }
  if (typeof setting !== 'string') {
    throw new TypeError('engine must be an AngelScript version such as "2.38" or "2.38.0", or { path }');
  }
  if (path.isAbsolute(setting) && setting.endsWith('.so')) return setting;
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

// The default engine's module: the native one, or the WebAssembly build
// (lib/wasm) where no native module fits this system or TOLVI_BACKEND=wasm
// asks for it.
function loadDefault() {
  if (process.env.TOLVI_BACKEND === 'wasm') return require('./wasm');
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

// The native exports ({ Database, IncludeResolver }) of an engine.
function loadEngine(version) {
  let exports = loaded.get(version);
  if (!exports) {
    if (version === DEFAULT_ENGINE) {
      exports = loadDefault();
    } else {
      const module = { exports: {} };
      process.dlopen(module, path.isAbsolute(version) ? version : engineFile(version));
      exports = module.exports;
    }
    loaded.set(version, exports);
  }
  return exports;
}

// Where an engine's standard interfaces are: the package's, or those built
// beside a host's engine.
function interfacesDir(engine) {
  const version = resolveEngine(engine);
  if (path.isAbsolute(version)) return path.join(path.dirname(version), '..', '..', 'interfaces');
  return path.join(root, 'interfaces', ...(version === DEFAULT_ENGINE ? [] : [version]));
}

// The engines loaded so far in this thread.
const loadedEngines = () => [...loaded.values()];

module.exports = { ENGINES, DEFAULT_ENGINE, resolveEngine, loadEngine, loadedEngines, interfacesDir };
