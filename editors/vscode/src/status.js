'use strict';
// The status bar item: the server's version and the interface that the file
// in front is checked against (its project's, else the `tolvi.config`
// setting's), while an AngelScript file is in front.
const fs = require('fs');
const path = require('path');
const vscode = require('vscode');
const { State } = require('vscode-languageclient/node');
const { findProject } = require('../../../lib/project');

// What a `config` value names, for people: `standard`, a file's name, or
// several of them.
function interfaceName(spec) {
  const specs = (Array.isArray(spec) ? spec : [spec]).filter((s) => s !== undefined && s !== null && s !== '');
  if (specs.length === 0) return 'bare engine';
  return specs.map((s) => (s === 'standard' ? s : path.basename(String(s)))).join(', ');
}

// { name, source } of the interface for `file`. Only the project file's own
// `config` is read here: the server reports a project that is not valid.
function interfaceOf(file) {
  const project = file && findProject(path.dirname(file));
  if (project) {
    try {
      const { config } = JSON.parse(fs.readFileSync(project, 'utf8'));
      if (config !== undefined) return { spec: config, source: project };
    } catch {
      // the server shows why on the project file
    }
  }
  const uri = file ? vscode.Uri.file(file) : undefined;
  return { spec: vscode.workspace.getConfiguration('tolvi', uri).get('config'), source: 'the setting tolvi.config' };
}

class Status {
  #client;
  #item;
  #subscriptions;

  constructor(client) {
    this.#client = client;
    this.#item = vscode.window.createStatusBarItem('tolvi.status', vscode.StatusBarAlignment.Right, 100);
    this.#item.name = 'tolvi';
    this.#item.command = 'tolvi.showOutput';
    this.#subscriptions = [
      vscode.window.onDidChangeActiveTextEditor(() => this.update()),
      vscode.workspace.onDidChangeConfiguration((event) => {
        if (event.affectsConfiguration('tolvi.config')) this.update();
      }),
      vscode.workspace.onDidSaveTextDocument((document) => {
        if (path.basename(document.fileName) === 'tolvi.json') this.update();
      }),
    ];
  }

  update() {
    const editor = vscode.window.activeTextEditor;
    if (!editor || editor.document.languageId !== 'angelscript') {
      this.#item.hide();
      return;
    }
    const state = this.#client.state;
    const info = this.#client.initializeResult && this.#client.initializeResult.serverInfo;
    const version = info && info.version ? ` ${info.version}` : '';
    const file = editor.document.uri.scheme === 'file' ? editor.document.uri.fsPath : undefined;
    const { spec, source } = interfaceOf(file);
    if (state === State.Running) {
      this.#item.text = `$(check) tolvi${version} · ${interfaceName(spec)}`;
      this.#item.tooltip = `tolvi-lsp${version}, checking against ${interfaceName(spec)} (from ${source}). ` +
        'Click for the server\'s log.';
      this.#item.backgroundColor = undefined;
    } else if (state === State.Starting) {
      this.#item.text = '$(sync~spin) tolvi';
      this.#item.tooltip = 'tolvi-lsp is starting';
      this.#item.backgroundColor = undefined;
    } else {
      this.#item.text = '$(error) tolvi';
      this.#item.tooltip = 'tolvi-lsp is not running. Click for its log; run "tolvi: Restart server" to start it.';
      this.#item.backgroundColor = new vscode.ThemeColor('statusBarItem.errorBackground');
    }
    this.#item.show();
  }

  dispose() {
    for (const subscription of this.#subscriptions) subscription.dispose();
    this.#item.dispose();
  }
}

module.exports = { Status };
