'use strict';
// Projects: a tolvi.json names the root scripts (globs), the host's interface
// (dumps and declaration files), the #if words and the checker's settings,
// with paths relative to it; a group of roots may have settings of its own.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { readFile } = require('./files');
const { engineRowColumn } = require('./positions');
const { ENGINES, resolveEngine, interfacesDir } = require('./engines');

const PROJECT_FILE = 'tolvi.json';
const INTERFACES = path.join(__dirname, '..', 'interfaces');

// A project file or an interface dump that cannot be used; the message names
// the file and the reason, and `row` and `col` (from 1, bytes; 0 when none)
// where in the file it lies, as the engine places its own messages.
class ProjectError extends Error {
  constructor(message, row = 0, col = 0) {
    super(message);
    this.name = 'ProjectError';
    this.row = row;
    this.col = col;
  }
}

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

// An entry of a config: 'standard' is the dump of the standard add-ons this
// package ships for the engine, anything else a path relative to baseDir,
// to a dump or a declaration file (the module tells them apart by their
// content). Reading is all that is done here: the engine takes or refuses an
// entry where it is configured, in a checker's process, never in the
// caller's.
// 'standard:NAME' is the part of one add-on (string, array, dictionary,
// math, complex, any, ref, weakref, datetime, grid, file, filesystem,
// print), for a host that registers only some: those it registers, in that
// order (the string utilities want array before string).
// 'standard-accessors' (and 'standard-accessors:NAME') is the same with the
// add-ons compiled with AS_USE_ACCESSORS, as some hosts build them: string's
// and array's length and such are virtual properties (`s.length`).
function configFile(spec, baseDir, engine) {
  const standard = /^standard(-accessors)?(?::(.+))?$/.exec(spec);
  if (!standard) return path.resolve(baseDir, spec);
  const [, flavour = '', addOn] = standard;
  const version = resolveEngine(engine);
  const dir = interfacesDir(version);
  const file = path.join(dir, `standard${flavour}${addOn === undefined ? '' : `-${addOn}`}.cfg`);
  if (addOn !== undefined && !fs.existsSync(file)) {
    const known = fs.readdirSync(dir).map((name) => /^standard-(?!accessors)(.+)\.cfg$/.exec(name)).filter(Boolean)
      .map((m) => m[1]).sort();
    throw new ProjectError(`"${spec}": AngelScript ${version}'s standard add-ons are ${known.join(', ')}`);
  }
  return file;
}

// The text of one entry.
function readConfig(spec, baseDir, engine) {
  const file = configFile(spec, baseDir, engine);
  try {
    return readFile(file).toString('utf8');
  } catch (error) {
    throw new ProjectError(`${file}: cannot read the interface: ${error.reason}`);
  }
}

// The entries of a config (a spec or a list of them), in order, as
// `new Database({ config })` takes them: { name, text }, named by path.
// An interface named twice (`standard` and its path, `a` and `./a`) is read
// once: registering the same names again could only fail.
const readConfigs = (specs, baseDir, engine) =>
  [...new Set([].concat(specs).map((spec) => configFile(spec, baseDir, engine)))]
    .map((name) => ({ name, text: readConfig(name, baseDir) }));

// The sections of a prelude (a path or a list of them, relative to baseDir):
// script code the host compiles into every module before its own sections,
// as `new Database({ prelude })` takes it. Each file is read as its bytes,
// as the module reads an included file; a file named twice is read once.
function readPrelude(specs, baseDir) {
  return [...new Set([].concat(specs).map((spec) => path.resolve(baseDir, spec)))].map((name) => {
    try {
      return { name, code: readFile(name) };
    } catch (error) {
      throw new ProjectError(`${name}: cannot read the prelude: ${error.reason}`);
    }
  });
}

// How many checks may run at once: each is a process with an engine of its
// own, and more of them than CPUs only share the CPUs and add memory.
const cpus = () => (os.availableParallelism ? os.availableParallelism() : os.cpus().length);
const boundJobs = (jobs) => Math.max(1, Math.min(jobs, cpus()));

