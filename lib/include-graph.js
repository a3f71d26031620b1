'use strict';
// Which file includes which, by absolute path, from each file's `#include`
// lines. An edge to a file that does not exist is kept: creating the file
// changes what its includers compile.
const { scanIncludes, resolveInclude, isLive } = require('./includes');

// What makes an include an edge of the graph: its target, its `#if` words,
// and its path as written, which options other than the graph's may
// resolve elsewhere.
const edgeOf = (include) => `${include.target}\n${include.words.join(' ')}\n${include.path}`;

class IncludeGraph {
  #files = new Map(); // path -> { includes: [{ ...scanned, target }], stamp }
  #includers = new Map(); // target -> Set of paths
  #memos = new Map(); // path -> Map key -> what was found above it
  #generation = 0; // counts the changes of edges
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
    // Whatever moves, what was found above each file is found again.
    this.#memos.clear();
    this.#generation++;
    for (const [path, { includes, stamp }] of [...this.#files]) this.#link(path, includes, stamp, true);
  }

  // Changes whenever an edge comes or goes: what a caller found by walking
  // the graph holds until then.
  get generation() {
    return this.#generation;
  }

  // An include the file held before keeps its target: resolving asks the
  // disk, and only retarget() (options or files that came or went) can
  // change the answer.
  #link(path, scanned, stamp, again = false) {
    const old = this.#files.get(path);
    const known = new Map(old && !again ? old.includes.map((include) => [include.path, include.target]) : []);
    const includes = scanned.map((include) => ({
      ...include, target: known.has(include.path) ? known.get(include.path) : this.#resolve(include.path, path),
    }));
    const edges = new Set(includes.map(edgeOf));
    if (old && old.edges.size === edges.size && [...edges].every((edge) => old.edges.has(edge))) {
      // Only the text moved: the edges, and what depends on them, stay.
      this.#files.set(path, { includes, edges, stamp });
      return;
    }
    this.delete(path);
    this.#generation++;
    this.#files.set(path, { includes, edges, stamp });
    for (const { target } of includes) {
      if (!this.#includers.has(target)) this.#includers.set(target, new Set());
      this.#includers.get(target).add(path);
    }
    this.#forgetBelow(includes);
  }

  delete(path) {
    const file = this.#files.get(path);
    if (!file) return;
    this.#generation++;
    this.#files.delete(path);
    this.#memos.delete(path);
    // A file may include one target twice (under two `#if` words, say).
    for (const target of new Set(file.includes.map((include) => include.target))) {
      const set = this.#includers.get(target);
      set.delete(path);
      if (set.size === 0) this.#includers.delete(target);
    }
    this.#forgetBelow(file.includes);
  }

  // An edge to each of `includes` came or went: the ancestors of what lies
  // below them may have changed.
  #forgetBelow(includes) {
    if (this.#memos.size === 0) return;
    for (const target of new Set(includes.map((include) => include.target))) {
      for (const below of this.closure(target)) this.#memos.delete(below);
    }
  }

  // What `compute()` finds from the files above `path` (its ancestors),
  // kept under `key` until an edge above `path` changes.
  memo(path, key, compute) {
    let known = this.#memos.get(path);
    if (!known) this.#memos.set(path, known = new Map());
    if (!known.has(key)) known.set(key, compute());
    return known.get(key);
  }

  paths() {
    return this.#files.keys();
  }

  has(path) {
    return this.#files.has(path);
  }

  stamp(path) {
    const file = this.#files.get(path);
    return file && file.stamp;
  }

  // The includes of `path`; with `resolve(include, from)`, their targets
  // as it resolves them instead (a root checked with options of its own).
  includes(path, resolve = null) {
    const file = this.#files.get(path);
    if (!file) return [];
    return resolve ? file.includes.map((include) => ({ ...include, target: resolve(include.path, path) }))
      : file.includes;
  }

  // [{ from, include }]: the includes of `target` in `files`, with
  // `defines` those compiled with them, resolved by `resolve` if given.
  sites(target, files, defines = null, resolve = null) {
    const sites = [];
    for (const from of files) {
      for (const include of this.includes(from, resolve)) {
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

  // The files that include `path`, directly or not, through includes
  // compiled with `defines` (a Set), and that no file includes themselves:
  // what checks it. `path` alone when there are none (it is not included,
  // or only through a cycle). Kept until an edge above `path` changes.
  tops(path, defines) {
    return this.memo(path, `tops\n${[...defines].sort().join(' ')}`, () => this.#findTops(path, defines));
  }

  #findTops(path, defines) {
    const seen = new Set([path]);
    const queue = [path];
    const tops = [];
    while (queue.length) {
      const target = queue.pop();
      let included = false;
      for (const from of this.includers(target)) {
        if (!this.includes(from).some((i) => i.target === target && isLive(i, defines))) continue;
        included = true;
        if (seen.has(from)) continue;
        seen.add(from);
        queue.push(from);
      }
      if (!included) tops.push(target);
    }
    return tops.length ? tops : [path];
  }

  // Every path reachable from `root`, each after the paths it includes
  // (the root last); with `defines` only through includes compiled with
  // them. `visit(path)` is called on each path before its includes are
  // read, so that a caller can bring a stale file up to date; `resolve`,
  // when given, resolves the includes instead of the graph. Walked with
  // a stack of its own: include chains run to many thousands of files.
  closure(root, { defines = null, visit = () => {}, resolve = null } = {}) {
    const order = new Set();
    const seen = new Set([root]);
    visit(root);
    const stack = [{ path: root, includes: this.includes(root, resolve), next: 0 }];
    while (stack.length) {
      const top = stack[stack.length - 1];
      if (top.next === top.includes.length) {
        stack.pop();
        order.add(top.path);
        continue;
      }
      const include = top.includes[top.next++];
      if ((defines && !isLive(include, defines)) || seen.has(include.target)) continue;
      seen.add(include.target);
      visit(include.target);
      stack.push({ path: include.target, includes: this.includes(include.target, resolve), next: 0 });
    }
    return order;
  }
}

module.exports = { IncludeGraph };
