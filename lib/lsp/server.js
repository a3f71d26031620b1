'use strict';
// The language server: wires the protocol to the units that keep the
// editor's documents, the client's settings, the disk, the projects and
// roots, and the checks, and routes each change (an edit, a file on disk,
// a setting, a workspace folder) to the roots it may change. The feature
// handlers answer from the symbols of the roots' checks.
const path = require('path');
const { FileChangeType, ResponseError, ErrorCodes } = require('vscode-languageserver/node');
const { findProject } = require('../project');
const { IncludeGraph } = require('../include-graph');
const { ClientCapabilities, serverCapabilities } = require('./capabilities');
const { Documents } = require('./documents');
const { WorkspaceFolders, inside } = require('./folders');
const { ClientSettings } = require('./client-settings');
const { Projects } = require('./projects');
const { DiskWatch, namesFile } = require('./disk-watch');
const { RootSet, isDeclarations } = require('./root-set');
const { CheckerPools } = require('./checker-pools');
const { RootChecks } = require('./root-checks');
const { Publisher } = require('./publisher');
const { SymbolStore } = require('./symbol-store');
const { Navigation } = require('./navigation');
const { Outline } = require('./outline');
const { Completion } = require('./completion');
const { Tokens } = require('./tokens');
const { Hierarchy } = require('./hierarchy');
const { Layout } = require('./layout');
const { CodeActions } = require('./code-actions');
const { FileRenames } = require('./file-renames');
const { PROJECT } = require('./workspace');
const { pathOf } = require('./uris');
const { logError, logInfo } = require('./log');
const { version } = require('../../package.json');

// How long edits must pause before a check starts.
const DEBOUNCE = 150;

class Server {
  #connection;
  #client = new ClientCapabilities();
  #folders = new WorkspaceFolders();
  #documents;
  #settings;
  #graph;
  #publisher;
  #projects;
  #disk;
  #roots;
  #pools;
  #checks;
  #initialized = false;
  #starting = null; // the start, once the client said it is initialized
  #started = false;
  #shutDown = false;
  #ready;
  #markReady;

