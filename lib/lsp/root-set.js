'use strict';
// The roots to check: each project's, and for each open document outside
// every project the files that include it and are not included themselves
// (the document itself when nothing includes it), each of those with the
// settings of the project it lies in, if any. Knows which files each
// root's check reads, and notes on an open document of a project that no
// root of it reaches.
const { rootKey, unreachedKey } = require('./keys');
const { namesFile } = require('./disk-watch');

// Declaration files describe the host; they are never checked as scripts.
const isDeclarations = (file) => /\.d\.as$/i.test(file);

class RootSet {
  #projects;
  #documents;
  #graph;
  #settings;
  #publisher;
  #roots = new Map(); // key -> { path, file, project, fingerprint, records, own }
  #unreached = new Set(); // open documents of a project that no root of it includes
  #ownRootsFound = null; // { generation, roots }: the roots with include options of their own

  // `projects` (Projects), `documents` (Documents), `graph` (IncludeGraph),
  // `settings` (ClientSettings: the defines outside every project) and
  // `publisher`, which shows the notes.
  constructor({ projects, documents, graph, settings, publisher }) {
    this.#projects = projects;
    this.#documents = documents;
    this.#graph = graph;
    this.#settings = settings;
    this.#publisher = publisher;
  }

  get(key) {
    return this.#roots.get(key);
  }

  // Whether `file` is a prelude in use: part of the roots it is given to,
  // never a root of its own.
  #isPrelude(file) {
    const named = (entries) => namesFile(entries, file);
    return this.#projects.using(named).length > 0 || this.#settings.usesConfig(named);
  }

  keys() {
    return this.#roots.keys();
  }

  [Symbol.iterator]() {
    return this.#roots[Symbol.iterator]();
  }

  // Makes the set what the projects and the open documents call for;
  // { removed, added }: the keys of the roots that went and came.
  refresh() {
    const wanted = new Map();
    for (const [file, { project }] of this.#projects) {
      // `file` reads the root: bytes where its name is not UTF-8.
      if (project) {
        for (const check of project.checks) {
          wanted.set(rootKey(file, check.root), { path: check.root, file: check.file, project: file });
        }
      }
    }
    const defines = new Set(this.#settings.settings.defines || []);
    for (const file of this.#documents.paths()) {
      if (isDeclarations(file) || this.#isPrelude(file) || this.#projects.projectOf(file)) continue;
      for (const top of this.#graph.tops(file, defines)) {
        const project = this.#projects.projectOf(top);
        wanted.set(rootKey(project, top), { path: top, project });
      }
    }
    const removed = [...this.#roots.keys()].filter((key) => !wanted.has(key));
    for (const key of removed) this.#roots.delete(key);
    const added = [];
    for (const [key, root] of wanted) {
      if (this.#roots.has(key)) continue;
      this.#roots.set(key, { ...root, fingerprint: null });
      if (Buffer.isBuffer(root.file)) this.#documents.nameBytes(root.path, root.file);
      added.push(key);
    }
    if (removed.length || added.length) this.#ownRootsFound = null;
    return { removed, added };
  }

  // The files a root's check is known to read before it ran: its closure.
  filesOf(root) {
    const own = this.#ownOf(root);
    return own ? this.#ownFiles(own) : this.#graph.closure(root.path);
  }

  // The keys of the roots whose check reads `file`.
  readersOf(file) {
    const ancestors = this.#graph.ancestors(file);
    return [...this.#roots].filter(([, root]) => this.reads(root, file, ancestors)).map(([key]) => key);
  }

  // The first root whose check reads `file`, or undefined.
  firstReaderOf(file) {
    const ancestors = this.#graph.ancestors(file);
    return [...this.#roots.values()].find((root) => this.reads(root, file, ancestors));
  }

  // How the check of `root` resolves includes: null where it resolves them
  // as the graph does, else (include, from) -> path.
  resolveOf(root) {
    return this.#ownOf(root)?.resolve ?? null;
  }

  // An open document of a project that no root of it includes says so.
  // [file, project] of the documents newly found unreached.
  refreshUnreached() {
    const unreached = new Map();
    for (const file of this.#documents.paths()) {
      const project = this.#projects.projectOf(file);
      const entry = project && !isDeclarations(file) && !this.#isPrelude(file) && this.#projects.get(project);
      if (entry && entry.project && !this.#reached(file, project, entry)) unreached.set(file, project);
    }
    for (const file of this.#unreached) {
      if (!unreached.has(file)) this.#publisher.delete(unreachedKey(file));
    }
    const fresh = [];
    for (const [file, project] of unreached) {
      if (this.#unreached.has(file)) continue;
      fresh.push([file, project]);
      const message = `Not checked: this file is not a root of ${project}, and no root includes it`;
      this.#publisher.set(unreachedKey(file),
        new Map([[file, [{ section: file, row: 0, col: 0, type: 2, message, related: [] }]]]));
    }
    this.#unreached = new Set(unreached.keys());
    return fresh;
  }

  #reached(file, project, { roots, generation }) {
    if (roots.has(file)) return true;
    const rootOf = (above) => this.#roots.get(rootKey(project, above));
    // The graph answers for the roots that resolve includes as it does.
    return this.#graph.memo(file, `reached\n${project}\n${generation}`, () => [...this.#graph.ancestors(file)]
      .some((above) => roots.has(above) && !(rootOf(above) && this.#ownOf(rootOf(above))))) ||
      this.#ownRoots().some((root) => root.project === project && this.#ownFiles(this.#ownOf(root)).has(file));
  }

  // Whether the check of `root` reads `file` (through includes compiled or
  // not), `ancestors` those of `file` in the graph.
  reads(root, file, ancestors) {
    const own = this.#ownOf(root);
    return own ? this.#ownFiles(own).has(file) : ancestors.has(root.path);
  }

  // The roots whose include options differ from the graph's.
  #ownRoots() {
    const generation = this.#graph.generation;
    if (!this.#ownRootsFound || this.#ownRootsFound.generation !== generation) {
      this.#ownRootsFound = { generation, roots: [...this.#roots.values()].filter((root) => this.#ownOf(root)) };
    }
    return this.#ownRootsFound.roots;
  }

  // For a root whose include options differ from those the graph resolved
  // its files' includes with (its project's), { root, resolve }: how its
  // check resolves them; null for the graph's own. Kept on the root until
  // the graph or the project changes (options that change resolve the
  // graph again).
  #ownOf(root) {
    const entry = root.project && this.#projects.get(root.project);
    if (!entry || !entry.project) return null;
    const generation = this.#graph.generation;
    if (!root.own || root.own.generation !== generation || root.own.project !== entry.project) {
      const includes = this.#projects.includeOptions(this.#projects.settingsOf(root));
      let resolve = null;
      if (JSON.stringify(includes) !== JSON.stringify(this.#projects.includeOptions(entry.project))) {
        const resolver = this.#projects.resolver(includes);
        resolve = (include, from) => resolver.resolve(include, from);
      }
      root.own = { generation, project: entry.project, root, resolve, files: null };
    }
    return root.own.resolve ? root.own : null;
  }

  // The files the check of a root with include options of its own reads
  // (`own` from #ownOf), live or not, found once for each state of the graph.
  #ownFiles(own) {
    if (!own.files) own.files = this.#graph.closure(own.root.path, { resolve: own.resolve });
    return own.files;
  }
}

module.exports = { RootSet, isDeclarations };
