'use strict';
// The extension: starts the tolvi-lsp bundled with it (and its native
// module) for AngelScript files, and shows in the status bar which server
// checks the file in front and against which interface.
const vscode = require('vscode');
const { LanguageClient, TransportKind, State } = require('vscode-languageclient/node');
const { clientSettings } = require('./settings');
const { Status } = require('./status');

let client;

async function activate(context) {
  // A log channel: the client writes its own lines and the server's into it.
  const output = vscode.window.createOutputChannel('tolvi', { log: true });
  const server = {
    module: context.asAbsolutePath('server/lib/tolvi-lsp.js'),
    transport: TransportKind.stdio,
  };
  client = new LanguageClient('tolvi', 'tolvi', { run: server, debug: server }, {
    documentSelector: [{ scheme: 'file', language: 'angelscript' }],
    outputChannel: output,
    traceOutputChannel: output,
    middleware: {
      workspace: {
        // The server reads the `tolvi` section; the settings' empty
        // defaults mean "not set" to it.
        configuration: async (params, token, next) => {
          const result = await next(params, token);
          return Array.isArray(result) ? result.map(clientSettings) : result;
        },
      },
    },
  });

  const status = new Status(client);
  context.subscriptions.push(
    output,
    status,
    client.onDidChangeState(() => status.update()),
    vscode.commands.registerCommand('tolvi.restartServer', () => restart(output)),
    vscode.commands.registerCommand('tolvi.showOutput', () => output.show(true)),
  );
  output.info(`Starting ${server.module}`);
  try {
    await client.start();
  } catch (error) {
    output.error(`The server did not start: ${error.message}`);
  }
  status.update();
}

async function restart(output) {
  output.info('Restarting the server');
  try {
    if (client.state === State.Running) await client.restart();
    else await client.start();
  } catch (error) {
    output.error(`The server did not start: ${error.message}`);
    vscode.window.showErrorMessage(`tolvi: the server did not start: ${error.message}`);
  }
}

function deactivate() {
  return client && client.state === State.Running ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
