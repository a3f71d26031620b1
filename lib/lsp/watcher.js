'use strict';
// Watches folders of the workspace for changes on disk, for clients that
// do not watch files for the server. On Linux `fs.watch` sees one folder,
// not those below it, so each folder is watched on its own, up to a bound
// that leaves the system's inotify watches to other programs. A watch
// follows the folder itself, not its name: a folder deleted and made again
// under the same name is watched afresh, and a workspace folder is followed
// through the folder that holds it, so that one replaced on disk is seen.
const fs = require('fs');
const path = require('path');

const MAX_FOLDERS = 4096;
// The events of one save, build step or checkout come in a burst.
const SETTLE_MS = 50;

// What tells a folder from another of the same name: its inode, which a
// folder made right after one is deleted may take again, and its birth.
const identity = (folder) => {
  try {
    const stats = fs.statSync(folder);
    return stats.isDirectory() ? `${stats.dev}:${stats.ino}:${stats.birthtimeMs}` : null;
  } catch {
    return null;
  }
};

class FolderWatcher {
  #watchers = new Map(); // folder -> { watcher, identity }
  #followed = new Map(); // folder holding followed ones -> { watcher, names }
  #changed = new Set(); // paths named by events since the last report
  #timer = null;
  #onChange;

  // `onChange(paths)` gets the paths that changed, came or went, at most
  // once every few milliseconds.
  constructor({ onChange }) {
    this.#onChange = onChange;
  }

  // Watches `folder` (not those below it). False when it cannot be
  // watched: the bound is reached, or the system refuses.
  watch(folder) {
    const id = identity(folder);
    const known = this.#watchers.get(folder);
    if (known && known.identity === id) return true;
    if (known) this.#close(folder);
    if (id === null || this.#watchers.size >= MAX_FOLDERS) return false;
    let watcher;
    try {
      watcher = fs.watch(folder, { persistent: false }, (event, name) => this.#event(folder, name));
    } catch {
      return false;
    }
    watcher.on('error', () => {
      if (this.#watchers.get(folder)?.watcher === watcher) this.#close(folder);
    });
    this.#watchers.set(folder, { watcher, identity: id });
    return true;
  }

  // Follows `folder` through the folder that holds it: when it goes or
  // comes back, its own path is reported.
  follow(folder) {
    const parent = path.dirname(folder);
    if (parent === folder) return;
    let entry = this.#followed.get(parent);
    if (!entry) {
      let watcher;
      try {
        watcher = fs.watch(parent, { persistent: false }, (event, name) => {
          if (name && entry.names.has(name.toString())) this.#event(parent, name);
        });
      } catch {
        return;
      }
      watcher.on('error', () => {
        watcher.close();
        this.#followed.delete(parent);
      });
      entry = { watcher, names: new Set() };
      this.#followed.set(parent, entry);
    }
    entry.names.add(path.basename(folder));
  }

  unfollow(folder) {
    const parent = path.dirname(folder);
    const entry = this.#followed.get(parent);
    if (!entry) return;
    entry.names.delete(path.basename(folder));
    if (entry.names.size === 0) {
      entry.watcher.close();
      this.#followed.delete(parent);
    }
  }

  // Stops watching `folder` and the folders below it (they are gone, or
  // left the workspace), but for those `keeps(dir)`. Whether it was watched.
  unwatch(folder, keeps = () => false) {
    const watched = this.#watchers.has(folder);
    for (const dir of [...this.#watchers.keys()]) {
      if ((dir === folder || dir.startsWith(folder + path.sep)) && !keeps(dir)) this.#close(dir);
    }
    return watched;
  }

  // Whether a change to `file` is seen.
  covers(file) {
    return this.#watchers.has(path.dirname(file));
  }

  close() {
    clearTimeout(this.#timer);
    for (const { watcher } of [...this.#watchers.values(), ...this.#followed.values()]) watcher.close();
    this.#watchers.clear();
    this.#followed.clear();
  }

  #close(folder) {
    this.#watchers.get(folder).watcher.close();
    this.#watchers.delete(folder);
  }

  #event(folder, name) {
    // Without a name, something in the folder changed.
    this.#changed.add(name ? path.join(folder, name.toString()) : folder);
    if (!this.#timer) this.#timer = setTimeout(() => this.#report(), SETTLE_MS);
  }

  #report() {
    this.#timer = null;
    const paths = [...this.#changed];
    this.#changed.clear();
    this.#onChange(paths);
  }
}

module.exports = { FolderWatcher, MAX_FOLDERS };