// The include options for the module: `includePaths` made absolute from
// baseDir, each a folder that exists ("dir/**", dir's tree, keeps its "/**").
function includeOptions({ includePaths, includeExtension }, baseDir) {
  const options = {};
  if (includePaths !== undefined) {
    options.includePaths = [...new Set(includePaths.map((folder) => {
      const tree = /(?:^|[/\\])\*\*$/.test(folder);
      const dir = path.resolve(baseDir, tree ? folder.slice(0, -2) || '.' : folder);
      const stats = fs.statSync(dir, { throwIfNoEntry: false });
      if (!stats) throw new ProjectError(`the include folder ${dir} does not exist`);
      if (!stats.isDirectory()) throw new ProjectError(`the include folder ${dir} is not a folder`);
      return tree ? path.join(dir, '**') : dir;
    }))];
  }
  if (includeExtension !== undefined) options.includeExtension = includeExtension;
  return options;
}

const isWord = (value) => typeof value === 'string' && value !== '';
// A release the package builds, or a host's AngelScript folder ({ path },
// built when the settings are read).
const isEngine = (value) => {
  if (value !== null && typeof value === 'object' && !Array.isArray(value)) {
    return typeof value.path === 'string' && value.path !== '' &&
      ['addons', 'cache'].every((key) => value[key] === undefined || isWord(value[key]));
  }
  try {
    resolveEngine(value);
    return true;
  } catch {
    return false;
  }
};
// A host's folders are relative to the file that names them.
const engineFrom = (value, baseDir) => resolveEngine(typeof value !== 'object' ? value : Object.fromEntries(
  Object.entries(value).map(([key, folder]) => [key, path.resolve(baseDir, folder)])));
// A word for #if: the builder reads a name there, so text with blanks in
// it could never be matched.
const isDefine = (value) => isWord(value) && !/\s/.test(value);
// ".as" or "as": what the module adds to an include without an extension.
const isExtension = (value) => typeof value === 'string' && /^\.?[^./\\][^/\\]*$/.test(value);
// The checker's settings, as a project file and an editor's settings give
// them: for each, a test of its value and what the test wants.
const isPaths = (v) => isWord(v) || (Array.isArray(v) && v.every(isWord));
const SETTINGS = {
  config: [isPaths, 'a path or "standard", or a list of them'],
  prelude: [isPaths, 'a path of a script, or a list of them'],
  defines: [(v) => Array.isArray(v) && v.every(isDefine), 'an array of words'],
  timeout: [(v) => Number.isInteger(v) && v > 0 && v <= 2 ** 31 - 1, 'a positive number of milliseconds'],
  jobs: [(v) => Number.isInteger(v) && v > 0, 'a positive whole number'],
  includePaths: [(v) => Array.isArray(v) && v.every(isWord), 'an array of folders'],
  includeExtension: [isExtension, 'an extension such as ".as"'],
  engine: [isEngine, `an AngelScript release or its major.minor (known: ${ENGINES.join(', ')}), or { "path": a host's AngelScript folder }`],
  confineIncludes: [(v) => typeof v === 'boolean', 'true or false'],
};
const isGlobs = (v) => Array.isArray(v) && v.length > 0 && v.every(isWord);
// What an entry of "roots" that is an object holds: its globs, and the
// settings that replace the project's for the roots they match.
const ROOT_KEYS = {
  files: [isGlobs, 'a non-empty array of globs'],
  config: SETTINGS.config,
  prelude: SETTINGS.prelude,
  defines: SETTINGS.defines,
  includePaths: SETTINGS.includePaths,
  includeExtension: SETTINGS.includeExtension,
  engine: SETTINGS.engine,
};
const isRoot = (v) => isWord(v) || (v !== null && typeof v === 'object' && !Array.isArray(v));
// tolvi.schema.json says the same for editors.
const KEYS = {
  $schema: [(v) => typeof v === 'string', 'a string'],
  // Objects are checked key by key, below.
  roots: [(v) => Array.isArray(v) && v.length > 0 && v.every(isRoot), 'a non-empty array of globs'],
  ...SETTINGS,
};

// Declaration files describe the host: they are never roots.
const NOT_ROOTS = '!**/*.d.as';

