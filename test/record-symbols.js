'use strict';
// Preloaded by `make test-recording` (NODE_OPTIONS=--require, so checker
// processes load it too): every build records symbols, and the whole suite
// must pass unchanged, diagnostics and all.
//
// Each engine's class is replaced where it is loaded, by a class of its own
// that records: a database of any engine then has that engine's methods, as
// without the recording. The native prototypes themselves are read-only.
const engines = require('../lib/engines');

const load = engines.loadEngine;
const recording = new Map();
engines.loadEngine = (version) => {
  const native = load(version);
  let exports = recording.get(native);
  if (!exports) {
    exports = {
      Database: class Database extends native.Database {
        build(options) {
          const given = options !== null && typeof options === 'object' ? options : {};
          return super.build({ ...given, symbols: true });
        }
      },
    };
    Object.defineProperty(exports, 'IncludeResolver', { value: native.IncludeResolver });
    recording.set(native, exports);
  }
  return exports;
};
