'use strict';
// The AngelScript engines this package builds, and which one a setting
// names: a release ("2.38.0"), or a major.minor ("2.38") for the newest
// release of that line.
const ENGINES = ['2.31.2', '2.33.0', '2.34.0', '2.35.1', '2.36.1', '2.37.0', '2.38.0'];
const DEFAULT_ENGINE = '2.35.1';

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

module.exports = { ENGINES, DEFAULT_ENGINE, resolveEngine };
