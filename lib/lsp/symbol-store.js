'use strict';
// The symbols of each root's last check, and the positions of the editor's
// documents against them. An index answers for a document only while it was
// made from the document's current text: a request on a document edited
// since waits for the check of its new text, and never gets an older answer.
const { engineLines, enginePosition, indexAtColumn, lineRange, textOf } = require('../positions');
const { pathOf } = require('./uris');

// How long a request waits for a check of the current text at most.
const WAIT_LIMIT = 30000;
// What spans all roots, asked while more roots than MANY_ROOTS are still to
// record, is answered from what is recorded FIRST_ANSWER ms after it was
// asked at most, so that the answer comes within a second:
// recording a large workspace at once takes many seconds. The rest go on
// recording, and a later question sees them.
const MANY_ROOTS = 8;
const FIRST_ANSWER = 900;
// How many checks of a document are kept to answer from while it is typed
// in: the last ones, which the code being typed seldom lets compile.
const RECENT = 3;

class SymbolStore {
  #indexes = new Map(); // root key -> SymbolIndex
  #recent = new Map(); // open document -> the indexes of its last checks, newest first
  #refused = new Map(); // root key -> { files, error } of a root whose interface was refused
  #waiting = [];
  #documents;
  #checks;
  #lines = new Map(); // section -> { text, engine } of the text last read (engineLines)

