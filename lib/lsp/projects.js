'use strict';
// The project files the server knows, each loaded (or the error it shows on
// itself), the project each folder lies in, and how each file's includes
// resolve: with the include options of its project, of the project's root
// it is, or of the client.
const path = require('path');
const { IncludeResolver } = require('../index');
const { findProject, loadProject, ProjectError } = require('../project');
const { SCAN_BOUNDS } = require('./workspace');
const { projectKey } = require('./keys');
const { failure } = require('./root-result');
const { logInfo } = require('./log');

class Projects {
  #publisher;
  #settings;
  #entries = new Map(); // project file -> { project, roots, generation } or { error }
  #generation = 0;
  #nearest = new Map(); // folder -> nearest project file or null
  #checks = new WeakMap(); // loaded project -> Map root -> its settings
  #resolvers = new Map(); // include options (JSON) -> IncludeResolver
  #connection;
  #saidLoops = new Set(); // links of root globs said to loop

  // `publisher` shows a project file's errors; `settings` (ClientSettings)
  // give the include options outside every project; the client's log hears
  // of the links that the root globs skip.
  constructor(publisher, settings, connection) {
    this.#publisher = publisher;
    this.#settings = settings;
    this.#connection = connection;
  }

  // Loads a project file; one that is not valid shows why on itself.
  read(file) {
    const key = projectKey(file);
    let entry;
    try {
      const project = loadProject(file, {
        rootEntries: SCAN_BOUNDS.entries, confineIncludes: Boolean(this.#settings.settings.confineIncludes),
      });
      for (const link of project.loops) this.#sayLoop(file, link);
      entry = { project, roots: new Set(project.roots), generation: ++this.#generation };
      this.#publisher.delete(key);
      logInfo(this.#connection, `project ${file}: ${project.roots.length} root${project.roots.length === 1 ? '' : 's'}` +
        (project.roots.length ? ` (${project.roots.slice(0, 5).map((root) => path.relative(path.dirname(file), root))
          .join(', ')}${project.roots.length > 5 ? ', …' : ''})` : ''));
    } catch (error) {
      if (!(error instanceof ProjectError)) throw error;
      logInfo(this.#connection, `project ${file} cannot be used: ${error.message}`);
      entry = { error };
      this.#publisher.set(key, new Map([[file, failure(file, error.message, error.row, error.col)]]));
    }
    this.#entries.set(file, entry);
  }

  // A link that the root globs skip since it loops is said once.
  #sayLoop(file, link) {
    if (this.#saidLoops.has(link)) return;
    this.#saidLoops.add(link);
    this.#connection.console.warn(`tolvi: ${file}: skipped ${link}: a symbolic link that loops`);
  }

  // Forgets a project file, and the errors it showed.
  delete(file) {
    this.#entries.delete(file);
    this.#publisher.delete(projectKey(file));
  }

  has(file) {
    return this.#entries.has(file);
  }

  // { project, roots, generation } or { error } of a project file known.
  get(file) {
    return this.#entries.get(file);
  }

  // The project files known.
  files() {
    return this.#entries.keys();
  }

  // [project file, entry] of each project known.
  [Symbol.iterator]() {
    return this.#entries[Symbol.iterator]();
  }

  // The project file that `file` lies in (read the first time), or null.
  projectOf(file) {
    const dir = path.dirname(file);
    if (!this.#nearest.has(dir)) {
      const found = findProject(dir);
      if (found && !this.#entries.has(found)) this.read(found);
      this.#nearest.set(dir, found);
    }
    return this.#nearest.get(dir);
  }

  // Project files came or went: each folder's is looked for again.
  forgetFolders() {
    this.#nearest.clear();
  }

  // The project files whose config, or a root's own, is one for which
  // `named(entries)` holds.
  using(named) {
    const found = [];
    for (const [file, { project }] of this.#entries) {
      if (project && [project, ...project.checks].some((own) => named(own.config) || named(own.prelude))) {
        found.push(file);
      }
    }
    return found;
  }

  // The settings `project` checks root `file` with, if it is one of its roots.
  checkOf(project, file) {
    if (!this.#checks.has(project)) {
      this.#checks.set(project, new Map(project.checks.map((check) => [check.root, check])));
    }
    return this.#checks.get(project).get(file);
  }

  // The settings of `root` in its project: those of the project's roots
  // that name it, or the project's own (for a file of the project that is
  // not one of its roots, what an open document outside it led to); null
  // outside any project.
  settingsOf(root) {
    const project = root.project && this.#entries.get(root.project)?.project;
    return (project && (this.checkOf(project, root.path) || project)) || null;
  }

  // What of project `file` decides how its files' includes resolve.
  includesOf(file) {
    const entry = this.#entries.get(file);
    const project = entry && entry.project;
    return JSON.stringify(project && [project, ...project.checks].map(({ includePaths, includeExtension }) =>
      [includePaths, includeExtension]));
  }

  // The include options of `settings` (a project's, or its root's own),
  // else the client's.
  includeOptions(settings) {
    const client = this.#settings.includes;
    const options = {
      includePaths: settings?.includePaths ?? client.includePaths,
      includeExtension: settings?.includeExtension ?? client.includeExtension,
    };
    // A project confines includes to its own folder.
    const within = settings ? settings.includeWithin : client.includeWithin;
    if (within) options.includeWithin = within;
    return options;
  }

  // The include options that check `file`'s includes: those of its
  // project, or of the project's root it is when that has its own.
  includeOptionsOf(file) {
    const entry = this.#entries.get(this.projectOf(file));
    const project = entry && entry.project;
    return this.includeOptions(project && (this.checkOf(project, file) || project));
  }

  // The resolver of include `options`, made once.
  resolver(options) {
    const key = JSON.stringify(options);
    if (!this.#resolvers.has(key)) this.#resolvers.set(key, new IncludeResolver(options));
    return this.#resolvers.get(key);
  }

  // Whether some include is resolved by a search (include options), whose
  // answer a file that comes or goes may change.
  searches() {
    return [...this.#resolvers.keys()].some((options) => options !== '{}');
  }

  // The resolvers are made anew: what they found on disk may have moved.
  forgetResolvers() {
    this.#resolvers.clear();
  }
}

module.exports = { Projects };
