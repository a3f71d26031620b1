'use strict';
// The `#include` lines of a script, found as the script builder finds them:
// outside comments and strings, with the `#if WORD` blocks around each, and
// resolved to the path the module names the included section by.
const { IncludeResolver } = require('./index');

// Comments and strings are skipped whole; of the rest only the directives
// matter. `#include` takes one run of blanks, then a quoted path.
const SCAN = new RegExp([
  '//[^\\n]*',
  '/\\*[^]*?(?:\\*/|$)',
  '"""[^]*?(?:"""|$)',
  '"(?:[^"\\\\\\n]|\\\\.)*"?',
  "'(?:[^'\\\\\\n]|\\\\.)*'?",
  '#include\\s*(?:"((?:[^"\\\\\\n]|\\\\.)*)"|\'((?:[^\'\\\\\\n]|\\\\.)*)\')',
  '#if(?!\\w)(?:\\s*([A-Za-z_]\\w*))?',
  '#endif(?!\\w)',
].join('|'), 'g');

// [{ path, line, col, start, end, offset, length, words }] for each
// `#include`: `path` as written, `line` from 0, `col` the engine's column of
// the directive (bytes, from 1), `start`/`end` its UTF-16 columns on its
// first line, `offset`/`length` its place in `text`, and
// `words` those of the `#if` blocks it sits in (it counts only when the
// builder defines them all).
function scanIncludes(text) {
  const includes = [];
  const words = [];
  let line = 0;
  let lineStart = 0;
  let counted = 0;
  SCAN.lastIndex = 0;
  for (let match; (match = SCAN.exec(text));) {
    if (match[0][0] !== '#') continue;
    for (let i = text.indexOf('\n', counted); i >= 0 && i < match.index; i = text.indexOf('\n', i + 1)) {
      line++;
      lineStart = i + 1;
    }
    counted = match.index;
    if (match[0].startsWith('#include')) {
      const start = match.index - lineStart;
      const newline = match[0].indexOf('\n');
      includes.push({
        path: match[1] !== undefined ? match[1] : match[2],
        line,
        col: Buffer.byteLength(text.slice(lineStart, match.index)) + 1,
        start,
        end: newline < 0 ? start + match[0].length : start + newline,
        offset: match.index,
        length: match[0].length,
        words: words.slice(),
      });
    } else if (match[0].startsWith('#endif')) {
      words.pop();
    } else {
      // An `#if` without a word is left alone by the builder, except inside
      // a dropped block, where it still pairs with an `#endif`.
      words.push(match[3] || '');
    }
  }
  return includes;
}

// Whether an include is compiled with the `defines` (a Set) in force.
const isLive = (include, defines) => include.words.every((word) => word === '' || defines.has(word));

// The module's own resolution without include options: the path beside the
// including section, folded.
const plain = new IncludeResolver();
const resolveInclude = (include, from) => plain.resolve(include, from);

module.exports = { scanIncludes, resolveInclude, isLive };
