'use strict';
// The files that a project's root globs match. Folders are read by their
// bytes, so that a file whose name is not UTF-8 can still be read; a file
// reached by several paths (symlinked folders) is found once.
const fs = require('fs');
const path = require('path');
const picomatch = require('picomatch');

const SLASH = Buffer.from('/');
const toPosix = (p) => p.split(path.sep).join('/');

// A path as a string, and as what reads the file: the string itself, or its
// bytes when the name is not UTF-8 (the string then holds U+FFFD for them).
function entryOf(bytes) {
  const name = bytes.toString('utf8');
  return { name, file: Buffer.from(name).equals(bytes) ? name : bytes, bytes };
}

const statOf = (file) => fs.statSync(file, { throwIfNoEntry: false });

// The real path of `file` (bytes) as a latin1 string, or null when it has none.
function realPath(file) {
  try {
    return fs.realpathSync.native(file, { encoding: 'buffer' }).toString('latin1');
  } catch {
    return null;
  }
}

// Calls found(bytes, real) for each file below `top` (bytes) that `matches`
// its path relative to `top`, at most `depth` folders down, with its real
// path; node_modules and hidden folders only when the pattern names them.
// Each real folder is read once: the folders themselves first, then those
// that only links reach, so a folder is found under its own path when it
// has one below `top`, and no web of links makes the walk grow.
function walk(top, { matches, depth, enter }, found) {
  const seen = new Set();
  const links = []; // [bytes, relative, level] of linked folders, for later
  const visit = (dir, real, relative, level) => {
    if (real === null || seen.has(real)) return;
    seen.add(real);
    let entries;
    try {
      entries = fs.readdirSync(dir, { withFileTypes: true, encoding: 'buffer' });
    } catch {
      return;
    }
    entries.sort((a, b) => Buffer.compare(a.name, b.name));
    for (const entry of entries) {
      const full = Buffer.concat([dir, SLASH, entry.name]);
      const name = entry.name.toString('utf8');
      const rel = relative ? `${relative}/${name}` : name;
      const link = entry.isSymbolicLink();
      const isDirectory = link ? statOf(full)?.isDirectory() : entry.isDirectory();
      if (isDirectory) {
        if (level >= depth || !enter(name)) continue;
        if (link) links.push([full, rel, level + 1]);
        else visit(full, `${real}/${entry.name.toString('latin1')}`, rel, level + 1);
      } else if ((!link || statOf(full)) && matches(rel)) {
        found(full, link ? realPath(full) : `${real}/${entry.name.toString('latin1')}`);
      }
    }
  };
  visit(top, realPath(top), '', 1);
  for (let i = 0; i < links.length; i++) {
    const [full, rel, level] = links[i];
    visit(full, realPath(full), rel, level);
  }
}

// { files: [{ name, file }] sorted by name, unmatched: the globs that match
// no file } for `patterns` relative to `dir`. A glob starting with '!'
// leaves out what it matches; the others must each match a file.
function findRoots(patterns, dir) {
  const exclude = patterns.filter((p) => p.startsWith('!')).map((p) => picomatch(p.slice(1)));
  const excluded = (file) => {
    if (exclude.length === 0) return false;
    const relative = toPosix(path.relative(dir, file));
    return exclude.some((matches) => matches(relative));
  };
  const byRealPath = new Map();
  const unmatched = [];
  for (const pattern of patterns.filter((p) => !p.startsWith('!'))) {
    const { base, glob, isGlob } = picomatch.scan(pattern);
    const top = Buffer.from(path.resolve(dir, base || '.'));
    let matched = false;
    const found = (bytes, real) => {
      matched = true;
      const entry = entryOf(bytes);
      if (excluded(entry.name)) return;
      const key = real === null ? bytes.toString('latin1') : real;
      if (!byRealPath.has(key)) byRealPath.set(key, []);
      byRealPath.get(key).push(entry);
    };
    if (!isGlob) {
      const stats = statOf(top);
      if (stats && !stats.isDirectory()) found(top, realPath(top));
    } else {
      const named = (word) => pattern.includes(word);
      walk(top, {
        matches: picomatch(glob),
        depth: /\*\*|\{/.test(glob) ? Infinity : glob.split('/').length,
        enter: (name) => (name === 'node_modules' ? named('node_modules') : !name.startsWith('.') || named(name)),
      }, found);
    }
    if (!matched) unmatched.push(pattern);
  }
  // A file found by several paths is named by its real path when that is
  // one of them, else by the first in order.
  const byName = (a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);
  const files = [...byRealPath].map(([real, entries]) => {
    const own = entries.find((e) => e.bytes.toString('latin1') === real);
    const { name, file } = own || entries.sort(byName)[0];
    return { name, file };
  });
  return { files: files.sort(byName), unmatched };
}

module.exports = { findRoots };
