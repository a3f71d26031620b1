'use strict';
// What the client can do, read once from its initialize request, and what
// the server offers it in answer.
const { TextDocumentSyncKind, CodeActionKind } = require('vscode-languageserver/node');
const { chooseEncoding } = require('../positions');
const { LEGEND } = require('./tokens');

// Until the client says otherwise it can do what every client can.
class ClientCapabilities {
  encoding = 'utf-16'; // of the positions in either direction
  versions = false; // published diagnostics name the document's version
  related = false; // diagnostics carry related information
  pullsSettings = false; // answers workspace/configuration
  pushesSettings = false; // tells of changed settings once registered for them
  watchesFiles = false; // watches files for the server once registered
  workspaceFolders = false; // tells when workspace folders come and go

  read(capabilities) {
    this.encoding = chooseEncoding(capabilities);
    const publish = capabilities.textDocument && capabilities.textDocument.publishDiagnostics;
    this.versions = Boolean(publish && publish.versionSupport);
    this.related = Boolean(publish && publish.relatedInformation);
    const workspace = capabilities.workspace || {};
    this.pullsSettings = Boolean(workspace.configuration);
    this.watchesFiles = Boolean(workspace.didChangeWatchedFiles && workspace.didChangeWatchedFiles.dynamicRegistration);
    this.pushesSettings = Boolean(workspace.didChangeConfiguration &&
      workspace.didChangeConfiguration.dynamicRegistration);
    this.workspaceFolders = Boolean(workspace.workspaceFolders);
  }
}

function serverCapabilities(encoding) {
  return {
    positionEncoding: encoding,
    textDocumentSync: {
      openClose: true,
      change: TextDocumentSyncKind.Incremental,
      save: { includeText: false },
    },
    definitionProvider: true,
    implementationProvider: true,
    typeHierarchyProvider: true,
    callHierarchyProvider: true,
    foldingRangeProvider: true,
    selectionRangeProvider: true,
    documentLinkProvider: { resolveProvider: false },
    codeActionProvider: { codeActionKinds: [CodeActionKind.QuickFix] },
    declarationProvider: true,
    hoverProvider: true,
    referencesProvider: true,
    documentHighlightProvider: true,
    renameProvider: { prepareProvider: true },
    documentSymbolProvider: true,
    workspaceSymbolProvider: true,
    completionProvider: { triggerCharacters: ['.', ':'] },
    signatureHelpProvider: { triggerCharacters: ['(', ','] },
    semanticTokensProvider: { legend: LEGEND, full: true, range: true },
    inlayHintProvider: true,
    workspace: {
      workspaceFolders: { supported: true, changeNotifications: true },
      // A script or a folder renamed or moved: the includes that name it follow.
      fileOperations: { willRename: { filters: [{ pattern: { glob: '**/*.as', matches: 'file' } },
        { pattern: { glob: '**/*', matches: 'folder' } }] } },
    },
  };
}

module.exports = { ClientCapabilities, serverCapabilities };
