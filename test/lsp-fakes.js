'use strict';
// Stand-ins for the language server's connection and documents, for the
// tests of its units on their own.
const { pathToFileURL } = require('url');

// What the units ask of the editor's documents (Documents): `open` maps a
// path to { text, version }, `disk` a path to its text on disk.
class FakeDocuments {
  encoding = 'utf-16';
  open = new Map();
  disk = new Map();

  uriOf(file) {
    return pathToFileURL(file).href;
  }

  get(uri) {
    for (const [file, { text, version }] of this.open) {
      if (this.uriOf(file) === uri) return { version, lineCount: text.split(/\r\n|\r|\n/).length, getText: () => text };
    }
    return undefined;
  }

  isOpen(file) {
    return this.open.has(file);
  }

  paths() {
    return this.open.keys();
  }

  openText(file) {
    return this.open.get(file)?.text;
  }

  diskText(file) {
    return Buffer.from(this.disk.get(file) ?? '');
  }

  textOf(file) {
    return this.openText(file) ?? this.diskText(file);
  }

  version(file) {
    return this.open.get(file)?.version;
  }
}

// A connection that records the diagnostics sent, by URI, in order.
class FakeConnection {
  sent = [];
  logged = []; // what went to the client's log, as [level, message]
  console = Object.fromEntries(['error', 'warn', 'info', 'log'].map((level) =>
    [level, (message) => this.logged.push([level, message])]));

  sendDiagnostics(params) {
    this.sent.push(params);
  }

  // The last diagnostics sent for `file`, or undefined.
  last(file) {
    const uri = pathToFileURL(file).href;
    return this.sent.filter((params) => params.uri === uri).at(-1);
  }
}

module.exports = { FakeDocuments, FakeConnection };
