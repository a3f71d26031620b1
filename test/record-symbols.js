'use strict';
// Preloaded by `make test-recording` (NODE_OPTIONS=--require, so checker
// processes load it too): every build records symbols, and the whole suite
// must pass unchanged, diagnostics and all.
const tolvi = require('..');

const Native = tolvi.Database;
tolvi.Database = class Database extends Native {
  build(options) {
    const given = options !== null && typeof options === 'object' ? options : {};
    return super.build({ ...given, symbols: true });
  }
};