  // `documents` are the editor's (Documents); `checks` (RootChecks) tell
  // what each root's check resolved and when a check settles, say whether
  // one is to come, and have the roots that hold a file record symbols.
  constructor(documents, checks) {
    this.#documents = documents;
    this.#checks = checks;
    checks.on('symbols', (key, index) => (index ? this.set(key, index) : this.delete(key)));
    checks.on('refused', (key, files, error) => this.#refuse(key, files, error));
    checks.on('settled', () => this.#wake());
  }

  set(key, index) {
    this.#refused.delete(key);
    this.#indexes.set(key, index);
    for (const file of this.#recent.keys()) if (!this.#documents.isOpen(file)) this.#recent.delete(file);
    for (const file of index.texts.keys()) {
      const recent = [index, ...(this.#recent.get(file) || []).filter((older) => older !== index)];
      // The newest, and the one that compiled most of the file, which code
      // being typed seldom lets the newer ones do.
      const errors = (i) => (i.errors.get(file) || []).length;
      const best = recent.reduce((a, b) => (errors(b) < errors(a) ? b : a));
      const kept = recent.slice(0, RECENT);
      if (!kept.includes(best)) kept[RECENT - 1] = best;
      this.#recent.set(file, kept);
    }
    // Files on disk are read again once a check has read them.
    this.#lines.clear();
    this.#wake();
  }

  delete(key) {
    this.#refused.delete(key);
    this.#indexes.delete(key);
    this.#wake();
  }

  // The root `key`, holding `files`, has no symbols: its interface was
  // refused with `error` (a ConfigError).
  #refuse(key, files, error) {
    this.#indexes.delete(key);
    this.#refused.set(key, { files, error });
    this.#lines.clear();
    this.#wake();
  }

  // The refusal of the interface of a root that holds `file`, or null.
  refusalFor(file) {
    for (const { files, error } of this.#refused.values()) if (files.has(file)) return error;
    return null;
  }

  // Lets waiting requests look again.
  #wake() {
    const waiting = this.#waiting;
    this.#waiting = [];
    for (const wake of waiting) wake();
  }

  // Whether `index` was made from the current text of every open document
  // it holds.
  #fresh(index) {
    for (const [file, text] of index.texts) {
      const open = this.#documents.openText(file);
      if (open !== undefined && open !== text) return false;
    }
    return true;
  }

  #freshFor(file) {
    const open = this.#documents.isOpen(file);
    return [...this.#indexes.values()].filter((index) => index.has(file) && this.#fresh(index) &&
      (!open || index.texts.has(file)));
  }

  // Waits until `done()` holds or no check is to come: looks again each
  // time a check settles or an index comes or goes.
  async #until(done, limit = WAIT_LIMIT) {
    const deadline = Date.now() + limit;
    while (!done() && this.#checks.busy() && Date.now() < deadline) {
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, deadline - Date.now());
        timer.unref();
        this.#waiting.push(() => {
          clearTimeout(timer);
          resolve();
        });
      });
    }
  }

  // The fresh indexes of the roots that hold `file`, after the checks of
  // its current text when those are still to come.
  async indexesFor(file) {
    await this.#checks.wantSymbols(file);
    await this.#until(() => this.#freshFor(file).length > 0);
    return this.#freshFor(file);
  }

  // Has the roots that hold `file` record what their checks resolve.
  want(file) {
    return this.#checks.wantSymbols(file);
  }

  // The fresh indexes of the roots that hold `file`, as they are now.
  freshIndexesFor(file) {
    return this.#freshFor(file);
  }

  // The indexes of the last checks of an open document, newest first,
  // whatever it was edited since: each knows the text it was made from.
  recentIndexes(file) {
    const open = this.#documents.isOpen(file);
    if (!open) this.#recent.delete(file);
    return open ? this.#recent.get(file) || [] : [];
  }

  // Every index made from the current texts, once the checks to come are
  // done: what spans all roots.
  async allIndexes() {
    await this.#checks.wantSymbols(null);
    await this.#until(() => false);
    return [...this.#indexes.values()].filter((index) => this.#fresh(index));
  }

  // The same as far as it is recorded: once the checks to come are done,
  // or, where many roots are still to record, after FIRST_ANSWER ms; with
  // `complete` saying whether a check was still to come then.
  async recordedIndexes() {
    const asked = Date.now();
    const started = await this.#checks.wantSymbols(null);
    await this.#until(() => false, started > MANY_ROOTS ? Math.max(0, asked + FIRST_ANSWER - Date.now()) : WAIT_LIMIT);
    const indexes = [...this.#indexes.values()].filter((index) => this.#fresh(index));
    return { indexes, complete: !this.#checks.busy() };
  }

  // The symbol named at a request's position ({ ...locate(), name, symbol,
  // index }: the name and the index that answered), from the checks of the
  // document's current text; null when none is.
  async namedAt({ textDocument, position }) {
    const at = this.locate(textDocument.uri, position);
    if (!at) return null;
    for (const index of await this.indexesFor(at.file)) {
      const name = index.nameAt(at.file, at.row, at.col);
      if (name) return { ...at, name, symbol: name.symbol, index };
    }
    return null;
  }

  pathOf(uri) {
    return pathOf(uri);
  }

  uriOf(file) {
    return this.#documents.uriOf(file);
  }

  version(uri) {
    const document = this.#documents.get(uri);
    return document ? document.version : null;
  }

  // A section's text: the open document's, else the file's bytes.
  textOf(section) {
    const open = this.#documents.openText(section);
    if (open !== undefined) return open;
    const cached = this.#lines.get(section);
    return cached && typeof cached.text !== 'string' ? cached.text : this.#documents.diskText(section);
  }

  // The engine's lines of a section's text (engineLines), split once for
  // all the names in it.
  #linesOf(section) {
    const text = this.textOf(section);
    const cached = this.#lines.get(section);
    if (cached && cached.text === text) return cached.engine;
    const engine = engineLines(text);
    this.#lines.set(section, { text, engine });
    return engine;
  }

  // { file, row, col, line } of a client's position in a document, open or
  // on disk (one the client shows without opening, such as a reference's):
  // the engine's row and byte column, and the engine's line there; null for
  // a position that is not in the document (a character past the end of its
  // line is at the end, as the protocol says).
  locate(uri, position) {
    const file = pathOf(uri);
    if (!file) return null;
    const document = this.#documents.get(uri);
    const engine = this.#linesOf(file);
    if (!inDocument(position, document ? document.lineCount : clientLineCount(engine))) return null;
    return { file, ...enginePosition(engine, position, this.#documents.encoding) };
  }

  // The client's range of a name { section, row, col, length }.
  range({ section, row, col, length }) {
    const engine = this.#linesOf(section);
    const line = engine.lines[row - 1] || '';
    return lineRange(engine, row, indexAtColumn(line, col), indexAtColumn(line, col + length), this.#documents.encoding);
  }

  // The client's range of a declaration's whole extent.
  extentRange(symbol) {
    const { start, end } = symbol.extent;
    return start.row ? this.rangeOf(symbol.section, start, end) : this.range(symbol);
  }

  // The client's range from engine place `start` to `end` ({ row, col }) of
  // a section.
  rangeOf(section, start, end) {
    const engine = this.#linesOf(section);
    const point = ({ row, col }) => {
      const index = indexAtColumn(engine.lines[row - 1] || '', col);
      return lineRange(engine, row, index, index, this.#documents.encoding).start;
    };
    return { start: point(start), end: point(end) };
  }

  location(name) {
    return { uri: this.uriOf(name.section), range: this.range(name) };
  }

  // Where `symbol` is declared: in a script, or in the declaration file of
  // a host symbol, whose place is where its declaration starts and the name
  // follows; null for a host symbol of a dump.
  declarationOf(symbol) {
    if (!symbol.host) return this.location(symbol);
    // A constructor the engine made for a script class: the class.
    if (!symbol.section && symbol.kind === 'method' && symbol.parent && !symbol.parent.host &&
        symbol.name === symbol.parent.name) return this.location(symbol.parent);
    if (!symbol.section) return null;
    const line = textOf(this.#linesOf(symbol.section).lines[symbol.row - 1] || '');
    const from = indexAtColumn(line, symbol.col);
    // A virtual property is declared by its accessor.
    const accessor = symbol.getter || symbol.setter ? '(?:[gs]et_)?' : '';
    const match = new RegExp(`\\b${accessor}${symbol.name.replace(/\W/g, '')}\\b`).exec(line.slice(from));
    const col = match ? Buffer.byteLength(line.slice(0, from + match.index)) + 1 : symbol.col;
    const length = match ? Buffer.byteLength(match[0]) : symbol.length;
    return this.location({ ...symbol, col, length });
  }
}

// How many lines the client counts in a text of engineLines(), where a
// lone "\r" ends one too.
function clientLineCount({ lines, first }) {
  const last = lines.length - 1;
  return first[last] + textOf(lines[last]).split('\r').length;
}

const inDocument = (position, lineCount) => Boolean(position) && Number.isInteger(position.line) &&
  position.line >= 0 && position.line < lineCount && Number.isInteger(position.character) && position.character >= 0;

module.exports = { SymbolStore };
