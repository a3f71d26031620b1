'use strict';
// Projects: a tolvi.json names the root scripts (globs), the host's interface
// (dumps and declaration files), the #if words and the checker's settings,
// with paths relative to it; a group of roots may have settings of its own.
const fs = require('fs');
const path = require('path');
const { globSync } = require('tinyglobby');

const PROJECT_FILE = 'tolvi.json';
const STANDARD = path.join(__dirname, '..', 'interfaces', 'standard.cfg');

// A project file or an interface dump that cannot be used; the message names
// the file and the reason.
class ProjectError extends Error {
  constructor(message) {
    super(message);
    this.name = 'ProjectError';
  }
}

// Why a file could not be read, as a user would put it.
const unreadable = (error) => (error.code === 'EISDIR' ? 'is a directory' : error.message);

// The nearest tolvi.json in startDir or one of its parents, or null.
function findProject(startDir) {
  let dir = path.resolve(startDir);
  for (;;) {
    const file = path.join(dir, PROJECT_FILE);
    try {
      if (fs.statSync(file).isFile()) return file;
    } catch {
      // not here; try the parent
    }
    const parent = path.dirname(dir);
    if (parent === dir) return null;
    dir = parent;
  }
}

// An entry of a config: 'standard' is the dump this package ships, anything
// else a path relative to baseDir, to a dump or a declaration file (the
// module tells them apart by their content). Reading is all that is done
// here: the engine takes or refuses an entry where it is configured, in a
// checker's process, never in the caller's.
const configFile = (spec, baseDir) => (spec === 'standard' ? STANDARD : path.resolve(baseDir, spec));

// The text of one entry.
function readConfig(spec, baseDir) {
  const file = configFile(spec, baseDir);
  try {
    return fs.readFileSync(file, 'utf8');
  } catch (error) {
    throw new ProjectError(`${file}: cannot read the interface: ${unreadable(error)}`);
  }
}

// The entries of a config (a spec or a list of them), in order, as
// `new Database({ config })` takes them: { name, text }, named by path.
const readConfigs = (specs, baseDir) => [].concat(specs)
  .map((spec) => ({ name: configFile(spec, baseDir), text: readConfig(spec, baseDir) }));

const isWord = (value) => typeof value === 'string' && value !== '';
const isConfig = (v) => isWord(v) || (Array.isArray(v) && v.every(isWord));
const isWords = (v) => Array.isArray(v) && v.every(isWord);
// The checker's settings, as a project file and an editor's settings give
// them: for each, a test of its value and what the test wants.
const SETTINGS = {
  config: [isConfig, 'a path or "standard", or a list of them'],
  defines: [isWords, 'an array of words'],
  timeout: [(v) => Number.isInteger(v) && v > 0 && v <= 2 ** 31 - 1, 'a positive number of milliseconds'],
  jobs: [(v) => Number.isInteger(v) && v > 0, 'a positive whole number'],
};
// What an entry of "roots" that is an object may hold: its globs, and the
// settings that replace the project's for the roots they match.
const ROOT_KEYS = {
  files: [(v) => Array.isArray(v) && v.length > 0 && v.every(isWord), 'a non-empty array of globs'],
  config: SETTINGS.config,
  defines: SETTINGS.defines,
};
const isRoot = (v) => isWord(v) || (v !== null && typeof v === 'object' && !Array.isArray(v));
const KEYS = {
  roots: [(v) => Array.isArray(v) && v.length > 0 && v.every(isRoot),
    'a non-empty array of globs and { "files", "config", "defines" } objects'],
  ...SETTINGS,
};

// Declaration files describe the host; they are never roots.
const NOT_ROOTS = ['**/*.d.as'];

function loadProject(file) {
  const projectFile = path.resolve(file);
  const dir = path.dirname(projectFile);
  const fail = (reason) => { throw new ProjectError(`${projectFile}: ${reason}`); };
  let text;
  try {
    text = fs.readFileSync(projectFile, 'utf8');
  } catch (error) {
    fail(`cannot read: ${unreadable(error)}`);
  }
  let settings;
  try {
    settings = JSON.parse(text);
  } catch (error) {
    fail(`not valid JSON: ${error.message}`);
  }
  if (settings === null || typeof settings !== 'object' || Array.isArray(settings)) {
    fail('must hold a JSON object');
  }
  for (const [key, value] of Object.entries(settings)) {
    if (!Object.hasOwn(KEYS, key)) fail(`unknown key "${key}"`);
    const [valid, what] = KEYS[key];
    if (!valid(value)) fail(`"${key}" must be ${what}`);
  }
  if (!settings.roots) fail('"roots" is missing');

  // Each root with the settings it is checked with: the project's, or
  // those of the object entry that names it.
  const configs = new Map(); // config spec (JSON) -> entries, read once
  const configOf = (spec, where) => {
    const key = JSON.stringify(spec);
    if (!configs.has(key)) {
      try {
        configs.set(key, readConfigs(spec, dir));
      } catch (error) {
        fail(`${where}: ${error.message}`);
      }
    }
    return configs.get(key);
  };
  const config = settings.config === undefined ? undefined : configOf(settings.config, '"config"');
  const defines = settings.defines || [];
  const checks = new Map(); // root -> { root, config, defines }
  const byObject = new Set();
  settings.roots.forEach((entry, index) => {
    const where = `"roots"[${index}]`;
    let patterns = [entry];
    let own = { config, defines };
    if (typeof entry === 'object') {
      for (const [key, value] of Object.entries(entry)) {
        if (!Object.hasOwn(ROOT_KEYS, key)) fail(`${where}: unknown key "${key}"`);
        const [valid, what] = ROOT_KEYS[key];
        if (!valid(value)) fail(`${where}: "${key}" must be ${what}`);
      }
      if (!entry.files) fail(`${where}: "files" is missing`);
      patterns = entry.files;
      own = {
        config: entry.config === undefined ? config : configOf(entry.config, `${where}: "config"`),
        defines: entry.defines === undefined ? defines : entry.defines,
      };
    }
    for (const pattern of patterns) {
      const found = globSync(pattern, {
        cwd: dir, absolute: true, onlyFiles: true, expandDirectories: false, ignore: NOT_ROOTS,
      });
      if (found.length === 0) fail(`the root "${pattern}" matches no file`);
      for (const match of found) {
        const root = path.normalize(match);
        if (typeof entry === 'object') {
          if (byObject.has(root)) fail(`${where}: ${root} is a root of an earlier entry with settings of its own`);
          byObject.add(root);
          checks.set(root, { root, ...own });
        } else if (!checks.has(root)) {
          checks.set(root, { root, ...own });
        }
      }
    }
  });
  const roots = [...checks.keys()].sort();
  return {
    file: projectFile,
    dir,
    roots,
    checks: roots.map((root) => checks.get(root)),
    config,
    defines,
    timeout: settings.timeout,
    jobs: settings.jobs,
  };
}

module.exports = {
  findProject, loadProject, readConfig, readConfigs, ProjectError, PROJECT_FILE, SETTINGS, unreadable,
};
