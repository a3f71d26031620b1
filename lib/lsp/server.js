'use strict';
// The language server: keeps the editor's documents and the include graph,
// decides the roots to check, checks them through a pool of checker
// processes (never in this process), publishes their diagnostics and keeps
// what the compiler resolved, which the navigation units answer from.
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { fileURLToPath, pathToFileURL } = require('url');
const {
  TextDocuments, TextDocumentSyncKind, DidChangeWatchedFilesNotification,
  DidChangeConfigurationNotification, FileChangeType, ShowMessageNotification, MessageType,
  ResponseError, ErrorCodes,
} = require('vscode-languageserver/node');
const { TextDocument } = require('vscode-languageserver-textdocument');
const { Checker, ConfigError } = require('../checker');
const { readOrEmpty, FileError } = require('../files');
const { IncludeResolver } = require('../index');
const {
  findProject, loadProject, readConfigs, includeOptions, boundJobs, ProjectError,
} = require('../project');
const { IncludeGraph } = require('./include-graph');
const { Publisher } = require('./publisher');
const { Scheduler } = require('./scheduler');
const { rootResult } = require('./root-result');
const { SymbolIndex } = require('./symbol-index');
const { SymbolStore } = require('./symbol-store');
const { Navigation } = require('./navigation');
const { Outline } = require('./outline');
const { Completion } = require('./completion');
const { Tokens, LEGEND } = require('./tokens');
const { rootSections } = require('./sections');
const { readSettings } = require('./settings');
const { scanWorkspace, SCAN_BOUNDS, readStamped, skipsFolder, MISSING, PROJECT, SCRIPT } = require('./workspace');
const { FolderWatcher, MAX_FOLDERS } = require('./watcher');
const { UTF8, chooseEncoding, toUtf16Position } = require('../positions');
const { version } = require('../../package.json');

// How long edits must pause before a check starts.
const DEBOUNCE = 150;
// Checker processes by default: each holds an engine (about 50 MiB) and an
// editor seldom has more roots at stake at once.
const DEFAULT_JOBS = boundJobs(4);
// What the engine says of a module with no declarations: a script just
// created, with nothing typed yet, is not an error in the editor.
const NOTHING_BUILT = 'Nothing was built in the module';

const hash = (text) => crypto.createHash('sha1').update(text).digest('base64');
const failure = (section, message, row = 0, col = 0) => [{ section, row, col, type: 0, message, related: [] }];
// Whether `config` (a list of entries, or none) holds the file `file`.
const namesFile = (config, file) => Boolean(config) && config.some((entry) => entry.name === file);
// Declaration files describe the host; they are never checked as scripts.
const isDeclarations = (file) => /\.d\.as$/i.test(file);
// One key for the texts and names of a config, computed once per list.
const configKeys = new WeakMap();
function configKey(config) {
  if (!config) return '';
  if (!configKeys.has(config)) configKeys.set(config, hash(JSON.stringify(config)));
  return configKeys.get(config);
}

// A document not yet saved (untitled:) is checked under a name in a folder
// that is not on disk: it has no folder of its own, so its includes find
// what an absolute path or the include paths reach, and nothing beside it.
// Other schemes (git:, vfs) show other versions of files on disk, which
// would show their diagnostics twice; they are not checked.
const UNSAVED = path.join(path.sep, ':unsaved:');

// The path of a file: URI, or the name of an unsaved document; null for
// other schemes and for what names no file (a NUL would cut the name short
// where the engine reads it).
function pathOf(uri) {
  try {
    const file = uri.startsWith('file:') ? fileURLToPath(uri)
      : uri.startsWith('untitled:') ? path.join(UNSAVED, encodeURIComponent(uri)) : null;
    return file && !file.includes('\0') ? file : null;
  } catch {
    return null;
  }
}

// The URI of a path (an unsaved document's own URI), or the file: URI of a
// name's bytes (a Buffer) where they are not UTF-8: each byte a character
// of its own, whose UTF-8 escape is put back as the byte's, as an editor
// opening those bytes names them.
function fileUri(file) {
  if (typeof file === 'string') {
    return path.dirname(file) === UNSAVED ? decodeURIComponent(path.basename(file)) : pathToFileURL(file).href;
  }
  return pathToFileURL(file.toString('latin1')).href.replace(/%C([23])%([89AB][0-9A-F])/g,
    (escape, lead, low) => `%${(parseInt(low, 16) + (lead === '3' ? 0x40 : 0)).toString(16).toUpperCase()}`);
}

