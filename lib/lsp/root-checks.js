'use strict';
// Checks the roots in the checker pools (never in this process) after edits
// pause, skips a check whose inputs are those of the last, and publishes
// each root's diagnostics. Tells what the compiler resolved in a root's
// check ('symbols', key, SymbolIndex or null) and when a check ends or is
// given up ('settled').
const EventEmitter = require('events');
const path = require('path');
const { ConfigError } = require('../checker');
const { FileError } = require('../files');
const { dropNothingBuilt } = require('../diagnostics');
const { ProjectError } = require('../project');
const { Scheduler } = require('./scheduler');
const { rootResult, failure } = require('./root-result');
const { rootSections } = require('./sections');
const { editedFunction, blankBodies, mergeMessages } = require('./quick-check');
const { SymbolIndex } = require('./symbol-index');
const { hash } = require('./keys');
const { logError, logInfo } = require('./log');
const { Database } = require('../index');

// The rows of each section with an error.
function errorRows(messages) {
  const rows = new Map();
  for (const m of messages) {
    if (m.type !== 0) continue;
    if (!rows.has(m.section)) rows.set(m.section, []);
    rows.get(m.section).push(m.row);
  }
  return rows;
}

// The extents of the functions each section of a check declares, found
// once for the check.
const extents = new WeakMap();
function functionExtents(last) {
  if (!extents.has(last)) {
    const bySection = new Map();
    for (const s of last.index.symbols) {
      if ((s.kind !== 'function' && s.kind !== 'method') || s.host || !s.extent.start.row) continue;
      if (!bySection.has(s.section)) bySection.set(s.section, []);
      bySection.get(s.section).push(s.extent);
    }
    extents.set(last, bySection);
  }
  return extents.get(last);
}

class RootChecks extends EventEmitter {
  #roots;
  #pools;
  #graph;
  #documents;
  #disk;
  #publisher;
  #ready;
  #scheduler;
  #quicks = new Map(); // root key -> the AbortController of its quick check
  #blanked = new Map(); // file -> { version, text } with its bodies blanked, for quick checks
  #connection;
  #closed = false;

