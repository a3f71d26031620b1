'use strict';
// The workspace folders the client opened, as paths.
const path = require('path');
const { pathOf } = require('./uris');

// Whether `file` is one of `folders` or lies in one.
const inside = (file, folders) => folders.some((folder) => !path.relative(folder, file).startsWith('..'));

class WorkspaceFolders {
  #paths = [];

  // Those of the initialize request: its workspace folders, else its root.
  open({ workspaceFolders, rootUri }) {
    const uris = workspaceFolders ? workspaceFolders.map((f) => f.uri) : rootUri ? [rootUri] : [];
    this.#paths = uris.map(pathOf).filter(Boolean);
  }

  // Takes a change of folders; { added, removed }: the paths that came
  // and those that went.
  change({ added, removed }) {
    const gone = removed.map(({ uri }) => pathOf(uri)).filter(Boolean);
    this.#paths = this.#paths.filter((folder) => !gone.includes(folder));
    const fresh = added.map(({ uri }) => pathOf(uri)).filter((folder) => folder && !this.#paths.includes(folder));
    this.#paths.push(...fresh);
    return { added: fresh, removed: gone };
  }

  get paths() {
    return this.#paths;
  }

  // What relative paths of the client's settings start from.
  get base() {
    return this.#paths[0] || process.cwd();
  }

  // Whether `file` lies below one of the folders.
  below(file) {
    return this.#paths.some((folder) => file.startsWith(folder + path.sep));
  }
}

module.exports = { WorkspaceFolders, inside };