class Server {
  #connection;
  #documents;
  #encoding = 'utf-16';
  // Each file's includes resolve as the checks of its project resolve them.
  #graph = new IncludeGraph({
    resolve: (include, from) => this.#resolver(this.#includeOptionsOf(from)).resolve(include, from),
  });
  #resolvers = new Map(); // include options (JSON) -> IncludeResolver
  #checksOf = new WeakMap(); // loaded project -> Map root -> its settings
  #folders = [];
  #workspaceFolders = false; // the client tells when workspace folders come and go
  #initSettings = {};
  #clientSettings = {};
  #clientIncludes = {}; // the client's include options, folders made absolute
  #canPullSettings = false;
  #pushSettings = false;
  #clientWatches = false; // the client watches files for the server
  #watcher = null; // the server's own watcher, for clients that do not
  #saidUnwatched = false;
  #versions = false;
  #configs = new Map(); // client's config spec (JSON) -> its entries
  // Counts the changes of declaration files, which configs may include: a
  // checker's engine holds what they said when it was configured.
  #configGeneration = 0;
  #projects = new Map(); // project file -> { project, roots, generation } or { error }
  #generation = 0;
  #projectOfDir = new Map(); // folder -> nearest project file or null
  #roots = new Map(); // key -> { path, file, project, fingerprint }
  #rootBytes = new Map(); // path -> the bytes of a root's name that is not UTF-8
  #unreached = new Set(); // open documents of a project that no root of it includes
  #ownRootsFound = null; // { generation, roots }: the roots with include options of their own
  #checkers = new Map(); // settings key -> Checker
  #notes = new WeakMap(); // Checker -> promise of its configMessages()
  #openUris = new Map(); // path -> the URI the client opened it by
  #scheduler;
  #publisher;
  #symbols;
  #initialized = false;
  #starting = null; // the start, once the client said it is initialized
  #started = false;
  #shutDown = false;
  #ready;
  #markReady;

  constructor(connection, { debounce = DEBOUNCE } = {}) {
    this.#connection = connection;
    this.#ready = new Promise((resolve) => { this.#markReady = resolve; });
    this.#scheduler = new Scheduler({
      delay: debounce,
      run: (key, signal) => this.#check(key, signal),
      onError: (error, key) => {
        this.#log(error);
        // What the root showed before stays, rather than holding its files back.
        this.#publisher.release(key);
        this.#publisher.flush();
      },
    });
    // Edits arrive in the agreed encoding; TextDocument applies UTF-16.
    this.#documents = new TextDocuments({
      // A client that opens a document without its text is told once; the
      // document is empty until an edit gives it text.
      create: (uri, languageId, docVersion, text) => {
        if (typeof text === 'string') return TextDocument.create(uri, languageId, docVersion, text);
        this.#connection.console.warn(`tolvi: ${uri} was opened without text (${JSON.stringify(text)}); taken as empty`);
        return TextDocument.create(uri, languageId, docVersion, '');
      },
      update: (document, changes, next) => changes.reduce((doc, change) => {
        if (this.#encoding !== UTF8 || !change.range) return TextDocument.update(doc, [change], next);
        const text = doc.getText();
        const range = {
          start: toUtf16Position(text, change.range.start, UTF8),
          end: toUtf16Position(text, change.range.end, UTF8),
        };
        return TextDocument.update(doc, [{ ...change, range }], next);
      }, document),
    });
    this.#documents.onDidChangeContent(({ document }) => this.#opened(document));
    this.#documents.onDidClose(({ document }) => this.#closed(document));
    this.#documents.onDidSave(({ document }) => this.#changed(pathOf(document.uri)));
    this.#documents.listen(connection);
    this.#symbols = new SymbolStore({
      documents: this.#documents,
      openText: (file) => this.#openText(file),
      diskText: (file) => this.#diskText(file),
      uriOf: (file) => this.#uriOf(file),
      pathOf,
      pending: () => this.#scheduler.busy(),
      want: (file) => this.#wantSymbols(file),
      encoding: this.#encoding,
    });
    const navigation = new Navigation(this.#symbols);
    const outline = new Outline(this.#symbols);
    // Before initialize and after shutdown the protocol allows no request.
    const live = (answer) => (...args) => {
      if (!this.#initialized) throw new ResponseError(ErrorCodes.ServerNotInitialized, 'the server is not initialized');
      if (this.#shutDown) throw new ResponseError(ErrorCodes.InvalidRequest, 'the server is shut down');
      return answer(...args);
    };
    connection.onDefinition(live((params) => navigation.definition(params)));
    connection.onDeclaration(live((params) => navigation.definition(params)));
    connection.onHover(live((params) => navigation.hover(params)));
    connection.onReferences(live((params) => navigation.references(params)));
    connection.onDocumentHighlight(live((params) => navigation.highlight(params)));
    connection.onPrepareRename(live((params) => navigation.prepareRename(params)));
    connection.onRenameRequest(live((params) => navigation.rename(params)));
    connection.onDocumentSymbol(live((params) => outline.documentSymbols(params)));
    connection.onWorkspaceSymbol(live((params) => outline.workspaceSymbols(params)));
    const completion = new Completion(this.#symbols, (file, text, signal) => this.#checkCopy(file, text, signal));
    // A request the client cancels gives up its check in the pool.
    const cancellable = (answer) => (params, token) => {
      const controller = new AbortController();
      token.onCancellationRequested(() => controller.abort());
      return answer(params, controller.signal).catch((error) => {
        if (error.name === 'AbortError') return null;
        throw error;
      });
    };
    connection.onCompletion(live(cancellable((params, signal) => completion.complete(params, signal))));
    connection.onSignatureHelp(live(cancellable((params, signal) => completion.signatureHelp(params, signal))));
    const tokens = new Tokens(this.#symbols);
    connection.languages.semanticTokens.on(live((params) => tokens.semanticTokens(params)));
    connection.languages.semanticTokens.onRange(live((params) => tokens.semanticTokens(params)));
    connection.languages.inlayHint.on(live((params) => tokens.inlayHints(params)));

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

  #log(error) {
    this.#connection.console.error(`tolvi: ${error.stack || error}`);
  }

  get shutDown() {
    return this.#shutDown;
  }

  dispose() {
    this.#scheduler.dispose();
    for (const checker of this.#checkers.values()) checker.close();
    this.#checkers.clear();
    if (this.#watcher) this.#watcher.close();
  }

  #initialize({ capabilities, workspaceFolders, rootUri, initializationOptions }) {
    // The protocol initializes a server once.
    if (this.#initialized) throw new ResponseError(ErrorCodes.InvalidRequest, 'the server is initialized already');
    this.#initialized = true;
    this.#encoding = chooseEncoding(capabilities);
    this.#symbols.encoding = this.#encoding;
    const publish = capabilities.textDocument && capabilities.textDocument.publishDiagnostics;
    this.#versions = Boolean(publish && publish.versionSupport);
    this.#publisher = new Publisher({
      send: (uri, diagnostics, version) => this.#connection.sendDiagnostics({ uri, version, diagnostics }),
      uriOf: (file) => this.#uriOf(file),
      textOf: (file) => this.#openText(file) ?? this.#diskText(file),
      isOpen: (file) => this.#openUris.has(file),
      versionOf: (file) => (this.#versions && this.#openUris.has(file)
        ? this.#documents.get(this.#openUris.get(file)).version : undefined),
      encoding: this.#encoding,
      related: Boolean(publish && publish.relatedInformation),
    });
    const workspace = capabilities.workspace || {};
    this.#canPullSettings = Boolean(workspace.configuration);
    this.#clientWatches = Boolean(workspace.didChangeWatchedFiles &&
      workspace.didChangeWatchedFiles.dynamicRegistration);
    this.#pushSettings = Boolean(workspace.didChangeConfiguration &&
      workspace.didChangeConfiguration.dynamicRegistration);
    const folders = workspaceFolders ? workspaceFolders.map((f) => f.uri) : rootUri ? [rootUri] : [];
    this.#folders = folders.map(pathOf).filter(Boolean);
    this.#workspaceFolders = Boolean(capabilities.workspace && capabilities.workspace.workspaceFolders);
    const { settings, errors } = readSettings(initializationOptions, 'initializationOptions');
    this.#initSettings = settings;
    this.#clientSettings = settings;
    this.#reportSettingErrors(errors);
    return {
      capabilities: {
        positionEncoding: this.#encoding,
        textDocumentSync: {
          openClose: true,
          change: TextDocumentSyncKind.Incremental,
          save: { includeText: false },
        },
        definitionProvider: true,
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
        workspace: { workspaceFolders: { supported: true, changeNotifications: true } },
      },
      serverInfo: { name: 'tolvi-lsp', version },
    };
  }

  async #start() {
    const client = this.#connection.client;
    if (this.#clientWatches) {
      client.register(DidChangeWatchedFilesNotification.type, {
        watchers: [{ globPattern: '**/*.as' }, { globPattern: `**/${PROJECT}` }],
      }).catch((error) => {
        this.#clientWatches = false;
        this.#log(error);
      });
    } else {
      this.#watcher = new FolderWatcher({ onChange: (paths) => this.#diskChanged(paths) });
    }
    if (this.#pushSettings) {
      client.register(DidChangeConfigurationNotification.type, { section: 'tolvi' })
        .catch((error) => this.#log(error));
    }
    if (this.#workspaceFolders) {
      this.#connection.workspace.onDidChangeWorkspaceFolders((event) => this.#foldersChanged(event)
        .catch((error) => this.#log(error)));
    }
    await this.#pullSettings();
    await this.#scan(this.#folders);
    this.#started = true;
    this.#markReady();
    this.#refreshRoots();
    // The roots of what the editor shows go first into the pool's queue.
    const shown = [...this.#openUris.keys()].map((file) => [file, this.#graph.ancestors(file)]);
    const keys = [...this.#roots.keys()];
    const first = new Set(keys.filter((key) =>
      shown.some(([file, ancestors]) => this.#reads(this.#roots.get(key), file, ancestors))));
    for (const key of [...first, ...keys.filter((key) => !first.has(key))]) this.#scheduler.schedule(key);
    this.#publisher.flush();
  }

  // Reads the scripts and projects of `folders` and the projects they lie in.
  async #scan(folders) {
    try {
      const found = [];
      const whole = await scanWorkspace(folders, {
        onFolder: (folder) => this.#watch(folder),
        onScript: (file, text, stamp) => {
          if (!this.#openUris.has(file)) this.#graph.set(file, text, stamp);
        },
        onProject: (file) => found.push(file),
      });
      if (!whole) this.#saidPartScan(folders);
      for (const folder of folders) {
        const nearest = findProject(folder);
        if (nearest) found.push(nearest);
      }
      // Each file's includes were resolved with its project's options, read
      // for its folder as the scan came to it.
      for (const file of new Set(found)) this.#readProject(file);
    } catch (error) {
      this.#log(error);
    }
  }

  // Folders added to the workspace are scanned and their roots checked; the
  // projects of those removed go, but for those of open documents.
  async #foldersChanged({ added, removed }) {
    // Changes during the first scan wait for it.
    await this.#ready;
    const gone = removed.map(({ uri }) => pathOf(uri)).filter(Boolean);
    const inside = (file, folders) => folders.some((folder) => !path.relative(folder, file).startsWith('..'));
    this.#folders = this.#folders.filter((folder) => !gone.includes(folder));
    const fresh = added.map(({ uri }) => pathOf(uri)).filter((folder) => folder && !this.#folders.includes(folder));
    this.#folders.push(...fresh);
    if (this.#shutDown) return;
    // What the folders that went showed on disk is no longer followed, but
    // for folders of the workspace nested in them or holding them.
    if (this.#watcher) {
      for (const folder of gone) this.#watcher.unwatch(folder, (dir) => inside(dir, this.#folders));
    }
    await this.#scan(fresh);
    if (this.#shutDown) return;
    const kept = new Set([...this.#openUris.keys()].map((file) => this.#projectOf(file)));
    for (const folder of this.#folders) kept.add(findProject(folder));
    // The project a folder that went lies in, found above it, goes too.
    const above = new Set(gone.map(findProject));
    for (const file of [...this.#projects.keys()]) {
      if ((inside(file, gone) || above.has(file)) && !inside(file, this.#folders) && !kept.has(file)) {
        this.#projects.delete(file);
        this.#publisher.delete(`project\n${file}`);
      }
    }
    this.#projectOfDir.clear();
    this.#retarget();
    this.#refreshRoots();
    this.#publisher.flush();
  }

  #watch(folder) {
    if (!this.#watcher || this.#watcher.watch(folder) || this.#saidUnwatched) return;
    this.#saidUnwatched = true;
    this.#connection.console.info(`tolvi: not watching ${folder} and some other folders (at most ` +
      `${MAX_FOLDERS} are watched); their files are looked at on disk before each check`);
  }

  async #pullSettings() {
    let settings = this.#initSettings;
    if (this.#canPullSettings) {
      try {
        const [section] = await this.#connection.workspace.getConfiguration([{ section: 'tolvi' }]);
        const pulled = readSettings(section, 'workspace/configuration');
        this.#reportSettingErrors(pulled.errors);
        settings = { ...settings, ...pulled.settings };
      } catch (error) {
        this.#connection.console.error(`tolvi: workspace/configuration failed: ${error.message}`);
      }
    }
    this.#clientSettings = settings;
    this.#configs.clear();
    try {
      this.#clientIncludes = includeOptions(settings, this.#folders[0] || process.cwd());
    } catch (error) {
      if (!(error instanceof ProjectError)) throw error;
      this.#reportSettingErrors([`includePaths: ${error.message}`]);
      this.#clientIncludes = {};
    }
  }

  // A notification: the request that window.showErrorMessage sends fails
  // with clients that do not answer it.
  #reportSettingErrors(errors) {
    if (errors.length) {
      this.#connection.sendNotification(ShowMessageNotification.type,
        { type: MessageType.Error, message: `tolvi: ${errors.join('; ')}` });
    }
  }

  async #reconfigure() {
    await this.#ready;
    if (this.#shutDown) return;
    await this.#pullSettings();
    this.#retarget();
    this.#refreshRoots();
    for (const key of this.#roots.keys()) this.#recheck(key);
    this.#pruneCheckers();
    this.#publisher.flush();
  }

  #opened(document) {
    const file = pathOf(document.uri);
    if (!file || this.#shutDown) return;
    this.#openUris.set(file, document.uri);
    this.#graph.set(file, document.getText(), 'open');
    this.#changed(file);
  }

  #closed(document) {
    const file = pathOf(document.uri);
    if (!file || this.#shutDown) return;
    this.#openUris.delete(file);
    this.#graph.delete(file);
    this.#refreshFromDisk(file);
    this.#changed(file);
  }

  // What the server's own watcher saw change, come or go.
  #diskChanged(paths) {
    if (this.#shutDown) return;
    const changes = [];
    const known = (file) => this.#projects.has(file) || (this.#graph.has(file) && this.#graph.stamp(file) !== MISSING);
    for (const file of paths) {
      let stats = null;
      try {
        stats = fs.statSync(file);
      } catch {
        // gone
      }
      if (stats && stats.isDirectory()) {
        if (!skipsFolder(path.basename(file))) this.#scanFolder(file);
      } else if (stats) {
        if (this.#concerns(file)) {
          changes.push({ file, type: known(file) ? FileChangeType.Changed : FileChangeType.Created });
        }
      } else if (this.#watcher.unwatch(file)) {
        // A folder went, and with it what the server knew below it.
        const below = file + path.sep;
        for (const gone of [...this.#graph.paths(), ...this.#projects.keys()]) {
          if (gone.startsWith(below) && known(gone)) changes.push({ file: gone, type: FileChangeType.Deleted });
        }
      } else if (known(file)) {
        changes.push({ file, type: FileChangeType.Deleted });
      }
    }
    this.#filesChanged(changes);
  }

  // Whether a file on disk matters: a script, a project file, a file that
  // some script includes, or an entry of a config in use.
  #concerns(file) {
    return SCRIPT.test(file) || path.basename(file) === PROJECT || this.#graph.has(file) ||
      this.#graph.includers(file).size > 0 || [...this.#configs.values()].some((c) => namesFile(c, file)) ||
      [...this.#projects.values()].some(({ project }) => project &&
        (namesFile(project.config, file) || project.checks.some((check) => namesFile(check.config, file))));
  }

  // A folder that came (a checkout, a build step): watched, and what it
  // holds read as new.
  #scanFolder(folder) {
    const changes = [];
    const type = (file) => (this.#graph.has(file) || this.#projects.has(file)
      ? FileChangeType.Changed : FileChangeType.Created);
    scanWorkspace([folder], {
      onFolder: (dir) => this.#watch(dir),
      onScript: (file, text, stamp) => {
        changes.push({ file, type: type(file) });
        if (!this.#openUris.has(file)) this.#graph.set(file, text, stamp);
      },
      onProject: (file) => changes.push({ file, type: type(file) }),
    }).then((whole) => {
      if (!whole) this.#saidPartScan([folder]);
      this.#filesChanged(changes);
    }, (error) => this.#log(error));
  }

  // Shown in the window too: a workspace that large is likely opened by
  // mistake, and files past the bound are not known to the server.
  #saidPartScan(folders) {
    const message = `tolvi: read only part of ${folders.join(', ')} (at most ${SCAN_BOUNDS.folders} folders and ` +
      `${SCAN_BOUNDS.entries} entries); scripts beyond are known once opened`;
    this.#connection.console.warn(message);
    this.#connection.sendNotification(ShowMessageNotification.type, { type: MessageType.Warning, message });
  }

  // [{ file, type }]: files changed, created or deleted on disk.
  #filesChanged(changes) {
    if (this.#shutDown) return;
    // A file that comes or goes may be what an include search finds; without
    // include options an include names one path whatever is on disk.
    const searched = [...this.#resolvers.keys()].some((options) => options !== '{}');
    if (searched && changes.some(({ type }) => type !== FileChangeType.Changed)) this.#retarget();
    const projects = new Set();
    const scripts = [];
    for (const { file, type } of changes) {
      if (path.basename(file) === PROJECT) {
        this.#projectOfDir.clear();
        if (type === FileChangeType.Deleted) this.#dropProject(file);
        else projects.add(file);
        continue;
      }
      if (this.#readsConfig(file)) continue;
      if (type !== FileChangeType.Changed) {
        // A script that comes or goes may match a project's root globs.
        for (const project of this.#projects.keys()) {
          if (file.startsWith(path.dirname(project) + path.sep)) projects.add(project);
        }
      }
      if (!this.#openUris.has(file)) this.#refreshFromDisk(file);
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
    if (isDeclarations(file)) this.#configGeneration++;
    for (const [projectFile, { project }] of this.#projects) {
      if (project && (named(project.config) || project.checks.some((check) => named(check.config)))) {
        found = true;
        this.#loadProject(projectFile);
      }
    }
    if ([...this.#configs.values()].some(named)) {
      found = true;
      this.#configs.clear();
      for (const [key, root] of this.#roots) if (!root.project) this.#recheck(key);
      this.#pruneCheckers();
    }
    return found;
  }

  // Rechecks what `file` may have changed: the roots it is part of.
  #changed(file) {
    if (!this.#started || this.#shutDown || !file) return;
    this.#publisher.changed(file);
    this.#refreshRoots();
    const affected = this.#graph.ancestors(file);
    for (const [key, root] of this.#roots) {
      if (this.#reads(root, file, affected)) this.#recheck(key);
    }
    this.#publisher.flush();
  }

  // Checks a root again; what it showed is held back until then.
  #recheck(key) {
    this.#publisher.hold(key);
    this.#scheduler.schedule(key);
  }

  #loadProject(file) {
    // Reloaded for each script that comes or goes in it: the includes are
    // resolved again only when its include options changed.
    const includes = this.#projectIncludes(file);
    this.#readProject(file);
    if (this.#projectIncludes(file) !== includes) this.#retarget();
    if (!this.#started) return;
    this.#refreshRoots();
    for (const [key, root] of this.#roots) {
      if (root.project === file) this.#recheck(key);
    }
    this.#pruneCheckers();
    this.#publisher.flush();
  }

  // Loads a project file; one that is not valid shows why on itself.
  #readProject(file) {
    const key = `project\n${file}`;
    let entry;
    try {
      const project = loadProject(file, { rootEntries: SCAN_BOUNDS.entries });
      entry = { project, roots: new Set(project.roots), generation: ++this.#generation };
      this.#publisher.delete(key);
    } catch (error) {
      if (!(error instanceof ProjectError)) throw error;
      entry = { error };
      this.#publisher.set(key, new Map([[file, failure(file, error.message, error.row, error.col)]]));
    }
    this.#projects.set(file, entry);
  }

  #dropProject(file) {
    this.#projects.delete(file);
    this.#publisher.delete(`project\n${file}`);
    this.#retarget();
    this.#refreshRoots();
    this.#publisher.flush();
  }

  #projectOf(file) {
    const dir = path.dirname(file);
    if (!this.#projectOfDir.has(dir)) {
      const found = findProject(dir);
      if (found && !this.#projects.has(found)) this.#readProject(found);
      this.#projectOfDir.set(dir, found);
    }
    return this.#projectOfDir.get(dir);
  }

  // The roots: each project's, and for each open document outside every
  // project the files that include it and are not included themselves
  // (the document itself when nothing includes it), each of those with the
  // settings of the project it lies in, if any. New roots are checked.
  #refreshRoots() {
    const wanted = new Map();
    for (const [file, { project }] of this.#projects) {
      // `file` reads the root: bytes where its name is not UTF-8.
      if (project) {
        for (const check of project.checks) {
          wanted.set(`${file}\n${check.root}`, { path: check.root, file: check.file, project: file });
        }
      }
    }
    const defines = new Set(this.#clientSettings.defines || []);
    for (const file of this.#openUris.keys()) {
      if (isDeclarations(file) || this.#projectOf(file)) continue;
      for (const top of this.#graph.tops(file, defines)) {
        const project = this.#projectOf(top);
        wanted.set(`${project || ''}\n${top}`, { path: top, project });
      }
    }
    for (const key of [...this.#roots.keys()]) {
      if (wanted.has(key)) continue;
      this.#scheduler.cancel(key);
      this.#roots.delete(key);
      this.#ownRootsFound = null;
      this.#publisher.delete(key);
      this.#symbols.delete(key);
    }
    for (const [key, root] of wanted) {
      if (this.#roots.has(key)) continue;
      this.#roots.set(key, { ...root, fingerprint: null });
      this.#ownRootsFound = null;
      if (Buffer.isBuffer(root.file)) this.#rootBytes.set(root.path, root.file);
      // Until its first check, the files it reaches wait for it.
      const own = this.#ownOf(this.#roots.get(key));
      const closure = own ? this.#filesOf(own) : this.#graph.closure(root.path);
      this.#publisher.set(key, new Map([...closure].map((file) => [file, []])));
      this.#recheck(key);
    }
    this.#refreshUnreached();
  }

  // The URI the client knows a file by: the one it opened it by, else that
  // of the file's name on disk.
  #uriOf(file) {
    return this.#openUris.get(file) || fileUri(this.#rootBytes.get(file) || file);
  }

  // An open document of a project that no root of it includes says so.
  #refreshUnreached() {
    const unreached = new Map();
    for (const file of this.#openUris.keys()) {
      const project = this.#projectOf(file);
      const entry = project && !isDeclarations(file) && this.#projects.get(project);
      if (entry && entry.project && !this.#reached(file, project, entry)) unreached.set(file, project);
    }
    for (const file of this.#unreached) {
      if (!unreached.has(file)) this.#publisher.delete(`unreached\n${file}`);
    }
    for (const [file, project] of unreached) {
      if (this.#unreached.has(file)) continue;
      const message = `Not checked: this file is not a root of ${project}, and no root includes it`;
      this.#publisher.set(`unreached\n${file}`,
        new Map([[file, [{ section: file, row: 0, col: 0, type: 2, message, related: [] }]]]));
    }
    this.#unreached = new Set(unreached.keys());
  }

  #reached(file, project, { roots, generation }) {
    if (roots.has(file)) return true;
    const rootOf = (above) => this.#roots.get(`${project}\n${above}`);
    // The graph answers for the roots that resolve includes as it does.
    return this.#graph.memo(file, `reached\n${project}\n${generation}`, () => [...this.#graph.ancestors(file)]
      .some((above) => roots.has(above) && !(rootOf(above) && this.#ownOf(rootOf(above))))) ||
      this.#ownRoots().some((root) => root.project === project && this.#filesOf(this.#ownOf(root)).has(file));
  }

  // Whether the check of `root` reads `file` (through includes compiled or
  // not), `ancestors` those of `file` in the graph.
  #reads(root, file, ancestors) {
    const own = this.#ownOf(root);
    return own ? this.#filesOf(own).has(file) : ancestors.has(root.path);
  }

  // The roots whose include options differ from the graph's.
  #ownRoots() {
    const generation = this.#graph.generation;
    if (!this.#ownRootsFound || this.#ownRootsFound.generation !== generation) {
      this.#ownRootsFound = { generation, roots: [...this.#roots.values()].filter((root) => this.#ownOf(root)) };
    }
    return this.#ownRootsFound.roots;
  }

  // The include options of `settings` (a project's, or its root's own),
  // else the client's.
  #includeOptions(settings) {
    return {
      includePaths: settings?.includePaths ?? this.#clientIncludes.includePaths,
      includeExtension: settings?.includeExtension ?? this.#clientIncludes.includeExtension,
    };
  }

  // The include options that check `file`'s includes: those of its
  // project, or of the project's root it is when that has its own.
  #includeOptionsOf(file) {
    const entry = this.#projects.get(this.#projectOf(file));
    const project = entry && entry.project;
    return this.#includeOptions(project && (this.#checkOf(project, file) || project));
  }

  // The settings `project` checks root `file` with, if it is one of its roots.
  #checkOf(project, file) {
    if (!this.#checksOf.has(project)) {
      this.#checksOf.set(project, new Map(project.checks.map((check) => [check.root, check])));
    }
    return this.#checksOf.get(project).get(file);
  }

  // For a root whose include options differ from those the graph resolved
  // its files' includes with (its project's), { root, resolve }: how its
  // check resolves them; null for the graph's own. Kept on the root until
  // the graph or the project changes (options that change resolve the
  // graph again).
  #ownOf(root) {
    const entry = root.project && this.#projects.get(root.project);
    if (!entry || !entry.project) return null;
    const generation = this.#graph.generation;
    if (!root.own || root.own.generation !== generation || root.own.project !== entry.project) {
      const includes = this.#includeOptions(this.#ownSettings(root));
      let resolve = null;
      if (JSON.stringify(includes) !== JSON.stringify(this.#includeOptions(entry.project))) {
        const resolver = this.#resolver(includes);
        resolve = (include, from) => resolver.resolve(include, from);
      }
      root.own = { generation, project: entry.project, root, resolve, files: null };
    }
    return root.own.resolve ? root.own : null;
  }

  // The files the check of a root with include options of its own reads
  // (`own` from #ownOf), live or not, found once for each state of the graph.
  #filesOf(own) {
    if (!own.files) own.files = this.#graph.closure(own.root.path, { resolve: own.resolve });
    return own.files;
  }

  // What of project `file` decides how its files' includes resolve.
  #projectIncludes(file) {
    const entry = this.#projects.get(file);
    const project = entry && entry.project;
    return JSON.stringify(project && [project, ...project.checks].map(({ includePaths, includeExtension }) =>
      [includePaths, includeExtension]));
  }

  #resolver(options) {
    const key = JSON.stringify(options);
    if (!this.#resolvers.has(key)) this.#resolvers.set(key, new IncludeResolver(options));
    return this.#resolvers.get(key);
  }

  // Resolves the graph's includes again (options changed, or a file came or
  // went), the include trees listed afresh.
  #retarget() {
    this.#resolvers.clear();
    this.#graph.retarget();
  }

  // The checker options for `root`, of its project (null outside any):
  // the settings of the project's roots that name it, the project's, or the
  // client's. Throws ProjectError when the client's config cannot be read.
  #settingsFor(root) {
    const client = this.#clientSettings;
    const project = root.project && this.#projects.get(root.project).project;
    const own = this.#ownSettings(root);
    let config = own ? own.config : undefined;
    if (config === undefined && client.config !== undefined) {
      const spec = JSON.stringify(client.config);
      if (!this.#configs.has(spec)) {
        this.#configs.set(spec, readConfigs(client.config, this.#folders[0] || process.cwd()));
      }
      config = this.#configs.get(spec);
    }
    const defines = own && own.defines.length ? own.defines : client.defines || [];
    const timeout = (project && project.timeout) || client.timeout;
    const jobs = (project && project.jobs) || client.jobs || DEFAULT_JOBS;
    const includes = this.#includeOptions(own);
    const key = `${configKey(config)}\n${this.#configGeneration}\n${JSON.stringify([defines, timeout, jobs, includes])}`;
    return { key, config, defines, timeout, jobs, includes };
  }

  // The settings of `root` in its project: those of the project's roots
  // that name it, or the project's own (for a file of the project that is
  // not one of its roots, what an open document outside it led to); null
  // outside any project.
  #ownSettings(root) {
    const project = root.project && this.#projects.get(root.project)?.project;
    return (project && (this.#checkOf(project, root.path) || project)) || null;
  }

  // What the checker's config says of its own entries, asked once.
  #configNotes(checker, signal) {
    if (!this.#notes.has(checker)) {
      const asked = checker.configMessages({ signal });
      this.#notes.set(checker, asked);
      asked.catch(() => this.#notes.delete(checker));
    }
    return this.#notes.get(checker);
  }

  #checker({ key, config, defines, timeout, jobs, includes }) {
    if (!this.#checkers.has(key)) this.#checkers.set(key, new Checker({ timeout, config, defines, jobs, ...includes }));
    return this.#checkers.get(key);
  }

  // Closes the checkers that no root uses any more.
  #pruneCheckers() {
    const used = new Set();
    for (const root of this.#roots.values()) {
      try {
        used.add(this.#settingsFor(root).key);
      } catch {
        // such a root is not checked
      }
    }
    for (const [key, checker] of this.#checkers) {
      if (!used.has(key)) {
        checker.close();
        this.#checkers.delete(key);
      }
    }
  }

  async #check(key, signal) {
    await this.#ready;
    const root = this.#roots.get(key);
    if (!root || signal.aborted || this.#shutDown) return;
    let settings;
    try {
      settings = this.#settingsFor(root);
    } catch (error) {
      if (!(error instanceof ProjectError)) throw error;
      root.fingerprint = null;
      this.#publisher.set(key, new Map([[root.path, failure(root.path, error.message)]]));
      this.#publisher.flush();
      return;
    }
    const resolve = this.#ownOf(root)?.resolve ?? null;
    const everything = this.#graph.closure(root.path, { visit: (file) => this.#refreshIfUnseen(file), resolve });
    const fingerprint = [settings.key, ...[...everything].map((file) => {
      const text = this.#openText(file);
      return `${file}\n${text === undefined ? this.#graph.stamp(file) : hash(text)}`;
    })].join('\n');
    if (fingerprint === root.fingerprint) {
      this.#publisher.release(key);
      this.#publisher.flush();
      return;
    }

    const { closure, texts, sections } = this.#sectionsOf(root, settings, resolve);
    let messages;
    let symbols = null;
    let notes = [];
    try {
      const recording = root.records === true;
      const checker = this.#checker(settings);
      const result = await checker.check(sections(), { signal, symbols: recording, packed: true });
      ({ messages, symbols } = recording ? result : { messages: result, symbols: null });
      notes = await this.#configNotes(checker, signal);
    } catch (error) {
      if (error instanceof ConfigError) {
        // A refused config is shown where it is refused, when that is a
        // file, and on the root it keeps from being checked.
        if (signal.aborted || this.#roots.get(key) !== root) return;
        root.fingerprint = null;
        const shown = new Map([[root.path, failure(root.path, `The interface cannot be used: ${error.message}`)]]);
        // Each refused declaration on its line; what was refused only for
        // naming one of them, as information.
        for (const refusal of error.refusals) {
          if (!path.isAbsolute(refusal.section)) continue;
          if (!shown.has(refusal.section)) shown.set(refusal.section, []);
          shown.get(refusal.section).push({ ...failure(refusal.section, refusal.message, refusal.row, refusal.col)[0],
            type: refusal.dependent ? 2 : 0 });
        }
        this.#symbols.refuse(key, closure, error);
        this.#publisher.set(key, shown);
        this.#publisher.flush();
        return;
      }
      if (!(error instanceof FileError)) throw error;
      messages = [{ section: '', row: 0, col: 0, type: 0, message: `Cannot read ${root.path}: ${error.reason}` }];
    } finally {
      this.#symbols.wake();
    }
    if (signal.aborted || this.#shutDown || this.#roots.get(key) !== root) return;
    root.fingerprint = fingerprint;
    if (symbols) this.#symbols.set(key, new SymbolIndex(symbols, { files: closure, texts }));
    else this.#symbols.delete(key);
    messages = messages.filter((m) => m.section !== '' || m.message !== NOTHING_BUILT);
    const shown = rootResult(messages, { root: root.path, graph: this.#graph, closure, resolve });
    // What is said of the interface's own files, on them.
    for (const note of notes.filter((n) => path.isAbsolute(n.section))) {
      if (!shown.has(note.section)) shown.set(note.section, []);
      shown.get(note.section).push({ ...note, related: [] });
    }
    this.#publisher.set(key, shown);
    this.#publisher.flush();
  }

  // What a check of `root` with `settings` and how its includes `resolve`
  // reads: its closure, the editor's texts of it (which the check's symbols
  // are good for; `openText` gives them) and `sections()`, which reads the
  // files on disk and throws a FileError where one cannot be read.
  #sectionsOf(root, settings, resolve, openText = (file) => this.#openText(file)) {
    const defines = new Set(settings.defines);
    const closure = this.#graph.closure(root.path, { defines, resolve });
    const texts = new Map();
    for (const file of closure) {
      const text = openText(file);
      if (text !== undefined) texts.set(file, text);
    }
    const sections = () => rootSections(root.path, {
      graph: this.#graph, closure, defines, openText: (file) => texts.get(file), rootFile: root.file, resolve,
    });
    return { closure, texts, sections };
  }

  // The symbols of a check of the first root that holds `file`, with `text`
  // in place of the file: for code being typed, a copy made to compile.
  async #checkCopy(file, text, signal) {
    await this.#ready;
    if (this.#shutDown) return null;
    const ancestors = this.#graph.ancestors(file);
    const root = [...this.#roots.values()].find((r) => this.#reads(r, file, ancestors));
    if (!root) return null;
    // What keeps the root from being checked is shown by its own check.
    const unusable = (error) => error instanceof ProjectError || error instanceof ConfigError ||
      error instanceof FileError;
    try {
      const settings = this.#settingsFor(root);
      const resolve = this.#ownOf(root)?.resolve ?? null;
      const { closure, sections } = this.#sectionsOf(root, settings, resolve,
        (f) => (f === file ? text : this.#openText(f)));
      const { symbols } = await this.#checker(settings).check(sections(), { signal, symbols: true, packed: true });
      return symbols ? new SymbolIndex(symbols, { files: closure }) : null;
    } catch (error) {
      if (unusable(error)) return null;
      throw error;
    }
  }

  // Roots record what the compiler resolved from the first request that
  // needs it of a file they hold (of any file, for `file` null): until
  // then a check costs what a plain check does.
  async #wantSymbols(file) {
    await this.#ready;
    let holders = null;
    for (const [key, root] of this.#roots) {
      if (root.records) continue;
      if (file !== null && !this.#reads(root, file, holders || (holders = this.#graph.ancestors(file)))) continue;
      root.records = true;
      root.fingerprint = null;
      this.#recheck(key);
    }
    this.#publisher.flush();
  }

  #openText(file) {
    const uri = this.#openUris.get(file);
    return uri === undefined ? undefined : this.#documents.get(uri).getText();
  }

  // A file's bytes, which the engine's columns count.
  #diskText(file) {
    return readOrEmpty(file);
  }

  // Whether a change on disk to `file` reaches the server as an event.
  #seesChanges(file) {
    if (this.#watcher) return this.#watcher.covers(file);
    return this.#clientWatches && SCRIPT.test(file) &&
      this.#folders.some((folder) => file.startsWith(folder + path.sep));
  }

  // Reads a file that is not open before a check, unless the graph has it
  // and a change to it would have been seen.
  #refreshIfUnseen(file) {
    if (!this.#graph.has(file) || !this.#seesChanges(file)) this.#refreshFromDisk(file);
  }

  // Brings the graph's entry of a file that is not open up to date.
  #refreshFromDisk(file) {
    if (this.#openUris.has(file)) return;
    const { text, stamp } = readStamped(file, this.#graph.stamp(file));
    if (text !== undefined) {
      this.#graph.set(file, text, stamp);
      if (this.#started) this.#publisher.changed(file);
    }
  }
}

module.exports = { Server, DEBOUNCE };