  // Checks the roots of `roots` (RootSet) with the pools of `pools`
  // (CheckerPools), reading the files of `graph` (IncludeGraph) with the
  // texts of `documents` (Documents), those on disk brought up to date by
  // `disk` (DiskWatch), into `publisher`. No check starts before `ready`
  // settles, nor before edits pause for `debounce` ms.
  constructor({ roots, pools, graph, documents, disk, publisher, ready, connection, debounce }) {
    super();
    this.#roots = roots;
    this.#pools = pools;
    this.#graph = graph;
    this.#documents = documents;
    this.#disk = disk;
    this.#publisher = publisher;
    this.#ready = ready;
    this.#connection = connection;
    this.#scheduler = new Scheduler({
      delay: debounce,
      run: (key, signal) => this.#check(key, signal),
      onError: (error, key) => {
        logError(connection, error);
        // What the root showed before stays, rather than holding its files back.
        this.#publisher.release(key);
        this.#publisher.flush();
      },
    });
    this.#scheduler.on('settled', (key) => this.emit('settled', key));
  }

  // Whether a check waits or runs.
  busy() {
    return this.#scheduler.busy();
  }

  // Checks every root, those that read what the editor shows first.
  checkAll() {
    const shown = [...this.#documents.paths()].map((file) => [file, this.#graph.ancestors(file)]);
    const keys = [...this.#roots.keys()];
    const first = new Set(keys.filter((key) =>
      shown.some(([file, ancestors]) => this.#roots.reads(this.#roots.get(key), file, ancestors))));
    for (const key of [...first, ...keys.filter((key) => !first.has(key))]) this.#scheduler.schedule(key);
  }

  // A root that came: until its first check, the files it reaches wait for it.
  begin(key) {
    const closure = this.#roots.filesOf(this.#roots.get(key));
    this.#publisher.set(key, new Map([...closure].map((file) => [file, []])));
    this.recheck(key);
  }

  // A root that went: its check is given up, and what it showed goes.
  forget(key) {
    this.#scheduler.cancel(key);
    this.#publisher.delete(key);
    this.emit('symbols', key, null);
  }

  // Checks a root again; what it showed is held back until then.
  recheck(key) {
    this.#publisher.hold(key);
    this.#scheduler.schedule(key);
  }

  // Roots record what the compiler resolved from the first request that
  // needs it of a file they hold (of any file, for `file` null): until
  // then a check costs what a plain check does.
  async wantSymbols(file) {
    await this.#ready;
    let holders = null;
    let started = 0;
    for (const [key, root] of this.#roots) {
      if (root.records) continue;
      if (file !== null && !this.#roots.reads(root, file, holders || (holders = this.#graph.ancestors(file)))) continue;
      root.records = true;
      root.fingerprint = null;
      this.recheck(key);
      started++;
    }
    this.#publisher.flush();
    return started;
  }

  // The symbols of a check of the first root that holds `file`, with `text`
  // in place of the file: for code being typed, a copy made to compile.
  async checkCopy(file, text, signal) {
    await this.#ready;
    if (this.#closed) return null;
    const root = this.#roots.firstReaderOf(file);
    if (!root) return null;
    // What keeps the root from being checked is shown by its own check.
    const unusable = (error) => error instanceof ProjectError || error instanceof ConfigError ||
      error instanceof FileError;
    try {
      const settings = this.#pools.settingsFor(root);
      const resolve = this.#roots.resolveOf(root);
      const { closure, sections } = this.#sectionsOf(root, settings, resolve,
        (f) => (f === file ? text : this.#documents.openText(f)));
      const { symbols } = await this.#pools.poolFor(settings).check(sections(), { signal, symbols: true, packed: true });
      return symbols ? new SymbolIndex(symbols, { files: closure }) : null;
    } catch (error) {
      if (unusable(error)) return null;
      throw error;
    }
  }

  close() {
    this.#closed = true;
    for (const controller of this.#quicks.values()) controller.abort();
    this.#scheduler.dispose();
  }

  async #check(key, signal) {
    await this.#ready;
    const root = this.#roots.get(key);
    if (!root || signal.aborted || this.#closed) return;
    let settings;
    try {
      settings = this.#pools.settingsFor(root);
    } catch (error) {
      if (!(error instanceof ProjectError)) throw error;
      root.fingerprint = null;
      this.#publisher.set(key, new Map([[root.path, failure(root.path, error.message)]]));
      this.#publisher.flush();
      return;
    }
    const resolve = this.#roots.resolveOf(root);
    const visit = (file) => {
      if (this.#disk.refreshIfUnseen(file)) this.#publisher.changed(file);
    };
    const everything = this.#graph.closure(root.path, { visit, resolve });
    const fingerprint = [settings.key, ...[...everything].map((file) => {
      const text = this.#documents.openText(file);
      return `${file}\n${text === undefined ? this.#graph.stamp(file) : hash(text)}`;
    })].join('\n');
    if (fingerprint === root.fingerprint) {
      this.#publisher.release(key);
      this.#publisher.flush();
      return;
    }

    const { closure, texts, sections } = this.#sectionsOf(root, settings, resolve);
    if (root.said !== settings.key) {
      root.said = settings.key;
      const names = settings.config ? settings.config.map((entry) => entry.name).join(', ') : 'none, the language alone';
      logInfo(this.#connection, `root ${root.path}: AngelScript ${Database.engineVersion}, interface ${names}` +
        (settings.defines.length ? `, defines ${settings.defines.join(' ')}` : ''));
    }
    const started = Date.now();
    let messages;
    let symbols = null;
    let notes = [];
    try {
      const recording = root.records === true;
      const pool = this.#pools.poolFor(settings);
      const result = await pool.check(sections(), { signal, symbols: recording, packed: true });
      ({ messages, symbols } = recording ? result : { messages: result, symbols: null });
      notes = await this.#pools.configNotes(pool, signal);
    } catch (error) {
      if (error instanceof ConfigError) {
        // A refused config is shown where it is refused, when that is a
        // file, and on the root it keeps from being checked.
        if (signal.aborted || this.#roots.get(key) !== root) return;
        root.fingerprint = null;
        const shown = new Map([[root.path, failure(root.path, `The interface cannot be used: ${error.message}`)]]);
        // Each refused declaration on its line; what was refused only for
        // naming one of them, as information.
        for (const refusal of error.refusals) {
          if (!path.isAbsolute(refusal.section)) continue;
          if (!shown.has(refusal.section)) shown.set(refusal.section, []);
          shown.get(refusal.section).push({ ...failure(refusal.section, refusal.message, refusal.row, refusal.col)[0],
            type: refusal.dependent ? 2 : 0 });
        }
        this.emit('refused', key, closure, error);
        this.#publisher.set(key, shown);
        this.#publisher.flush();
        return;
      }
      if (!(error instanceof FileError)) throw error;
      messages = [{ section: '', row: 0, col: 0, type: 0, message: `Cannot read ${root.path}: ${error.reason}` }];
    }
    if (signal.aborted || this.#closed || this.#roots.get(key) !== root) return;
    root.fingerprint = fingerprint;
    const counts = [0, 0];
    for (const m of messages) if (m.type < 2) counts[m.type]++;
    logInfo(this.#connection, `checked ${root.path}: ${closure.size} file${closure.size === 1 ? '' : 's'} in ` +
      `${Date.now() - started} ms, ${counts[0]} error${counts[0] === 1 ? '' : 's'}, ` +
      `${counts[1]} warning${counts[1] === 1 ? '' : 's'}${symbols ? ', with what the compiler resolved' : ''}`);
    const index = symbols ? new SymbolIndex(symbols, { files: closure, texts, errors: errorRows(messages) }) : null;
    this.emit('symbols', key, index);
    // What a quick check of an edit in one function builds on.
    const stamps = new Map([...closure].filter((file) => !texts.has(file)).map((file) => [file, this.#graph.stamp(file)]));
    root.last = index && { index, messages, notes, stamps, settings: settings.key };
    this.#show(key, root, messages, notes, closure, resolve);
  }

  // Publishes what a check of `root` said.
  #show(key, root, messages, notes, closure, resolve) {
    const shown = rootResult(dropNothingBuilt(messages), { root: root.path, graph: this.#graph, closure, resolve });
    // What is said of the interface's own files, on them.
    for (const note of notes.filter((n) => path.isAbsolute(n.section))) {
      if (!shown.has(note.section)) shown.set(note.section, []);
      shown.get(note.section).push({ ...note, related: [] });
    }
    this.#publisher.set(key, shown);
    this.#publisher.flush();
  }

  // The diagnostics of an edit of `file` inside one function's body, at
  // once (see quick-check.js), for a root whose last check recorded its
  // functions and whose other files are as that check read them; the full
  // check of the edit follows as ever.
  quick(key, file) {
    const root = this.#roots.get(key);
    const last = root && root.last;
    const text = this.#documents.openText(file);
    const before = last ? last.index.texts.get(file) : undefined;
    if (this.#closed || before === undefined || text === undefined || before === text) return;
    const edited = editedFunction(last.index, file, before, text);
    if (!edited) return;
    this.#quicks.get(key)?.abort();
    const controller = new AbortController();
    this.#quicks.set(key, controller);
    this.#quickly(key, root, last, file, text, edited, controller.signal)
      .catch((error) => {
        if (error.name !== 'AbortError') logError(this.#connection, error);
      })
      .finally(() => {
        if (this.#quicks.get(key) === controller) this.#quicks.delete(key);
      });
  }

  async #quickly(key, root, last, file, text, edited, signal) {
    const settings = this.#pools.settingsFor(root);
    if (settings.key !== last.settings) return;
    const resolve = this.#roots.resolveOf(root);
    const defines = new Set(settings.defines);
    const closure = this.#graph.closure(root.path, { defines, resolve });
    // Every other file as the last check read it, so that the functions it
    // recorded are where they were.
    for (const other of closure) {
      const open = this.#documents.openText(other);
      if (other === file) continue;
      if (open === undefined ? last.stamps.get(other) !== this.#graph.stamp(other) : last.index.texts.get(other) !== open) return;
    }
    const functions = (section) => functionExtents(last).get(section) || [];
    // In the edited file, the functions after the edited one moved by the lines added.
    const moved = (extent) => (extent.start.row > edited.extent.end.row ? {
      start: { ...extent.start, row: extent.start.row + edited.delta },
      end: { ...extent.end, row: extent.end.row + edited.delta },
    } : extent);
    // The other files' blanked texts are kept while they are as they were.
    const blanked = (section) => {
      if (section === file) return blankBodies(text, functions(section).map(moved), edited.extent.start.row);
      const open = this.#documents.openText(section);
      const version = open ?? this.#graph.stamp(section);
      const kept = this.#blanked.get(section);
      if (kept && kept.version === version) return kept.text;
      const blank = blankBodies(open ?? this.#documents.diskText(section).toString('utf8'), functions(section));
      this.#blanked.set(section, { version, text: blank });
      return blank;
    };
    const sections = rootSections(root.path, {
      graph: this.#graph, closure, defines, openText: blanked, rootFile: root.file, resolve,
    });
    const messages = await this.#pools.poolFor(settings).check(sections, { signal });
    // A newer edit, or the full check, came first.
    if (signal.aborted || this.#closed || root.last !== last || this.#documents.openText(file) !== text) return;
    this.#show(key, root, mergeMessages(last.messages, messages, file, edited), last.notes, closure, resolve);
  }

  // What a check of `root` with `settings` and how its includes `resolve`
  // reads: its closure, the editor's texts of it (which the check's symbols
  // are good for; `openText` gives them) and `sections()`, which reads the
  // files on disk and throws a FileError where one cannot be read.
  #sectionsOf(root, settings, resolve, openText = (file) => this.#documents.openText(file)) {
    const defines = new Set(settings.defines);
    const closure = this.#graph.closure(root.path, { defines, resolve });
    const texts = new Map();
    for (const file of closure) {
      const text = openText(file);
      if (text !== undefined) texts.set(file, text);
    }
    const sections = () => rootSections(root.path, {
      graph: this.#graph, closure, defines, openText: (file) => texts.get(file), rootFile: root.file, resolve,
    });
    return { closure, texts, sections };
  }
}

module.exports = { RootChecks };