// The offset of the first character of `text` that is not valid JSON
// (its length when the text ends too soon). JSON.parse's message gives no
// position for some errors, and words that vary by Node version.
function badJsonOffset(text) {
  let i = 0;
  const fail = () => { throw i; };
  const blanks = () => { while (' \t\n\r'.includes(text[i] || '!')) i++; };
  const take = (pattern) => {
    pattern.lastIndex = i;
    const match = pattern.exec(text);
    if (!match) fail();
    i += match[0].length;
  };
  const list = (close, item) => {
    i++;
    blanks();
    if (text[i] === close) { i++; return; }
    for (;;) {
      item();
      blanks();
      if (text[i] === close) { i++; return; }
      if (text[i] !== ',') fail();
      i++;
    }
  };
  const string = () => take(/"(?:[^"\\\u0000-\u001f]|\\["\\/bfnrt]|\\u[0-9a-fA-F]{4})*"/y);
  const value = () => {
    blanks();
    const c = text[i];
    if (c === '{') {
      list('}', () => {
        blanks();
        if (text[i] !== '"') fail();
        string();
        blanks();
        if (text[i] !== ':') fail();
        i++;
        value();
      });
    } else if (c === '[') {
      list(']', value);
    } else if (c === '"') {
      string();
    } else {
      take(/true|false|null|-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?/y);
    }
  };
  try {
    value();
    blanks();
    if (i < text.length) fail();
  } catch (offset) {
    if (typeof offset === 'number') return offset;
  }
  return text.length;
}

