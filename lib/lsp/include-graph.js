'use strict';
// Which file includes which, by absolute path, from each file's `#include`
// lines. An edge to a file that does not exist is kept: creating the file
// changes what its includers compile.
const { scanIncludes, resolveInclude, isLive } = require('./includes');

class IncludeGraph {
  #files = new Map(); // path -> { includes: [{ ...scanned, target }], stamp }
  #includers = new Map(); // target -> Set of paths
  #resolve;

  // `resolve(include, from)` is the path an include names (the module's
  // resolution under the options that check `from`).
  constructor({ resolve = resolveInclude } = {}) {
    this.#resolve = resolve;
  }

  // Records the includes of `path` from its text. `stamp` tells the text's
  // version apart (a stat signature, or 'open' for an editor's text).
  set(path, text, stamp) {
    this.#link(path, scanIncludes(text), stamp);
  }

  // Resolves every include again: the options changed, or a file that a
  // search would find came or went.
  retarget() {
    for (const [path, { includes, stamp }] of [...this.#files]) this.#link(path, includes, stamp);
  }

  #link(path, scanned, stamp) {
    this.delete(path);
    const includes = scanned.map((include) => ({ ...include, target: this.#resolve(include.path, path) }));
    this.#files.set(path, { includes, stamp });
    for (const { target } of includes) {
      if (!this.#includers.has(target)) this.#includers.set(target, new Set());
      this.#includers.get(target).add(path);
    }
  }

  delete(path) {
    const file = this.#files.get(path);
    if (!file) return;
    this.#files.delete(path);
    for (const { target } of file.includes) {
      const set = this.#includers.get(target);
      set.delete(path);
      if (set.size === 0) this.#includers.delete(target);
    }
  }

  has(path) {
    return this.#files.has(path);
  }

  stamp(path) {
    const file = this.#files.get(path);
    return file && file.stamp;
  }

  includes(path) {
    const file = this.#files.get(path);
    return file ? file.includes : [];
  }

  // [{ from, include }]: the includes of `target` in `files`, with
  // `defines` those compiled with them.
  sites(target, files, defines = null) {
    const sites = [];
    for (const from of files) {
      for (const include of this.includes(from)) {
        if (include.target === target && (!defines || isLive(include, defines))) sites.push({ from, include });
      }
    }
    return sites;
  }

  // The files that include `path`, live or not.
  includers(path) {
    return this.#includers.get(path) || new Set();
  }

  // `path` and every file that includes it, directly or not; with
  // `defines` only through includes compiled with them.
  ancestors(path, defines = null) {
    const seen = new Set([path]);
    const queue = [path];
    while (queue.length) {
      const target = queue.pop();
      for (const from of this.includers(target)) {
        if (seen.has(from)) continue;
        if (defines && !this.includes(from).some((i) => i.target === target && isLive(i, defines))) continue;
        seen.add(from);
        queue.push(from);
      }
    }
    return seen;
  }

  // The files that include `path`, directly or not, and that no file
  // includes themselves: what checks it. `path` alone when there are none
  // (it is not included, or only through a cycle).
  tops(path, defines) {
    const ancestors = this.ancestors(path, defines);
    const tops = [...ancestors].filter((file) => ![...this.includers(file)].some((from) =>
      this.includes(from).some((i) => i.target === file && isLive(i, defines))));
    return tops.length ? tops : [path];
  }

  // Every path reachable from `root`, each after the paths it includes
  // (the root last); with `defines` only through includes compiled with
  // them. `visit(path)` is called on each path before its includes are
  // read, so that a caller can bring a stale file up to date.
  closure(root, { defines = null, visit = () => {} } = {}) {
    const seen = new Set();
    const order = new Set();
    const walk = (path) => {
      if (seen.has(path)) return;
      seen.add(path);
      visit(path);
      for (const include of this.includes(path)) {
        if (!defines || isLive(include, defines)) walk(include.target);
      }
      order.add(path);
    };
    walk(root);
    return order;
  }
}

module.exports = { IncludeGraph };
