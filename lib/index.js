'use strict';
// The package's main export: { Database }, the default engine's native
// class. A prebuilt binary is used when one fits this platform, else the one
// built from source. The export is spelled out so that Node can name it to ES
// modules that import this one.
//
// `new Database({ engine })` makes the Database of another engine (see
// lib/engines.js), loading its module on first use; without `engine`, or
// with the default's, it is the default's own. Everything else about the
// class (its prototype, its name, instanceof) is the native class's.
const { DEFAULT_ENGINE, resolveEngine, loadEngine, loadedEngines } = require('./engines');

const native = loadEngine(DEFAULT_ENGINE);

const engineOf = (options) => (options !== null && typeof options === 'object' ? options.engine : undefined);

const Database = new Proxy(native.Database, {
  construct(target, args, newTarget) {
    const engine = engineOf(args[0]);
    const version = engine === undefined ? DEFAULT_ENGINE : resolveEngine(engine);
    const own = version === DEFAULT_ENGINE ? target : loadEngine(version).Database;
    // A subclass's methods reach the default engine's through its
    // prototype, and those cannot work on another engine's object.
    if (own !== target && newTarget !== Database) {
      throw new TypeError(`A subclass of Database makes databases of the default engine (${DEFAULT_ENGINE}) only; ` +
        'make one of another engine with new Database({ engine })');
    }
    return Reflect.construct(own, args, newTarget === Database ? own : newTarget);
  },
  get(target, key) {
    if (key === Symbol.hasInstance) {
      return (value) => loadedEngines().some((engine) => value instanceof engine.Database);
    }
    return Reflect.get(target, key);
  },
});

module.exports = { Database };
// The module's include resolution, for this package's own tools; not
// enumerable, as on the native exports.
Object.defineProperty(module.exports, 'IncludeResolver', { value: native.IncludeResolver });
