'use strict';
// Projects: a tolvi.json names the root scripts (globs), the host's interface
// dump, the #if words and the checker's settings, with paths relative to it.
const fs = require('fs');
const path = require('path');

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

// The text of an interface dump: 'standard' is the one this package ships,
// anything else a path relative to baseDir. A dump the engine refuses is
// reported with its line and the engine's reason.
const configFile = (spec, baseDir) => (spec === 'standard' ? STANDARD : path.resolve(baseDir, spec));

function readConfig(spec, baseDir) {
  const file = configFile(spec, baseDir);
  let text;
  try {
    text = fs.readFileSync(file, 'utf8');
  } catch (error) {
    throw new ProjectError(`${file}: cannot read the interface dump: ${unreadable(error)}`);
  }
  const { Database } = require('./index');
  try {
    new Database({ config: text }); // eslint-disable-line no-new
  } catch (error) {
    throw new ProjectError(`${file}: ${error.message}`);
  }
  return text;
}

const isWord = (value) => typeof value === 'string' && value !== '';
// The checker's settings, as a project file and an editor's settings give
// them: for each, a test of its value and what the test wants.
const SETTINGS = {
  config: [isWord, 'a path or "standard"'],
  defines: [(v) => Array.isArray(v) && v.every(isWord), 'an array of words'],
  timeout: [(v) => Number.isInteger(v) && v > 0 && v <= 2 ** 31 - 1, 'a positive number of milliseconds'],
  jobs: [(v) => Number.isInteger(v) && v > 0, 'a positive whole number'],
};
const KEYS = {
  roots: [(v) => Array.isArray(v) && v.length > 0 && v.every(isWord), 'a non-empty array of globs'],
  ...SETTINGS,
};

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

  const roots = new Set();
  for (const pattern of settings.roots) {
    // Loaded when needed: a check of files named on the command line does
    // without it.
    const { globSync } = require('tinyglobby');
    const found = globSync(pattern, { cwd: dir, absolute: true, onlyFiles: true, expandDirectories: false });
    if (found.length === 0) fail(`the root "${pattern}" matches no file`);
    for (const root of found) roots.add(path.normalize(root));
  }
  let config;
  let configPath;
  if (settings.config !== undefined) {
    configPath = configFile(settings.config, dir);
    try {
      config = readConfig(settings.config, dir);
    } catch (error) {
      fail(`"config": ${error.message}`);
    }
  }
  return {
    file: projectFile,
    dir,
    roots: [...roots].sort(),
    config,
    configPath,
    defines: settings.defines || [],
    timeout: settings.timeout,
    jobs: settings.jobs,
  };
}

module.exports = {
  findProject, loadProject, readConfig, ProjectError, PROJECT_FILE, SETTINGS, unreadable,
};