  constructor(connection, { debounce = DEBOUNCE } = {}) {
    this.#connection = connection;
    this.#ready = new Promise((resolve) => { this.#markReady = resolve; });
    const client = this.#client;
    const documents = this.#documents = new Documents(connection, client);
    const settings = this.#settings = new ClientSettings(connection, client, this.#folders);
    const publisher = this.#publisher = new Publisher({ connection, documents, client });
    const projects = this.#projects = new Projects(publisher, settings, connection);
    // Each file's includes resolve as the checks of its project resolve them.
    const graph = this.#graph = new IncludeGraph({
      resolve: (include, from) => projects.resolver(projects.includeOptionsOf(from)).resolve(include, from),
    });
    this.#disk = new DiskWatch({ connection, client, folders: this.#folders, graph, documents, projects, settings });
    this.#roots = new RootSet({ projects, documents, graph, settings, publisher });
    this.#pools = new CheckerPools(projects, settings);
    this.#checks = new RootChecks({
      roots: this.#roots, pools: this.#pools, graph, documents, disk: this.#disk, publisher,
      ready: this.#ready, connection, debounce,
    });

    documents.on('change', (file, text) => {
      if (this.#shutDown) return;
      graph.set(file, text, 'open');
      this.#changed(file);
      // An edit inside one function's body shows its diagnostics at once.
      if (this.#started) for (const key of this.#roots.readersOf(file)) this.#checks.quick(key, file);
    });
    documents.on('close', (file) => {
      if (this.#shutDown) return;
      graph.delete(file);
      this.#refreshFromDisk(file);
      this.#changed(file);
    });
    documents.on('save', (file) => this.#changed(file));
    this.#disk.on('changes', (changes) => this.#filesChanged(changes));
    this.#answer(new SymbolStore(documents, this.#checks), graph);

    connection.onInitialize((params) => this.#initialize(params));
    connection.onInitialized(() => {
      if (this.#starting) return;
      this.#starting = this.#start().catch((error) => this.#log(error));
    });
    connection.onDidChangeConfiguration(() => this.#reconfigure().catch((error) => this.#log(error)));
    connection.onDidChangeWatchedFiles(({ changes }) => this.#filesChanged(changes
      .map(({ uri, type }) => ({ file: pathOf(uri), type })).filter(({ file }) => file)));
    // After shutdown only exit counts: nothing more is checked or published.
    connection.onShutdown(() => {
      this.#shutDown = true;
      this.dispose();
    });
    connection.onExit(() => this.dispose());
  }

  // The feature requests, answered from the symbols of `symbols`.
  #answer(symbols, graph) {
    const connection = this.#connection;
    const navigation = new Navigation(symbols);
    const hierarchy = new Hierarchy(symbols);
    const layout = new Layout(symbols, graph);
    const actions = new CodeActions(symbols);
    const renames = new FileRenames(symbols, graph);
    const outline = new Outline(symbols, (message) => logInfo(connection, message));
    const completion = new Completion(symbols, this.#checks);
    const tokens = new Tokens(symbols);
    // Before initialize and after shutdown the protocol allows no request.
    const live = (answer) => (...args) => {
      if (!this.#initialized) throw new ResponseError(ErrorCodes.ServerNotInitialized, 'the server is not initialized');
      if (this.#shutDown) throw new ResponseError(ErrorCodes.InvalidRequest, 'the server is shut down');
      return answer(...args);
    };
    // A request the client cancels gives up its check in the pool.
    const cancellable = (answer) => (params, token) => {
      const controller = new AbortController();
      token.onCancellationRequested(() => controller.abort());
      return answer(params, controller.signal).catch((error) => {
        if (error.name === 'AbortError') return null;
        throw error;
      });
    };
    // An `#include` line goes to the file the engine resolves it to.
    const definition = (params) => {
      const at = symbols.locate(params.textDocument.uri, params.position);
      return (at && layout.includeAt(at.file, at.row, at.col)) || navigation.definition(params);
    };
    connection.onDefinition(live(definition));
    connection.onImplementation(live((params) => hierarchy.implementation(params)));
    connection.languages.typeHierarchy.onPrepare(live((params) => hierarchy.prepareTypeHierarchy(params)));
    connection.languages.typeHierarchy.onSupertypes(live((params) => hierarchy.supertypes(params)));
    connection.languages.typeHierarchy.onSubtypes(live((params) => hierarchy.subtypes(params)));
    connection.languages.callHierarchy.onPrepare(live((params) => hierarchy.prepareCallHierarchy(params)));
    connection.languages.callHierarchy.onIncomingCalls(live((params) => hierarchy.incomingCalls(params)));
    connection.languages.callHierarchy.onOutgoingCalls(live((params) => hierarchy.outgoingCalls(params)));
    connection.onFoldingRanges(live((params) => layout.foldingRanges(params)));
    connection.onSelectionRanges(live((params) => layout.selectionRanges(params)));
    connection.onDocumentLinks(live((params) => layout.documentLinks(params)));
    connection.onCodeAction(live((params) => actions.codeActions(params)));
    connection.workspace.onWillRenameFiles(live((params) => renames.willRenameFiles(params)));
    connection.onDeclaration(live((params) => navigation.definition(params)));
    connection.onHover(live((params) => navigation.hover(params)));
    connection.onReferences(live((params) => navigation.references(params)));
    connection.onDocumentHighlight(live((params) => navigation.highlight(params)));
    connection.onPrepareRename(live((params) => navigation.prepareRename(params)));
    connection.onRenameRequest(live((params) => navigation.rename(params)));
    connection.onDocumentSymbol(live((params) => outline.documentSymbols(params)));
    connection.onWorkspaceSymbol(live((params) => outline.workspaceSymbols(params)));
    connection.onCompletion(live(cancellable((params, signal) => completion.complete(params, signal))));
    connection.onSignatureHelp(live(cancellable((params, signal) => completion.signatureHelp(params, signal))));
    // The whole document's tokens, whatever else the params hold.
    connection.languages.semanticTokens.on(live(({ textDocument }) => tokens.semanticTokens({ textDocument })));
    connection.languages.semanticTokens.onRange(live((params) => tokens.semanticTokens(params)));
    connection.languages.inlayHint.on(live((params) => tokens.inlayHints(params)));
  }

  #log(error) {
    logError(this.#connection, error);
  }

  get shutDown() {
    return this.#shutDown;
  }

  dispose() {
    this.#checks.close();
    this.#pools.close();
    this.#disk.close();
  }

  #initialize(params) {
    // The protocol initializes a server once.
    if (this.#initialized) throw new ResponseError(ErrorCodes.InvalidRequest, 'the server is initialized already');
    this.#initialized = true;
    this.#client.read(params.capabilities);
    this.#folders.open(params);
    this.#settings.initialize(params.initializationOptions);
    return {
      capabilities: serverCapabilities(this.#client.encoding),
      serverInfo: { name: 'tolvi-lsp', version },
    };
  }

  async #start() {
    this.#disk.start();
    this.#settings.register();
    if (this.#client.workspaceFolders) {
      this.#connection.workspace.onDidChangeWorkspaceFolders((event) => this.#foldersChanged(event)
        .catch((error) => this.#log(error)));
    }
    await this.#settings.pull();
    await this.#scan(this.#folders.paths);
    this.#started = true;
    this.#markReady();
    this.#refreshRoots();
    // The roots of what the editor shows go first into the pool's queue.
    this.#checks.checkAll();
    this.#publisher.flush();
  }

  // Reads the scripts and projects of `folders` and the projects they lie
  // in: each file's includes were resolved with its project's options, read
  // for its folder as the scan came to it.
  async #scan(folders) {
    try {
      for (const file of await this.#disk.scan(folders)) this.#projects.read(file);
    } catch (error) {
      this.#log(error);
    }
  }

  // Folders added to the workspace are scanned and their roots checked; the
  // projects of those removed go, but for those of open documents.
  async #foldersChanged(event) {
    // Changes during the first scan wait for it.
    await this.#ready;
    const { added, removed } = this.#folders.change(event);
    if (this.#shutDown) return;
    const folders = this.#folders.paths;
    this.#disk.unwatch(removed, (dir) => inside(dir, folders));
    await this.#scan(added);
    if (this.#shutDown) return;
    const kept = new Set([...this.#documents.paths()].map((file) => this.#projects.projectOf(file)));
    for (const folder of this.#folders.paths) kept.add(findProject(folder));
    // The project a folder that went lies in, found above it, goes too.
    const above = new Set(removed.map(findProject));
    for (const file of [...this.#projects.files()]) {
      if ((inside(file, removed) || above.has(file)) && !inside(file, this.#folders.paths) && !kept.has(file)) {
        this.#projects.delete(file);
      }
    }
    // The scripts the folders that went held leave the graph, but for those
    // of another folder, of a project that stays and the open documents:
    // resolving their includes would read their projects back.
    const stays = [...this.#folders.paths, ...[...this.#projects.files()].map((file) => path.dirname(file))];
    for (const file of [...this.#graph.paths()]) {
      if (inside(file, removed) && !inside(file, stays) && !this.#documents.isOpen(file)) this.#graph.delete(file);
    }
    this.#projects.forgetFolders();
    this.#retarget();
    this.#refreshRoots();
    this.#publisher.flush();
  }

  async #reconfigure() {
    await this.#ready;
    if (this.#shutDown) return;
    const confined = this.#settings.settings.confineIncludes;
    await this.#settings.pull();
    // Projects are read confined, or not, as the settings say.
    if (this.#settings.settings.confineIncludes !== confined) {
      for (const file of [...this.#projects.files()]) this.#projects.read(file);
    }
    this.#retarget();
    this.#refreshRoots();
    for (const key of this.#roots.keys()) this.#checks.recheck(key);
    this.#pruneCheckers();
    this.#publisher.flush();
  }

  // [{ file, type }]: files changed, created or deleted on disk.
  #filesChanged(changes) {
    if (this.#shutDown) return;
    // A file that comes or goes may be what an include search finds; without
    // include options an include names one path whatever is on disk.
    if (this.#projects.searches() && changes.some(({ type }) => type !== FileChangeType.Changed)) this.#retarget();
    const projects = new Set();
    const scripts = [];
    for (const { file, type } of changes) {
      if (path.basename(file) === PROJECT) {
        this.#projects.forgetFolders();
        if (type === FileChangeType.Deleted) this.#dropProject(file);
        else projects.add(file);
        continue;
      }
      if (this.#readsConfig(file)) continue;
      if (type !== FileChangeType.Changed) {
        // A script that comes or goes may match a project's root globs.
        for (const project of this.#projects.files()) {
          if (file.startsWith(path.dirname(project) + path.sep)) projects.add(project);
        }
      }
      this.#refreshFromDisk(file);
      scripts.push(file);
    }
    for (const project of projects) this.#loadProject(project);
    for (const file of scripts) this.#changed(file);
  }

  // Whether `file` is an entry of a config in use, or a declaration file
  // that one may include; if so, what uses it is read again and checked
  // again.
  #readsConfig(file) {
    const named = (config) => namesFile(config, file) ||
      (isDeclarations(file) && Boolean(config) && config.some((entry) => isDeclarations(entry.name)));
    let found = false;
    if (isDeclarations(file)) this.#pools.declarationsChanged();
    for (const projectFile of this.#projects.using(named)) {
      found = true;
      this.#loadProject(projectFile);
    }
    if (this.#settings.usesConfig(named)) {
      found = true;
      this.#settings.forgetConfig();
      for (const [key, root] of this.#roots) if (!root.project) this.#checks.recheck(key);
      this.#pruneCheckers();
    }
    return found;
  }

  // Rechecks what `file` may have changed: the roots it is part of.
  #changed(file) {
    if (!this.#started || this.#shutDown) return;
    this.#publisher.changed(file);
    this.#refreshRoots();
    for (const key of this.#roots.readersOf(file)) this.#checks.recheck(key);
    this.#publisher.flush();
  }

  // Brings the graph's entry of a file that is not open up to date.
  #refreshFromDisk(file) {
    if (this.#disk.refresh(file) && this.#started) this.#publisher.changed(file);
  }

  #loadProject(file) {
    // Reloaded for each script that comes or goes in it: the includes are
    // resolved again only when its include options changed.
    const includes = this.#projects.includesOf(file);
    this.#projects.read(file);
    if (this.#projects.includesOf(file) !== includes) this.#retarget();
    if (!this.#started) return;
    this.#refreshRoots();
    for (const [key, root] of this.#roots) {
      if (root.project === file) this.#checks.recheck(key);
    }
    this.#pruneCheckers();
    this.#publisher.flush();
  }

  #dropProject(file) {
    this.#projects.delete(file);
    this.#retarget();
    this.#refreshRoots();
    this.#publisher.flush();
  }

  // Resolves the graph's includes again (options changed, or a file came or
  // went), the include trees checked for changes.
  #retarget() {
    this.#projects.forgetResolvers();
    this.#graph.retarget();
  }

  // The roots that went are given up, those that came are checked.
  #refreshRoots() {
    const { removed, added } = this.#roots.refresh();
    for (const key of removed) this.#checks.forget(key);
    for (const key of added) this.#checks.begin(key);
    for (const [file, project] of this.#roots.refreshUnreached()) {
      logInfo(this.#connection, `not checked: ${file}: not a root of ${project}, and no root includes it`);
    }
  }

  #pruneCheckers() {
    this.#pools.prune([...this.#roots].map(([, root]) => root));
  }
}

module.exports = { Server, DEBOUNCE };
