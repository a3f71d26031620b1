'use strict';
// What the server knows of the disk: the scripts and project files of the
// workspace folders read into the include graph, and the changes to them
// seen, by the client's watching where it watches files for the server,
// else by the server's own watcher. Tells of the files that changed, came
// or went ('changes', [{ file, type }]).
const EventEmitter = require('events');
const fs = require('fs');
const path = require('path');
const {
  DidChangeWatchedFilesNotification, FileChangeType, ShowMessageNotification, MessageType,
} = require('vscode-languageserver/node');
const { findProject } = require('../project');
const { scanWorkspace, SCAN_BOUNDS, readStamped, skipsFolder, MISSING, PROJECT, SCRIPT } = require('./workspace');
const { FolderWatcher, MAX_FOLDERS } = require('./watcher');
const { logError } = require('./log');

// Whether `config` (a list of entries, or none) holds the file `file`.
const namesFile = (config, file) => Boolean(config) && config.some((entry) => entry.name === file);

class DiskWatch extends EventEmitter {
  #connection;
  #client;
  #folders;
  #graph;
  #documents;
  #projects;
  #settings;
  #clientWatches = false; // the client watches files for the server
  #watcher = null; // the server's own watcher, for clients that do not
  #saidUnwatched = false;

  // Reads into `graph` (IncludeGraph) the files of `folders`
  // (WorkspaceFolders) that no document of `documents` (Documents) holds;
  // `client` (ClientCapabilities) tells whether the client watches files;
  // `projects` (Projects) and `settings` (ClientSettings) which files on
  // disk matter beside the scripts.
  constructor({ connection, client, folders, graph, documents, projects, settings }) {
    super();
    this.#connection = connection;
    this.#client = client;
    this.#folders = folders;
    this.#graph = graph;
    this.#documents = documents;
    this.#projects = projects;
    this.#settings = settings;
  }

  // Starts following the disk: the client's watching, else the server's own.
  start() {
    if (this.#client.watchesFiles) {
      this.#clientWatches = true;
      this.#connection.client.register(DidChangeWatchedFilesNotification.type, {
        watchers: [{ globPattern: '**/*.as' }, { globPattern: `**/${PROJECT}` }],
      }).catch((error) => {
        this.#clientWatches = false;
        logError(this.#connection, error);
      });
    } else {
      this.#watcher = new FolderWatcher({ onChange: (paths) => this.#diskChanged(paths) });
    }
  }

  close() {
    if (this.#watcher) this.#watcher.close();
  }

  // Reads the scripts of `folders` into the graph; the project files they
  // hold and those they lie in.
  async scan(folders) {
    const found = [];
    // A workspace folder replaced on disk is seen through the folder above.
    if (this.#watcher) for (const folder of folders) this.#watcher.follow(folder);
    const whole = await scanWorkspace(folders, {
      onFolder: (folder) => this.#watch(folder),
      onScript: (file, text, stamp) => {
        if (!this.#documents.isOpen(file)) this.#graph.set(file, text, stamp);
      },
      onProject: (file) => found.push(file),
    });
    if (!whole) this.#saidPartScan(folders);
    for (const folder of folders) {
      const nearest = findProject(folder);
      if (nearest) found.push(nearest);
    }
    return [...new Set(found)];
  }

  // What the folders that went showed on disk is no longer followed, but
  // for folders of the workspace nested in them or holding them, which
  // `keeps(folder)` tells.
  unwatch(gone, keeps) {
    if (!this.#watcher) return;
    for (const folder of gone) {
      this.#watcher.unfollow(folder);
      this.#watcher.unwatch(folder, keeps);
    }
  }

  // Brings the graph's entry of a file that is not open up to date; whether
  // its text changed.
  refresh(file) {
    if (this.#documents.isOpen(file)) return false;
    const { text, stamp } = readStamped(file, this.#graph.stamp(file));
    if (text === undefined) return false;
    this.#graph.set(file, text, stamp);
    return true;
  }

  // Reads a file that is not open before a check, unless the graph has it
  // and a change to it would have been seen; whether its text changed.
  refreshIfUnseen(file) {
    return (!this.#graph.has(file) || !this.#seesChanges(file)) && this.refresh(file);
  }

  // Whether a change on disk to `file` reaches the server as an event.
  #seesChanges(file) {
    if (this.#watcher) return this.#watcher.covers(file);
    return this.#clientWatches && SCRIPT.test(file) && this.#folders.below(file);
  }

  #watch(folder) {
    if (!this.#watcher || this.#watcher.watch(folder) || this.#saidUnwatched) return;
    this.#saidUnwatched = true;
    this.#connection.console.info(`tolvi: not watching ${folder} and some other folders (at most ` +
      `${MAX_FOLDERS} are watched); their files are looked at on disk before each check`);
  }

  // Whether the server knew `file` to be on disk.
  #known(file) {
    return this.#projects.has(file) || (this.#graph.has(file) && this.#graph.stamp(file) !== MISSING);
  }

  // What the server's own watcher saw change, come or go.
  #diskChanged(paths) {
    const changes = [];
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
          changes.push({ file, type: this.#known(file) ? FileChangeType.Changed : FileChangeType.Created });
        }
      } else if (this.#watcher.unwatch(file)) {
        // A folder went, and with it what the server knew below it.
        const below = file + path.sep;
        for (const gone of [...this.#graph.paths(), ...this.#projects.files()]) {
          if (gone.startsWith(below) && this.#known(gone)) changes.push({ file: gone, type: FileChangeType.Deleted });
        }
      } else if (this.#known(file)) {
        changes.push({ file, type: FileChangeType.Deleted });
      }
    }
    this.emit('changes', changes);
  }

  // Whether a file on disk matters: a script, a project file, a file that
  // some script includes, or an entry of a config in use.
  #concerns(file) {
    const named = (config) => namesFile(config, file);
    return SCRIPT.test(file) || path.basename(file) === PROJECT || this.#graph.has(file) ||
      this.#graph.includers(file).size > 0 || this.#settings.usesConfig(named) ||
      this.#projects.using(named).length > 0;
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
        if (!this.#documents.isOpen(file)) this.#graph.set(file, text, stamp);
      },
      onProject: (file) => changes.push({ file, type: type(file) }),
    }).then((whole) => {
      if (!whole) this.#saidPartScan([folder]);
      this.emit('changes', changes);
    }, (error) => logError(this.#connection, error));
  }

  // Shown in the window too: a workspace that large is likely opened by
  // mistake, and files past the bound are not known to the server.
  #saidPartScan(folders) {
    const message = `tolvi: read only part of ${folders.join(', ')} (at most ${SCAN_BOUNDS.folders} folders and ` +
      `${SCAN_BOUNDS.entries} entries); scripts beyond are known once opened`;
    this.#connection.console.warn(message);
    this.#connection.sendNotification(ShowMessageNotification.type, { type: MessageType.Warning, message });
  }
}

module.exports = { DiskWatch, namesFile };
