'use strict';
// Preloaded by `make test-recording` (NODE_OPTIONS=--require, so checker
// processes load it too): every build records symbols, and the whole suite
// must pass unchanged, diagnostics and all.
const { Database } = require('..');

const build = Database.prototype.build;
Database.prototype.build = function buildRecording(options) {
  const given = options !== null && typeof options === 'object' ? options : {};
  return build.call(this, { ...given, symbols: true });
};
