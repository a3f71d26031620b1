'use strict';
// The server's settings: `config`, `prelude`, `defines`, `timeout`, `jobs`,
// `includePaths`, `includeExtension` and `engine`, from the client
// (initializationOptions, then the `tolvi` section of
// workspace/configuration); a project file overrides them for its project.

const { SETTINGS, boundJobs } = require('../project');

// { settings, errors }: the known settings of `raw` that are valid, and a
// message for each that is not. Unset (null) values are left out, so that a
// later source overrides only what it sets.
function readSettings(raw, source) {
  const settings = {};
  const errors = [];
  if (raw === null || raw === undefined) return { settings, errors };
  if (typeof raw !== 'object' || Array.isArray(raw)) {
    return { settings, errors: [`${source}: the settings must be an object`] };
  }
  // Some clients pass the section itself, others the whole settings tree.
  const values = raw.tolvi && typeof raw.tolvi === 'object' ? raw.tolvi : raw;
  for (const [key, [valid, what]] of Object.entries(SETTINGS)) {
    const value = values[key];
    if (value === undefined || value === null) continue;
    if (valid(value)) settings[key] = key === 'jobs' ? boundJobs(value) : value;
    else errors.push(`${source}: '${key}' must be ${what}, not ${JSON.stringify(value)}`);
  }
  return { settings, errors };
}

module.exports = { readSettings };
