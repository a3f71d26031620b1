'use strict';
// A language client over pipes to a tolvi-lsp process, for the tests.
const path = require('path');
const { spawn } = require('child_process');
const { pathToFileURL } = require('url');
const {
  createProtocolConnection, StreamMessageReader, StreamMessageWriter,
  InitializeRequest, InitializedNotification, PublishDiagnosticsNotification,
  DidOpenTextDocumentNotification, DidChangeTextDocumentNotification,
  DidCloseTextDocumentNotification, ConfigurationRequest, LogMessageNotification,
  ShowMessageNotification, ShutdownRequest, ExitNotification, RegistrationRequest,
} = require('vscode-languageserver-protocol/node');

const SERVER = path.join(__dirname, '..', 'bin', 'tolvi-lsp');
const uri = (file) => pathToFileURL(file).href;
// A file's URI: `file` is a path, or a URL as some client spells it.
const uriOf = (file) => (file instanceof URL ? file.href : uri(file));

class Client {
  // `node`: the Node.js binary that runs the server; `server` its script,
  // tolvi-lsp of this tree by default.
  // `cwd`: the folder the server starts in.
  constructor({ settings = null, node = process.execPath, server = SERVER, cwd } = {}) {
    this.process = spawn(node, [server, '--stdio'], { stdio: ['pipe', 'pipe', 'inherit'], cwd });
    this.exited = new Promise((resolve) => this.process.on('exit', (code) => resolve(code)));
    this.connection = createProtocolConnection(
      new StreamMessageReader(this.process.stdout), new StreamMessageWriter(this.process.stdin));
    this.diagnostics = new Map(); // uri -> latest diagnostics
    this.history = []; // every publication, in order
    this.waiters = new Set();
    this.connection.onNotification(PublishDiagnosticsNotification.type, (params) => {
      this.diagnostics.set(params.uri, params.diagnostics);
      this.history.push(params);
      for (const waiter of this.waiters) waiter();
    });
    // What the server logs or shows, kept for the tests to read.
    this.log = [];
    this.connection.onNotification(LogMessageNotification.type, ({ message }) => this.log.push(message));
    this.connection.onNotification(ShowMessageNotification.type, ({ message }) => this.log.push(message));
    // `settings` is read at each request, so a test may change it.
    this.connection.onRequest(ConfigurationRequest.type, ({ items }) => items.map(() => settings));
    // What the server registered with the client.
    this.registrations = [];
    this.connection.onRequest(RegistrationRequest.type, ({ registrations }) => {
      this.registrations.push(...registrations);
      return null;
    });
    this.connection.listen();
    this.versions = new Map();
  }

  // `versions`: the client takes the document version with diagnostics;
  // `watch`: it watches files for the server.
  async initialize({
    folder, encodings, initializationOptions, related = true, versions = false, watch = false,
  } = {}) {
    const result = await this.connection.sendRequest(InitializeRequest.type, {
      processId: process.pid,
      rootUri: folder ? uri(folder) : null,
      workspaceFolders: folder ? [{ uri: uri(folder), name: 'test' }] : null,
      initializationOptions,
      capabilities: {
        general: encodings ? { positionEncodings: encodings } : undefined,
        workspace: { configuration: true, workspaceFolders: true, didChangeWatchedFiles: { dynamicRegistration: watch } },
        textDocument: { publishDiagnostics: { relatedInformation: related, versionSupport: versions } },
      },
    });
    await this.connection.sendNotification(InitializedNotification.type, {});
    return result;
  }

  open(file, text) {
    this.versions.set(file, 1);
    return this.connection.sendNotification(DidOpenTextDocumentNotification.type, {
      textDocument: { uri: uriOf(file), languageId: 'angelscript', version: 1, text },
    });
  }

  // `changes`: [{ range, text }] or [{ text }] for the whole text.
  change(file, changes) {
    const version = this.versions.get(file) + 1;
    this.versions.set(file, version);
    return this.connection.sendNotification(DidChangeTextDocumentNotification.type, {
      textDocument: { uri: uriOf(file), version }, contentChanges: changes,
    });
  }

  close(file) {
    return this.connection.sendNotification(DidCloseTextDocumentNotification.type, {
      textDocument: { uri: uriOf(file) },
    });
  }

  // Resolves with the diagnostics of `file` once `test(diagnostics)` holds.
  // `file`: a path, or a URL for a name that is not UTF-8.
  waitFor(file, test, what = 'diagnostics') {
    const key = uriOf(file);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiters.delete(check);
        reject(new Error(`timed out waiting for ${what} of ${file}; last: ` +
          JSON.stringify(this.diagnostics.get(key))));
      }, 20000);
      const check = () => {
        const diagnostics = this.diagnostics.get(key);
        if (diagnostics && test(diagnostics)) {
          clearTimeout(timer);
          this.waiters.delete(check);
          resolve(diagnostics);
        }
      };
      this.waiters.add(check);
      check();
    });
  }

  async shutdown() {
    await this.connection.sendRequest(ShutdownRequest.type);
    await this.connection.sendNotification(ExitNotification.type);
    const code = await this.exited;
    this.connection.dispose();
    return code;
  }

  kill() {
    this.process.kill('SIGKILL');
    this.connection.dispose();
  }
}

const messages = (diagnostics) => diagnostics.map((d) => d.message);

module.exports = { Client, uri, messages };
