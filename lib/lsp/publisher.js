'use strict';
// Publishes the diagnostics of every file the checked roots touch, each
// distinct one once however many roots report it, and clears a file's when
// they go away. A file is published only when every root that reports on
// it has been checked with the texts now current, so that no root's older
// result is shown beside a newer one's.
const { shareRepeats } = require('../diagnostics');
const { engineLines, engineRange, lineRange } = require('../positions');

const SOURCE = 'tolvi';
const NO_GROUPS = [];

class Publisher {
  #connection;
  #documents;
  #client;
  #results = new Map(); // key -> Map path -> grouped diagnostics
  #pending = new Set(); // keys whose result is older than the texts now current
  #dirty = new Set(); // paths whose diagnostics may have changed
  #published = new Map(); // uri -> JSON of what was sent last

  // Sends on `connection`. `documents` (Documents) name the files as the
  // client does and give their texts for positions; an open document gets
  // an empty list even before it had diagnostics, so that the editor sees
  // it checked. `client` (ClientCapabilities) says the position encoding,
  // whether a document's version goes with its diagnostics, and whether
  // related information has a place of its own or goes into the message.
  constructor({ connection, documents, client }) {
    this.#connection = connection;
    this.#documents = documents;
    this.#client = client;
  }

  // Sets what `key` (a root, a project file) reports: Map path -> groups.
  set(key, byFile) {
    const old = this.#results.get(key);
    this.#results.set(key, byFile);
    this.#pending.delete(key);
    if (!old) {
      for (const file of byFile.keys()) this.#dirty.add(file);
      return;
    }
    // Only the files whose diagnostics differ, so that an edit of one file
    // of a large root does not publish them all again.
    for (const [file, groups] of byFile) {
      if (!sameGroups(old.get(file), groups)) this.#dirty.add(file);
    }
    for (const [file, groups] of old) if (groups.length && !byFile.has(file)) this.#dirty.add(file);
  }

  // The text of `file` changed: its ranges may have, with the same
  // diagnostics.
  changed(file) {
    this.#dirty.add(file);
  }

  delete(key) {
    this.#touch(key);
    this.#results.delete(key);
    this.#pending.delete(key);
  }

  // Marks what `key` reports as older than the texts now current: its
  // files wait for its next result.
  hold(key) {
    if (this.#results.has(key)) this.#pending.add(key);
  }

  // The result of `key` is current again, as it was.
  release(key) {
    if (this.#pending.delete(key)) this.#touch(key);
  }

  // Sends what changed since the last flush, but for the files a held key
  // reports on.
  flush() {
    const held = new Set();
    for (const key of this.#pending) for (const file of this.#results.get(key).keys()) held.add(file);
    for (const file of [...this.#dirty]) {
      if (held.has(file)) continue;
      this.#dirty.delete(file);
      const groups = [];
      for (const byFile of this.#results.values()) {
        const found = byFile.get(file);
        if (found) groups.push(...found);
      }
      const uri = this.#documents.uriOf(file);
      const diagnostics = groups.length ? this.#convert(file, shareRepeats(groups)) : [];
      const version = this.#client.versions ? this.#documents.version(file) : undefined;
      const json = JSON.stringify([version, diagnostics]);
      const last = this.#published.get(uri);
      if (last === json || (last === undefined && !diagnostics.length && !this.#documents.isOpen(file))) continue;
      this.#published.set(uri, json);
      this.#connection.sendDiagnostics({ uri, version, diagnostics });
    }
  }

  #touch(key) {
    const byFile = this.#results.get(key);
    if (byFile) for (const file of byFile.keys()) this.#dirty.add(file);
  }

  #convert(file, groups) {
    const lines = new Map();
    const linesOf = (section) => {
      if (!lines.has(section)) lines.set(section, engineLines(this.#documents.textOf(section)));
      return lines.get(section);
    };
    return groups.map((group) => {
      const range = group.span
        ? lineRange(linesOf(file), group.row, group.span.start, group.span.end, this.#client.encoding)
        : engineRange(linesOf(group.section), group.row, group.col, this.#client.encoding);
      const diagnostic = { range, severity: group.type + 1, source: SOURCE, message: group.message };
      if (group.related.length && this.#client.related) {
        diagnostic.relatedInformation = group.related.map((r) => ({
          location: {
            uri: this.#documents.uriOf(r.section || file),
            range: engineRange(linesOf(r.section || file), r.row, r.col, this.#client.encoding),
          },
          message: r.message,
        }));
      } else if (group.related.length) {
        diagnostic.message += group.related.map((r) => `\n${r.message}`).join('');
      }
      return diagnostic;
    });
  }
}

// Whether two lists of grouped diagnostics are the same.
function sameGroups(a = NO_GROUPS, b = NO_GROUPS) {
  if (a.length !== b.length) return false;
  return a.length === 0 || JSON.stringify(a) === JSON.stringify(b);
}

module.exports = { Publisher };
