'use strict';
// The sections that check a root with the editor's unsaved texts. The module
// reads an included file from disk unless a section of that name is loaded
// already, so each open document the root includes is loaded first, under
// its absolute path, after the open documents it includes itself.
const { readFile } = require('../files');
const { isLive } = require('../includes');

// `text` with its directive at [offset, offset + length) made blanks of the
// same byte length, line breaks kept: what the builder itself leaves of it.
function blank(text, offset, length) {
  const directive = text.slice(offset, offset + length);
  const blanks = directive.replace(/[^\r\n]/gu, (c) => ' '.repeat(Buffer.byteLength(c)));
  return text.slice(0, offset) + blanks + text.slice(offset + length);
}

// [{ name, code }] for `root`, from its `closure` (graph.closure with the
// `defines` in force): `openText(path)` gives an open document's
// text or undefined; `rootFile`, when given, is what the root is read by
// (its name's bytes, when they are not UTF-8); `resolve`, when given, how
// the root's check resolves includes (as for graph.closure). An open
// document's includes of other open documents are blanked, since those are
// loaded as sections of their own; so an include cycle between open
// documents reads none of them from disk.
function rootSections(root, { graph, closure, defines, openText, rootFile = root, resolve = null }) {
  const order = [...closure]
    .filter((path) => path === root || openText(path) !== undefined);
  const loaded = new Set(order.filter((path) => openText(path) !== undefined));
  return order.map((path) => {
    let code = openText(path);
    if (code === undefined) return { name: path, code: readFile(path === root ? rootFile : path) };
    const blanked = graph.includes(path, resolve)
      .filter((include) => loaded.has(include.target) && isLive(include, defines))
      .sort((a, b) => b.offset - a.offset);
    for (const include of blanked) code = blank(code, include.offset, include.length);
    // As bytes, the way the file's would be read: the module takes a text
    // only up to a NUL in it.
    return { name: path, code: Buffer.from(code) };
  });
}

module.exports = { rootSections };
