'use strict';
// What the extension's settings mean to the server. VS Code settings have a
// value whether or not the user set them; the defaults that stand for "not
// set" (an empty `config` or `prelude` list, an empty `includeExtension` or `engine`, no
// `includePaths`, `jobs` 0) are sent as null, which the server skips so that
// its own defaults apply.
function clientSettings(section) {
  if (!section || typeof section !== 'object') return section;
  const settings = { ...section };
  if (settings.config === '' || (Array.isArray(settings.config) && settings.config.length === 0)) {
    settings.config = null;
  }
  if (Array.isArray(settings.prelude) && settings.prelude.length === 0) settings.prelude = null;
  if (settings.jobs === 0) settings.jobs = null;
  if (Array.isArray(settings.includePaths) && settings.includePaths.length === 0) settings.includePaths = null;
  if (settings.includeExtension === '') settings.includeExtension = null;
  if (settings.engine === '') settings.engine = null;
  return settings;
}

module.exports = { clientSettings };
