'use strict';
// The editor's open documents, by the path of the file each shows, and the
// URI the client knows each file by. Tells of each document's text as it
// opens and changes ('change', path, text), of its closing ('close', path)
// and of its saving ('save', path).
const EventEmitter = require('events');
const { TextDocuments } = require('vscode-languageserver/node');
const { TextDocument } = require('vscode-languageserver-textdocument');
const { readOrEmpty } = require('../files');
const { UTF8, toUtf16Position } = require('../positions');
const { pathOf, fileUri } = require('./uris');
const { logInfo } = require('./log');

class Documents extends EventEmitter {
  #documents;
  #client;
  #uris = new Map(); // path -> the URI the client opened it by
  #nameBytes = new Map(); // path -> the bytes of its name where they are not UTF-8

  // `client` is the ClientCapabilities, whose encoding edits arrive in.
  constructor(connection, client) {
    super();
    this.#client = client;
    // Edits arrive in the agreed encoding; TextDocument applies UTF-16.
    this.#documents = new TextDocuments({
      // A client that opens a document without its text is told once; the
      // document is empty until an edit gives it text.
      create: (uri, languageId, version, text) => {
        if (typeof text === 'string') return TextDocument.create(uri, languageId, version, text);
        connection.console.warn(`tolvi: ${uri} was opened without text (${JSON.stringify(text)}); taken as empty`);
        return TextDocument.create(uri, languageId, version, '');
      },
      update: (document, changes, next) => changes.reduce((doc, change) => {
        if (this.#client.encoding !== UTF8 || !change.range) return TextDocument.update(doc, [change], next);
        const text = doc.getText();
        const range = {
          start: toUtf16Position(text, change.range.start, UTF8),
          end: toUtf16Position(text, change.range.end, UTF8),
        };
        return TextDocument.update(doc, [{ ...change, range }], next);
      }, document),
    });
    const told = new Set();
    this.#documents.onDidChangeContent(({ document }) => {
      const file = pathOf(document.uri);
      if (!file) {
        if (!told.has(document.uri)) logInfo(connection, `not checked: ${document.uri}: names no file on disk`);
        told.add(document.uri);
        return;
      }
      this.#uris.set(file, document.uri);
      this.emit('change', file, document.getText());
    });
    this.#documents.onDidClose(({ document }) => {
      const file = pathOf(document.uri);
      if (!file) return;
      this.#uris.delete(file);
      this.emit('close', file);
    });
    this.#documents.onDidSave(({ document }) => {
      const file = pathOf(document.uri);
      if (file) this.emit('save', file);
    });
    this.#documents.listen(connection);
  }

  get encoding() {
    return this.#client.encoding;
  }

  // The document the client opened by `uri`, or undefined.
  get(uri) {
    return this.#documents.get(uri);
  }

  isOpen(file) {
    return this.#uris.has(file);
  }

  // The paths of the open documents.
  paths() {
    return this.#uris.keys();
  }

  // The text of the open document of `file`, or undefined.
  openText(file) {
    const uri = this.#uris.get(file);
    return uri === undefined ? undefined : this.#documents.get(uri).getText();
  }

  // A file's bytes on disk, which the engine's columns count ('' when it
  // cannot be read).
  diskText(file) {
    return readOrEmpty(file);
  }

  // What positions in `file` count in: the open document's text, else the
  // file's bytes.
  textOf(file) {
    return this.openText(file) ?? this.diskText(file);
  }

  // The version of the open document of `file`, or undefined.
  version(file) {
    const uri = this.#uris.get(file);
    return uri === undefined ? undefined : this.#documents.get(uri).version;
  }

  // The URI the client knows a file by: the one it opened it by, else that
  // of the file's name on disk.
  uriOf(file) {
    return this.#uris.get(file) || fileUri(this.#nameBytes.get(file) || file);
  }

  // `bytes` name `file` on disk: its name is not UTF-8.
  nameBytes(file, bytes) {
    this.#nameBytes.set(file, bytes);
  }
}

module.exports = { Documents };