// Where the JSON error of `text` lies, and its reason.
function jsonError(text, error) {
  const reason = error.message.replace(/ at position \d+[^]*$/, '').replace(/ in JSON$/, '')
    .replace(/, (?:\.\.\.)?"[^]*$/, '');
  return { ...engineRowColumn(text, badJsonOffset(text)), reason };
}

// `rootEntries` bounds the files and folders the root globs may read (a
// language server must not be held by a glob that walks the whole disk).
// With `confineIncludes` (or the project's own), includes may reach only
// the project's folder and its include paths, and every file the project
// names (roots, configs, preludes, include folders) must lie in its folder,
// links followed: a project file that a pull request edits cannot widen the
// bound.
function loadProject(file, { rootEntries, confineIncludes = false } = {}) {
  const projectFile = path.resolve(file);
  const dir = path.dirname(projectFile);
  const fail = (reason, row, col) => { throw new ProjectError(`${projectFile}: ${reason}`, row, col); };
  let text;
  try {
    text = readFile(projectFile).toString('utf8').replace(/^\uFEFF/, '');
  } catch (error) {
    fail(`cannot read: ${error.reason}`);
  }
  let settings;
  try {
    settings = JSON.parse(text);
  } catch (error) {
    const { row, col, reason } = jsonError(text, error);
    fail(`not valid JSON at line ${row}, column ${col}: ${reason}`, row, col);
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

  // The project's settings, then each root with those it is checked with:
  // the project's, or those of the object entry that names it.
  const configs = new Map(); // config spec and engine (JSON) -> entries, read once
  // A root's engine of its own takes its own standard interface, also for
  // the project's config it keeps (`baseSpec`).
  const settingsOf = (given, where, base, baseSpec) => {
    const own = { ...base };
    if (given.engine !== undefined) {
      try {
        own.engine = engineFrom(given.engine, dir);
      } catch (error) {
        fail(`${where}"engine": ${error.message}`);
      }
    }
    const spec = given.config !== undefined ? given.config : baseSpec;
    if (spec !== undefined) {
      const key = JSON.stringify([spec, own.engine]);
      try {
        if (!configs.has(key)) configs.set(key, readConfigs(spec, dir, own.engine));
      } catch (error) {
        fail(`${where}"config": ${error.message}`);
      }
      own.config = configs.get(key);
    }
    if (given.prelude !== undefined) {
      try {
        own.prelude = readPrelude(given.prelude, dir);
      } catch (error) {
        fail(`${where}"prelude": ${error.message}`);
      }
    }
    if (given.defines !== undefined) own.defines = given.defines;
    if (given.includePaths !== undefined || given.includeExtension !== undefined) {
      try {
        Object.assign(own, includeOptions(given, dir));
      } catch (error) {
        fail(`${where}"includePaths": ${error.message}`);
      }
    }
    return own;
  };
  const project = settingsOf(settings, '', {
    config: undefined, prelude: undefined, defines: [], includePaths: undefined, includeExtension: undefined,
    engine: undefined,
  });
  const checks = new Map(); // root -> { root, file, ...settings }
  const byObject = new Set();
  const loops = new Set(); // links the globs match that loop, skipped
  const find = (patterns, where) => {
    // The walker and its glob matcher load with the first project: a check
    // of files with none does without them.
    const { findRoots, TooManyEntries } = require('./roots');
    let found;
    try {
      found = findRoots([...patterns, NOT_ROOTS], dir, { entries: rootEntries });
    } catch (error) {
      if (error instanceof TooManyEntries) fail(`${where}${error.message}; narrow them`);
      throw error;
    }
    const { files, unmatched } = found;
    for (const name of found.loops) loops.add(name);
    if (unmatched.length > 0) {
      const named = path.resolve(dir, unmatched[0]);
      fail(`${where}the root "${unmatched[0]}" ${loops.has(named) ? 'is a symbolic link that loops' : 'matches no file'}`);
    }
    if (files.length === 0) fail(`${where}every root is left out by a "!" glob or is a declaration file (*.d.as)`);
    return files;
  };
  const plain = settings.roots.filter((entry) => typeof entry === 'string');
  if (plain.length > 0) {
    for (const { name, file } of find(plain, '')) checks.set(name, { root: name, file, ...project });
  }
  settings.roots.forEach((entry, index) => {
    if (typeof entry === 'string') return;
    const where = `"roots"[${index}]: `;
    for (const [key, value] of Object.entries(entry)) {
      if (!Object.hasOwn(ROOT_KEYS, key)) fail(`${where}unknown key "${key}"`);
      const [valid, what] = ROOT_KEYS[key];
      if (!valid(value)) fail(`${where}"${key}" must be ${what}`);
    }
    if (!entry.files) fail(`${where}"files" is missing`);
    const own = settingsOf(entry, where, project, settings.config);
    for (const { name, file } of find(entry.files, where)) {
      if (byObject.has(name)) fail(`${where}${name} is a root of an earlier entry with settings of its own`);
      byObject.add(name);
      checks.set(name, { root: name, file, ...own });
    }
  });
  // A prelude is part of each module it is given to, never a root.
  const preludes = new Set([project, ...checks.values()].flatMap((own) => (own.prelude || []).map(({ name }) => name)));
  for (const name of preludes) checks.delete(name);
  if (checks.size === 0) fail('every root is a prelude');
  if (confineIncludes || settings.confineIncludes) {
    confine(dir, [project, ...checks.values()], fail);
    for (const own of [project, ...checks.values()]) own.includeWithin = [dir];
  }
  const sorted = [...checks.values()].sort((a, b) => (a.root < b.root ? -1 : a.root > b.root ? 1 : 0));
  return {
    file: projectFile,
    dir,
    roots: sorted.map((check) => check.root),
    rootFiles: sorted.map((check) => check.file),
    checks: sorted,
    loops: [...loops].sort(),
    config: project.config,
    prelude: project.prelude,
    defines: project.defines,
    timeout: settings.timeout,
    jobs: settings.jobs === undefined ? undefined : boundJobs(settings.jobs),
    includePaths: project.includePaths,
    includeExtension: project.includeExtension,
    engine: project.engine,
    includeWithin: project.includeWithin,
  };
}

// Fails unless each file that the settings `owns` name lies in `dir`, their
// links followed.
function confine(dir, owns, fail) {
  const real = (file) => {
    try {
      return fs.realpathSync.native(file);
    } catch {
      return path.resolve(file);
    }
  };
  const top = real(dir);
  const outside = (file) => {
    const relative = path.relative(top, real(file));
    return relative.startsWith('..') || path.isAbsolute(relative);
  };
  const why = 'lies outside the project\'s folder, and includes are confined to it';
  for (const own of owns) {
    if (own.root !== undefined && outside(own.file)) fail(`the root ${own.root} ${why}`);
    for (const { name } of [...own.config || [], ...own.prelude || []]) {
      // The package's own standard interfaces are no file of the project.
      if (!name.startsWith(INTERFACES + path.sep) && outside(name)) fail(`${name} ${why}`);
    }
    for (const folder of own.includePaths || []) {
      const dirOf = folder.replace(/[/\\]\*\*$/, '');
      if (outside(dirOf)) fail(`the include folder ${dirOf} ${why}`);
    }
  }
}

module.exports = {
  engineFrom, findProject, loadProject, readConfig, readConfigs, readPrelude, includeOptions, boundJobs, ProjectError, PROJECT_FILE,
  SETTINGS,
};
