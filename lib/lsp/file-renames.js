'use strict';
// When the editor renames or moves files (workspace/willRenameFiles), the
// `#include` lines that name them, written as each was (beside the file
// that includes it, or as a path's end that an include folder or a search
// finds), are changed to name the files where they go.
const path = require('path');
const { pathOf } = require('./uris');
const { engineRowColumn } = require('../positions');

class FileRenames {
  #files;
  #graph;

  // `files` (SymbolStore) name and read files; `graph` (IncludeGraph) says
  // which files include which.
  constructor(files, graph) {
    this.#files = files;
    this.#graph = graph;
  }

  willRenameFiles({ files }) {
    const moves = new Map();
    for (const { oldUri, newUri } of files || []) {
      const from = pathOf(oldUri);
      const to = pathOf(newUri);
      if (!from || !to) continue;
      // A folder moves what lies below it.
      moves.set(from, to);
      for (const known of this.#graph.paths()) {
        if (known.startsWith(from + path.sep)) moves.set(known, to + known.slice(from.length));
      }
    }
    const changes = {};
    for (const includer of this.#graph.paths()) {
      const edits = [];
      const text = String(this.#files.textOf(includer));
      // Where the including file is itself moved, its includes beside it
      // are written from its new place.
      const from = moves.get(includer) || includer;
      for (const include of this.#graph.includes(includer)) {
        const target = moves.get(include.target);
        if (!target || target === include.target && from === includer) continue;
        const written = rewritten(include.path, includer, include.target, from, target);
        if (!written || written === include.path) continue;
        const directive = text.slice(include.offset, include.offset + include.length);
        const at = include.offset + directive.indexOf(include.path);
        const place = (offset) => engineRowColumn(text, offset);
        edits.push({ range: this.#files.rangeOf(includer, place(at), place(at + include.path.length)), newText: written });
      }
      if (edits.length) changes[this.#files.uriOf(includer)] = edits;
    }
    return Object.keys(changes).length ? { changes } : null;
  }

}

// How an include written `written` in `includer`, naming `target`, is
// written once `includer` is at `from` and `target` at `to`: beside the
// file when it was, else the same count of path parts from the end; null
// when it was neither.
function rewritten(written, includer, target, from, to) {
  const slashed = (p) => p.split(path.sep).join('/');
  const plain = written.replace(/\\/g, '/');
  const bare = !path.extname(plain) && path.extname(target);
  if (path.resolve(path.dirname(includer), plain + (bare ? path.extname(target) : '')) === target) {
    let relative = slashed(path.relative(path.dirname(from), to));
    if (bare) relative = relative.slice(0, -path.extname(to).length);
    return plain.startsWith('./') && !relative.startsWith('.') ? `./${relative}` : relative;
  }
  const parts = plain.replace(/^\//, '').split('/').length;
  const tail = slashed(target).split('/').slice(-parts).join('/');
  if (tail !== plain.replace(/^\//, '') && `${tail}` !== `${plain.replace(/^\//, '')}${bare ? path.extname(target) : ''}`) {
    return null;
  }
  let moved = slashed(to).split('/').slice(-parts).join('/');
  if (bare) moved = moved.slice(0, -path.extname(to).length);
  return plain.startsWith('/') ? `/${moved}` : moved;
}

module.exports = { FileRenames, rewritten };
