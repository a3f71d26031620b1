'use strict';
// The checker pools: one per set of checker options in use, each a pool of
// processes that hold an engine configured with them; and the options that
// check each root.
const { Checker } = require('../checker');
const { boundJobs } = require('../project');
const { hash } = require('./keys');

// Checker processes by default: each holds an engine (about 50 MiB) and an
// editor seldom has more roots at stake at once.
const DEFAULT_JOBS = boundJobs(4);

// One key for the texts and names of a config or a prelude, computed once
// per list.
const configKeys = new WeakMap();
function configKey(config) {
  if (!config) return '';
  if (!configKeys.has(config)) configKeys.set(config, hash(JSON.stringify(config)));
  return configKeys.get(config);
}

class CheckerPools {
  #projects;
  #settings;
  #pools = new Map(); // settings key -> Checker
  #notes = new WeakMap(); // Checker -> promise of its configMessages()
  // Counts the changes of declaration files, which configs may include: a
  // checker's engine holds what they said when it was configured.
  #declarations = 0;

  // `projects` (Projects) and `settings` (ClientSettings) say what checks
  // each root.
  constructor(projects, settings) {
    this.#projects = projects;
    this.#settings = settings;
  }

  // The checker options for `root`, of its project (null outside any):
  // the settings of the project's roots that name it, the project's, or the
  // client's, and the `key` of the pool that checks with them. Throws
  // ProjectError when the client's config cannot be read.
  settingsFor(root) {
    const client = this.#settings.settings;
    const project = root.project && this.#projects.get(root.project).project;
    const own = this.#projects.settingsOf(root);
    let config = own ? own.config : undefined;
    if (config === undefined) config = this.#settings.config();
    let prelude = own ? own.prelude : undefined;
    if (prelude === undefined) prelude = this.#settings.prelude();
    const defines = own && own.defines.length ? own.defines : client.defines || [];
    const timeout = (project && project.timeout) || client.timeout;
    const jobs = (project && project.jobs) || client.jobs || DEFAULT_JOBS;
    const includes = this.#projects.includeOptions(own);
    const engine = (own && own.engine) || client.engine;
    const key = `${configKey(config)}\n${configKey(prelude)}\n${this.#declarations}\n` +
      JSON.stringify([defines, timeout, jobs, includes, engine]);
    return { key, config, prelude, defines, timeout, jobs, includes, engine };
  }

  // What the pool's config says of its own entries (Checker's
  // configMessages()), asked once.
  configNotes(pool, signal) {
    if (!this.#notes.has(pool)) {
      const asked = pool.configMessages({ signal });
      this.#notes.set(pool, asked);
      asked.catch(() => this.#notes.delete(pool));
    }
    return this.#notes.get(pool);
  }

  // The pool that checks with `settings` (of settingsFor).
  poolFor({ key, config, prelude, defines, timeout, jobs, includes, engine }) {
    if (!this.#pools.has(key)) {
      this.#pools.set(key, new Checker({ timeout, config, prelude, defines, jobs, engine, ...includes }));
    }
    return this.#pools.get(key);
  }

  // A declaration file changed: engines configured before hold what it said.
  declarationsChanged() {
    this.#declarations++;
  }

  // Closes the pools that none of `roots` uses any more.
  prune(roots) {
    const used = new Set();
    for (const root of roots) {
      try {
        used.add(this.settingsFor(root).key);
      } catch {
        // such a root is not checked
      }
    }
    for (const [key, pool] of this.#pools) {
      if (!used.has(key)) {
        pool.close();
        this.#pools.delete(key);
      }
    }
  }

  close() {
    for (const pool of this.#pools.values()) pool.close();
    this.#pools.clear();
  }
}

module.exports = { CheckerPools };
