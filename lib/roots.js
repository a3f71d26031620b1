'use strict';
// The files that a project's root globs match. A file whose name is not
// UTF-8 can still be read: paths are strings while every name on the way is
// UTF-8, which is nearly always and far cheaper, and a folder holding a
// name that is not is read by its bytes, with Buffer paths below it. A file
// reached by several paths (symlinked folders) is found once. A link that
// leads back to itself, or into a ring of links, leads nowhere: it is
// skipped, and named to the caller when a glob matches it.
const fs = require('fs');
const path = require('path');
const picomatch = require('picomatch');

const SLASH = Buffer.from('/');
const FFFD = '\ufffd';
const toPosix = (p) => p.split(path.sep).join('/');

// What identifies a path (a string or its bytes), whichever way it was
// reached: the string when its bytes are UTF-8 without U+FFFD, else the
// bytes as latin1 after a NUL, which no path holds.
function keyOf(file) {
  const name = typeof file === 'string' ? file : file.toString('utf8');
  if (!name.includes(FFFD)) return name;
  return `\0${(typeof file === 'string' ? Buffer.from(file) : file).toString('latin1')}`;
}

// A path as a string, and as what reads the file: the string itself, or its
// bytes when the name is not UTF-8 (the string then holds U+FFFD for them).
function entryOf(file) {
  if (typeof file === 'string') return { name: file, file, key: keyOf(file) };
  const name = file.toString('utf8');
  return { name, file: Buffer.from(name).equals(file) ? name : file, key: keyOf(file) };
}

// `dir` and `name` joined, as a string when both are.
const join = (dir, name) => (typeof dir === 'string' && typeof name === 'string'
  ? `${dir}/${name}` : Buffer.concat([Buffer.from(dir), SLASH, Buffer.from(name)]));

// What a path leads to: its stats, LOOP for a link that loops, or
// undefined when nothing is there (no entry, a dangling link).
const LOOP = Symbol('loop');
function statOf(file) {
  try {
    return fs.statSync(file, { throwIfNoEntry: false });
  } catch (error) {
    return error.code === 'ELOOP' ? LOOP : undefined;
  }
}

// The real path of `file`, or null when it has none.
function realPath(file) {
  try {
    const bytes = fs.realpathSync.native(file, { encoding: 'buffer' });
    const name = bytes.toString('utf8');
    return name.includes(FFFD) ? bytes : name;
  } catch {
    return null;
  }
}

// A folder's entries in the order of their names' bytes; names are strings
// unless the folder is a Buffer path or holds a name that is not UTF-8.
function readFolder(dir) {
  if (typeof dir === 'string') {
    const entries = fs.readdirSync(dir, { withFileTypes: true });
    if (!entries.some((entry) => entry.name.includes(FFFD))) {
      // The order of UTF-16 units is the bytes' order unless a name holds a
      // character above U+D7FF.
      const plain = entries.every((entry) => !/[\ud800-\uffff]/.test(entry.name));
      return entries.sort(plain ? (a, b) => (a.name < b.name ? -1 : 1)
        : (a, b) => Buffer.compare(Buffer.from(a.name), Buffer.from(b.name)));
    }
  }
  return fs.readdirSync(dir, { withFileTypes: true, encoding: 'buffer' }).sort((a, b) => Buffer.compare(a.name, b.name));
}

