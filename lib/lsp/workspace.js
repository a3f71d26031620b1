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

// How much of the disk a scan reads at most: a workspace folder of `/` or
// a home folder would otherwise hold the first checks for minutes. The
// folders match what the watcher follows; the entries count files too.
const SCAN_BOUNDS = { folders: 4096, entries: 200000 };

// Walks `folders`, calling onFolder(path) for each folder, onScript(path,
// text, stamp) for each script and onProject(path) for each project file,
// up to `bounds`. The reads are synchronous, which is many times quicker
// than asynchronous ones for small files, in slices of a few milliseconds
// with the event loop let in between, so the server keeps answering
// meanwhile. Whether the scan came to the end of the folders.
/**
 * @param {string[]} folders
 * @param {{ onFolder?: (path: string) => void, onScript: (path: string, text: string, stamp: string) => void,
 *   onProject: (path: string) => void, bounds?: { folders: number, entries: number } }} visitors
 */
async function scanWorkspace(folders, { onFolder = () => {}, onScript, onProject, bounds = SCAN_BOUNDS }) {
  const dirs = [...folders];
  let sliceEnd = Date.now() + SLICE_MS;
  let foldersLeft = bounds.folders;
  let entriesLeft = bounds.entries;
  while (dirs.length) {
    if (foldersLeft-- <= 0) return false;
    const dir = dirs.pop();
    let entries;
    try {
      entries = fs.readdirSync(dir, { withFileTypes: true });
    } catch {
      continue;
    }
    onFolder(dir);
    for (const entry of entries) {
      if (entriesLeft-- <= 0) return false;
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
  return true;
}

module.exports = { scanWorkspace, SCAN_BOUNDS, readStamped, skipsFolder, MISSING, PROJECT, SCRIPT };
