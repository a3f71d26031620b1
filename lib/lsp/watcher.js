'use strict';
// Watches folders of the workspace for changes on disk, for clients that
// do not watch files for the server. On Linux `fs.watch` sees one folder,
// not those below it, so each folder is watched on its own, up to a bound
// that leaves the system's inotify watches to other programs.
const fs = require('fs');
const path = require('path');

const MAX_FOLDERS = 4096;
// The events of one save, build step or checkout come in a burst.
const SETTLE_MS = 50;

class FolderWatcher {
  #watchers = new Map(); // folder -> fs.FSWatcher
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
    if (this.#watchers.has(folder)) return true;
    if (this.#watchers.size >= MAX_FOLDERS) return false;
    let watcher;
    try {
      watcher = fs.watch(folder, { persistent: false }, (event, name) => this.#event(folder, name));
    } catch {
      return false;
    }
    watcher.on('error', () => this.unwatch(folder));
    this.#watchers.set(folder, watcher);
    return true;
  }

  // Stops watching `folder` and the folders below it (they are gone, or
  // left the workspace), but for those `keeps(dir)`. Whether it was watched.
  /** @param {(dir: string) => boolean} [keeps] */
  unwatch(folder, keeps = () => false) {
    const watched = this.#watchers.has(folder);
    for (const [dir, watcher] of this.#watchers) {
      if ((dir === folder || dir.startsWith(folder + path.sep)) && !keeps(dir)) {
        watcher.close();
        this.#watchers.delete(dir);
      }
    }
    return watched;
  }

  // Whether a change to `file` is seen.
  covers(file) {
    return this.#watchers.has(path.dirname(file));
  }

  close() {
    clearTimeout(this.#timer);
    for (const watcher of this.#watchers.values()) watcher.close();
    this.#watchers.clear();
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