// Calls found(file, real, relative) for each file below `top` that
// `matches` its path relative to `top`, at most `depth` folders down, with
// its real path and that relative path, and loop(file) for each link that
// it matches and that loops; node_modules and hidden folders
// only when the pattern names them. Each real folder is read once: the
// folders themselves first, then those that only links reach, so a folder
// is found under its own path when it has one below `top`, and no web of
// links makes the walk grow.
function walk(top, { matches, depth, enter, budget }, found, loop) {
  const seen = new Set();
  const links = []; // [path, relative, level] of linked folders, for later
  const visit = (dir, real, relative, level) => {
    if (real === null) return;
    const key = keyOf(real);
    if (seen.has(key)) return;
    seen.add(key);
    let entries;
    try {
      entries = readFolder(dir);
    } catch {
      return;
    }
    budget.spend(entries.length);
    for (const entry of entries) {
      const full = join(dir, entry.name);
      const name = typeof entry.name === 'string' ? entry.name : entry.name.toString('utf8');
      const rel = relative ? `${relative}/${name}` : name;
      const link = entry.isSymbolicLink();
      const end = link ? statOf(full) : undefined;
      const isDirectory = link ? end !== LOOP && end?.isDirectory() : entry.isDirectory();
      if (isDirectory) {
        if (level >= depth || !enter(name)) continue;
        if (link) links.push([full, rel, level + 1]);
        else visit(full, join(real, entry.name), rel, level + 1);
      } else if ((!link || end) && matches(rel)) {
        if (end === LOOP) loop(full);
        else found(full, link ? realPath(full) : join(real, entry.name), rel);
      }
    }
  };
  visit(top, realPath(top), '', 1);
  for (let i = 0; i < links.length; i++) {
    const [full, rel, level] = links[i];
    visit(full, realPath(full), rel, level);
  }
}

// Thrown when the globs reach more entries than a caller allows.
class TooManyEntries extends Error {}

// { files: [{ name, file }] sorted by name, unmatched: the globs that match
// no file, loops: the names of the links matched that loop, sorted } for
// `patterns` relative to `dir`. A glob starting with '!'
// leaves out what it matches; the others must each match a file. Past
// `entries` files and folders read, throws a TooManyEntries.
function findRoots(patterns, dir, { entries = Infinity } = {}) {
  let left = entries;
  const budget = {
    spend(count) {
      left -= count;
      if (left < 0) throw new TooManyEntries(`the root globs reach more than ${entries} files and folders`);
    },
  };
  const exclude = patterns.filter((p) => p.startsWith('!')).map((p) => picomatch(p.slice(1)));
  const byRealPath = new Map(); // real path's key -> its entry, or its entries
  const unmatched = [];
  const loops = new Set();
  for (const pattern of patterns.filter((p) => !p.startsWith('!'))) {
    const { base, glob, isGlob } = picomatch.scan(pattern);
    // As its bytes name it: a lone surrogate is the U+FFFD it reads as.
    const top = Buffer.from(path.resolve(dir, base || '.')).toString('utf8');
    const prefix = toPosix(path.relative(dir, top));
    let matched = false;
    const found = (file, real, relative) => {
      matched = true;
      const fromDir = prefix && relative ? `${prefix}/${relative}` : prefix || relative;
      if (exclude.some((matches) => matches(fromDir))) return;
      const entry = entryOf(file);
      const key = keyOf(real === null ? file : real);
      const before = byRealPath.get(key);
      if (before === undefined) byRealPath.set(key, entry);
      else if (Array.isArray(before)) before.push(entry);
      else byRealPath.set(key, [before, entry]);
    };
    const loop = (file) => {
      const fromDir = toPosix(path.relative(dir, entryOf(file).name));
      if (!exclude.some((matches) => matches(fromDir))) loops.add(entryOf(file).name);
    };
    if (!isGlob) {
      const stats = statOf(top);
      if (stats === LOOP) loop(top);
      else if (stats && !stats.isDirectory()) found(top, realPath(top), '');
    } else {
      const named = (word) => pattern.includes(word);
      walk(top, {
        matches: picomatch(glob),
        depth: /\*\*|\{/.test(glob) ? Infinity : glob.split('/').length,
        enter: (name) => (name === 'node_modules' ? named('node_modules') : !name.startsWith('.') || named(name)),
        budget,
      }, found, loop);
    }
    if (!matched) unmatched.push(pattern);
  }
  // A file found by several paths is named by its real path when that is
  // one of them, else by the first in order.
  const byName = (a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);
  const files = [];
  for (const [real, found] of byRealPath) {
    const entries = Array.isArray(found) ? found : [found];
    const { name, file } = entries.find((e) => e.key === real) || entries.sort(byName)[0];
    files.push({ name, file });
  }
  return { files: files.sort(byName), unmatched, loops: [...loops].sort() };
}

module.exports = { findRoots, TooManyEntries };
