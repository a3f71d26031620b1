'use strict';
// Publishes the diagnostics of every file the checked roots touch, each
// distinct one once however many roots report it, and clears a file's when
// they go away.
const { uniqueDiagnostics } = require('../diagnostics');
const { characterAt, engineRange, splitLines, textOf } = require('../positions');

const SOURCE = 'tolvi';

class Publisher {
  #send;
  #uriOf;
  #textOf;
  #isOpen;
  #encoding;
  #related;
  #results = new Map(); // key -> Map path -> grouped diagnostics
  #dirty = new Set(); // paths whose diagnostics may have changed
  #published = new Map(); // uri -> JSON of what was sent last

  // `send(uri, diagnostics)` publishes; `uriOf(path)` names a file as the
  // client does; `textOf(path)` gives its text for positions (a string, or
  // the file's bytes as a Buffer), or ''.
  // `isOpen(path)` tells the files that get an empty list even before they
  // had diagnostics, so that the editor sees them checked.
  // `encoding` is the client's position encoding; without `related` the
  // related information goes into the message.
  constructor({ send, uriOf, textOf, isOpen, encoding, related }) {
    this.#send = send;
    this.#uriOf = uriOf;
    this.#textOf = textOf;
    this.#isOpen = isOpen;
    this.#encoding = encoding;
    this.#related = related;
  }

  // Sets what `key` (a root, a project file) reports: Map path -> groups.
  set(key, byFile) {
    this.#touch(key);
    this.#results.set(key, byFile);
    this.#touch(key);
  }

  delete(key) {
    this.#touch(key);
    this.#results.delete(key);
  }

  // Sends what changed since the last flush.
  flush() {
    const dirty = [...this.#dirty];
    this.#dirty.clear();
    for (const file of dirty) {
      const groups = [];
      for (const byFile of this.#results.values()) {
        if (byFile.has(file)) groups.push(...byFile.get(file));
      }
      const uri = this.#uriOf(file);
      const diagnostics = groups.length ? this.#convert(file, uniqueDiagnostics(groups)) : [];
      const json = JSON.stringify(diagnostics);
      const last = this.#published.get(uri);
      if (last === json || (last === undefined && !diagnostics.length && !this.#isOpen(file))) continue;
      this.#published.set(uri, json);
      this.#send(uri, diagnostics);
    }
  }

  #touch(key) {
    const byFile = this.#results.get(key);
    if (byFile) for (const file of byFile.keys()) this.#dirty.add(file);
  }

  #convert(file, groups) {
    const lines = new Map();
    const rangeOf = (section, row, col) => {
      if (!lines.has(section)) lines.set(section, splitLines(this.#textOf(section)));
      return engineRange(lines.get(section), row, col, this.#encoding);
    };
    return groups.map((group) => {
      let range;
      if (group.span) {
        if (!lines.has(file)) lines.set(file, splitLines(this.#textOf(file)));
        const line = textOf(lines.get(file)[group.row - 1] || '');
        range = {
          start: { line: group.row - 1, character: characterAt(line, group.span.start, this.#encoding) },
          end: { line: group.row - 1, character: characterAt(line, group.span.end, this.#encoding) },
        };
      } else {
        range = rangeOf(group.section, group.row, group.col);
      }
      const diagnostic = { range, severity: group.type + 1, source: SOURCE, message: group.message };
      if (group.related.length && this.#related) {
        diagnostic.relatedInformation = group.related.map((r) => ({
          location: { uri: this.#uriOf(r.section || file), range: rangeOf(r.section || file, r.row, r.col) },
          message: r.message,
        }));
      } else if (group.related.length) {
        diagnostic.message += group.related.map((r) => `\n${r.message}`).join('');
      }
      return diagnostic;
    });
  }
}

module.exports = { Publisher };
