'use strict';
// The status bar item: the server's version and the interface that the file
// in front is checked against, as the server answers for each root whose
// check reads it (tolvi/checkedWith), while an AngelScript file is in front.
const path = require('path');
const vscode = require('vscode');
const { State } = require('vscode-languageclient/node');
const { describeInterfaces } = require('./interfaces');

class Status {
  #client;
  #item;
  #subscriptions;
  #asked = 0; // the last update asked for; an older answer is dropped

  constructor(client) {
    this.#client = client;
    this.#item = vscode.window.createStatusBarItem('tolvi.status', vscode.StatusBarAlignment.Right, 100);
    this.#item.name = 'tolvi';
    this.#item.command = 'tolvi.showOutput';
    this.#subscriptions = [
      vscode.window.onDidChangeActiveTextEditor(() => this.update()),
      vscode.workspace.onDidChangeConfiguration((event) => {
        if (event.affectsConfiguration('tolvi')) this.update();
      }),
      vscode.workspace.onDidSaveTextDocument((document) => {
        if (path.basename(document.fileName) === 'tolvi.json') this.update();
      }),
    ];
  }

  async update() {
    const asked = ++this.#asked;
    const editor = vscode.window.activeTextEditor;
    if (!editor || editor.document.languageId !== 'angelscript') {
      this.#item.hide();
      return;
    }
    const state = this.#client.state;
    if (state === State.Running) {
      const info = this.#client.initializeResult && this.#client.initializeResult.serverInfo;
      const version = info && info.version ? ` ${info.version}` : '';
      let roots = null;
      try {
        roots = await this.#client.sendRequest('tolvi/checkedWith',
          { textDocument: { uri: editor.document.uri.toString() } });
      } catch {
        // a server that cannot say shows its version alone
      }
      if (asked !== this.#asked) return;
      const { text, tooltip } = roots ? describeInterfaces(roots) : { text: 'interface unknown', tooltip: '' };
      this.#item.text = `$(check) tolvi${version} · ${text}`;
      this.#item.tooltip = `tolvi-lsp${version}.\n${tooltip}\nClick for the server's log.`;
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
