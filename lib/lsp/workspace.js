'use strict';
// The files of the workspace on disk: the scripts whose includes make the
// graph, and the project files.
const fs = require('fs');
const path = require('path');
const { readFile } = require('../files');

const SCRIPT = /\.as$/i;
const PROJECT = 'tolvi.json';
// Folders that hold no scripts of the workspace's own: node_modules, and
// hidden ones (.git).
const skipsFolder = (name) => name.startsWith('.') || name === 'node_modules';
// How long the scan works before it lets other events in.
const SLICE_MS = 10;

// What tells one version of a file on disk from another.
const stampOf = (stats) => `${stats.ino}:${stats.size}:${stats.mtimeMs}`;
const MISSING = 'missing';

// { text, stamp } of a file, its stamp alone when `known` is its stamp
// already, or { text: '', stamp: 'missing' } when it cannot be read.
function readStamped(file, known) {
  try {
    const stats = fs.statSync(file);
    if (!stats.isFile()) throw new Error('not a file');
    const stamp = stampOf(stats);
    if (stamp === known) return { stamp };
    return { text: readFile(file).toString('utf8'), stamp };
  } catch {
    return known === MISSING ? { stamp: MISSING } : { text: '', stamp: MISSING };
  }
}

// Walks `folders`, calling onFolder(path) for each folder, onScript(path,
// text, stamp) for each script and onProject(path) for each project file. The reads are synchronous, which is
// many times quicker than asynchronous ones for small files, in slices of a
// few milliseconds with the event loop let in between, so the server keeps
// answering meanwhile.
async function scanWorkspace(folders, { onFolder = () => {}, onScript, onProject }) {
  const dirs = [...folders];
  let sliceEnd = Date.now() + SLICE_MS;
  while (dirs.length) {
    const dir = dirs.pop();
    let entries;
    try {
      entries = fs.readdirSync(dir, { withFileTypes: true });
    } catch {
      continue;
    }
    onFolder(dir);
    for (const entry of entries) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) {
        if (!skipsFolder(entry.name)) dirs.push(full);
      } else if (entry.name === PROJECT) {
        onProject(full);
      } else if (SCRIPT.test(entry.name)) {
        const { text, stamp } = readStamped(full);
        if (stamp !== MISSING) onScript(full, text, stamp);
      }
      if (Date.now() >= sliceEnd) {
        await new Promise((resolve) => setImmediate(resolve));
        sliceEnd = Date.now() + SLICE_MS;
      }
    }
  }
}

module.exports = { scanWorkspace, readStamped, skipsFolder, MISSING, PROJECT, SCRIPT };
