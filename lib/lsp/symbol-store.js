'use strict';
// The symbols of each root's last check, and the positions of the editor's
// documents against them. An index answers for a document only while it was
// made from the document's current text: a request on a document edited
// since waits for the check of its new text, and never gets an older answer.
const { pathToFileURL } = require('url');
const { engineLines, enginePosition, indexAtColumn, lineRange, textOf } = require('../positions');

// How long a request waits for a check of the current text at most.
const WAIT_LIMIT = 30000;

class SymbolStore {
  #indexes = new Map(); // root key -> SymbolIndex
  #refused = new Map(); // root key -> { files, error } of a root whose interface was refused
  #waiting = [];
  #documents;
  #openText;
  #diskText;
  #uriOf;
  #pathOf;
  #pending;
  #want;
  #encoding;
  #lines = new Map(); // section -> { text, engine } of the text last read (engineLines)

  // `documents` are the editor's (TextDocuments), `openText(path)` an open
  // document's text or undefined, `diskText(path)` a file's bytes,
  // `uriOf(path)` and `pathOf(uri)` name files, `pending()` tells whether a
  // check is queued or running, `want(path)` has the roots that hold a file
  // (every root, for null) record symbols from their next check on.
  constructor({ documents, openText, diskText, uriOf, pathOf, pending, want, encoding }) {
    this.#documents = documents;
    this.#openText = openText;
    this.#diskText = diskText;
    this.#uriOf = uriOf;
    this.#pathOf = pathOf;
    this.#pending = pending;
    this.#want = want;
    this.#encoding = encoding;
  }

  set encoding(encoding) {
    this.#encoding = encoding;
  }

  set(key, index) {
    this.#refused.delete(key);
    this.#indexes.set(key, index);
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
  refuse(key, files, error) {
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

  // Lets waiting requests look again: a check ended or was given up.
  wake() {
    this.#wake();
  }

  #wake() {
    const waiting = this.#waiting;
    this.#waiting = [];
    for (const resolve of waiting) resolve();
  }

  // Whether `index` was made from the current text of every open document
  // it holds.
  #fresh(index) {
    for (const [file, text] of index.texts) {
      const open = this.#openText(file);
      if (open !== undefined && open !== text) return false;
    }
    return true;
  }

  #freshFor(file) {
    const open = this.#openText(file) !== undefined;
    return [...this.#indexes.values()].filter((index) => index.has(file) && this.#fresh(index) &&
      (!open || index.texts.has(file)));
  }

  // Waits until `done()` holds or no check is to come.
  async #until(done) {
    const deadline = Date.now() + WAIT_LIMIT;
    while (!done() && this.#pending() && Date.now() < deadline) {
      await new Promise((resolve) => {
        this.#waiting.push(resolve);
        setTimeout(resolve, 200).unref();
      });
    }
  }

  // The fresh indexes of the roots that hold `file`, after the checks of
  // its current text when those are still to come.
  async indexesFor(file) {
    await this.#want(file);
    await this.#until(() => this.#freshFor(file).length > 0);
    return this.#freshFor(file);
  }

  // Every index made from the current texts, once the checks to come are
  // done: what spans all roots.
  async allIndexes() {
    await this.#want(null);
    await this.#until(() => false);
    return [...this.#indexes.values()].filter((index) => this.#fresh(index));
  }

  pathOf(uri) {
    return this.#pathOf(uri);
  }

  uriOf(file) {
    return this.#uriOf(file) || pathToFileURL(file).href;
  }

  version(uri) {
    const document = this.#documents.get(uri);
    return document ? document.version : null;
  }

  // A section's text: the open document's, else the file's bytes.
  textOf(section) {
    const open = this.#openText(section);
    if (open !== undefined) return open;
    const cached = this.#lines.get(section);
    return cached && typeof cached.text !== 'string' ? cached.text : this.#diskText(section);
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

  // { file, row, col, line } of a client's position in an open document:
  // the engine's row and byte column, and the engine's line there; null for
  // a position that is not in the document (a character past the end of its
  // line is at the end, as the protocol says).
  locate(uri, position) {
    const file = this.#pathOf(uri);
    const document = this.#documents.get(uri);
    if (!file || !document || !inDocument(position, document.lineCount)) return null;
    return { file, ...enginePosition(this.#linesOf(file), position, this.#encoding) };
  }

  // The client's range of a name { section, row, col, length }.
  range({ section, row, col, length }) {
    const engine = this.#linesOf(section);
    const line = engine.lines[row - 1] || '';
    return lineRange(engine, row, indexAtColumn(line, col), indexAtColumn(line, col + length), this.#encoding);
  }

  // The client's range of a declaration's whole extent.
  extentRange(symbol) {
    const { start, end } = symbol.extent;
    if (!start.row) return this.range(symbol);
    const engine = this.#linesOf(symbol.section);
    const point = ({ row, col }) => {
      const index = indexAtColumn(engine.lines[row - 1] || '', col);
      return lineRange(engine, row, index, index, this.#encoding).start;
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
    const match = new RegExp(`\\b${symbol.name.replace(/\W/g, '')}\\b`).exec(line.slice(from));
    const col = match ? Buffer.byteLength(line.slice(0, from + match.index)) + 1 : symbol.col;
    return this.location({ ...symbol, col });
  }
}

const inDocument = (position, lineCount) => Boolean(position) && Number.isInteger(position.line) &&
  position.line >= 0 && position.line < lineCount && Number.isInteger(position.character) && position.character >= 0;

module.exports = { SymbolStore };
