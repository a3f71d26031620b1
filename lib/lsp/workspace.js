'use strict';
// The files of the workspace on disk: the scripts whose includes make the
// graph, and the project files.
const fs = require('fs');
const path = require('path');

const SCRIPT = /\.as$/i;
const PROJECT = 'tolvi.json';
// Folders that hold no scripts of the workspace's own.
const SKIPPED = new Set(['node_modules']);
// Files read at once while scanning: enough to keep the disk busy without
// holding many files in memory.
const READS_AT_ONCE = 32;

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
    return { text: fs.readFileSync(file, 'utf8'), stamp };
  } catch {
    return known === MISSING ? { stamp: MISSING } : { text: '', stamp: MISSING };
  }
}

// Walks `folders`, calling onScript(path, text, stamp) for each script and
// onProject(path) for each project file. Reads run a few at a time, so the
// server keeps answering meanwhile.
async function scanWorkspace(folders, { onScript, onProject }) {
  const pending = [];
  const walk = async (dir) => {
    let entries;
    try {
      entries = await fs.promises.readdir(dir, { withFileTypes: true });
    } catch {
      return;
    }
    for (const entry of entries) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) {
        if (!entry.name.startsWith('.') && !SKIPPED.has(entry.name)) await walk(full);
      } else if (entry.name === PROJECT) {
        onProject(full);
      } else if (SCRIPT.test(entry.name)) {
        pending.push(full);
        if (pending.length >= READS_AT_ONCE) await readAll(pending.splice(0));
      }
    }
  };
  const readAll = (files) => Promise.all(files.map(async (file) => {
    try {
      const handle = await fs.promises.open(file, 'r');
      try {
        const stats = await handle.stat();
        if (stats.isFile()) onScript(file, await handle.readFile('utf8'), stampOf(stats));
      } finally {
        await handle.close();
      }
    } catch {
      // gone since it was listed
    }
  }));
  for (const folder of folders) await walk(folder);
  await readAll(pending.splice(0));
}

module.exports = { scanWorkspace, readStamped, MISSING, PROJECT };
