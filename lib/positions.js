'use strict';
// Positions between the engine and an editor or a report. The engine counts rows from 1
// and columns in bytes of the UTF-8 line, from 1; the client counts lines and
// characters from 0, characters in UTF-16 code units unless it agreed to
// UTF-8 (then in bytes).

const UTF8 = 'utf-8';
const UTF16 = 'utf-16';

// Picks UTF-8 when the client offers it: the engine's own unit.
function chooseEncoding(capabilities) {
  const offered = capabilities && capabilities.general && capabilities.general.positionEncodings;
  return Array.isArray(offered) && offered.includes(UTF8) ? UTF8 : UTF16;
}

const utf8Length = (code) => (code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4);

// The index in `line` (a JS string) of the character that starts at `bytes`
// bytes into its UTF-8 form; the line's length past its end.
function indexAtByte(line, bytes) {
  let index = 0;
  for (let seen = 0; index < line.length && seen < bytes;) {
    const code = line.codePointAt(index);
    seen += utf8Length(code);
    index += code > 0xffff ? 2 : 1;
  }
  return index;
}

// The client's character offset of `index` (UTF-16 units into `line`).
function characterAt(line, index, encoding) {
  return encoding === UTF8 ? Buffer.byteLength(line.slice(0, index)) : index;
}

// The UTF-16 index of a client's character offset.
function indexAtCharacter(line, character, encoding) {
  return encoding === UTF8 ? indexAtByte(line, character) : Math.min(character, line.length);
}

// One token of AngelScript: a name, a number, a string or character
// constant, an operator (longest first) or any other single character.
const TOKEN = new RegExp([
  '[A-Za-z_\\u{80}-\\u{10ffff}][\\w\\u{80}-\\u{10ffff}]*',
  '\\.?\\d(?:[eE][+-]|[\\w.])*',
  '"""[^]*?(?:"""|$)',
  '"(?:[^"\\\\]|\\\\.)*"?',
  "'(?:[^'\\\\]|\\\\.)*'?",
  '>>>=|<<=|>>=|\\*\\*=|>>>|\\.\\.\\.|!is\\b|::|&&|\\|\\||\\^\\^|\\+\\+|--|<<|>>|\\*\\*|[-+*/%&|^=!<>]=',
  '\\S',
].join('|'), 'uy');

// A line as text, from a string or from a file's bytes.
const textOf = (line) => (typeof line === 'string' ? line : line.toString('utf8'));

// The UTF-16 index of byte column `col` (from 1) of `line`. From a file's
// bytes, a byte that is not UTF-8 counts once, as a client shows it.
const indexAtColumn = (line, col) => (typeof line === 'string'
  ? indexAtByte(line, col - 1) : line.subarray(0, col - 1).toString('utf8').length);

// The range of the token at byte column `col` (from 1) of `line` (a string,
// or a Buffer of the file's bytes), in the client's encoding. A column of 0
// (the engine knows only the row) covers the line's text; a position on
// blanks or past the end is empty.
function tokenRange(line, lineNumber, col, encoding) {
  const text = textOf(line);
  let start;
  let end;
  if (col > 0) {
    start = indexAtColumn(line, col);
    TOKEN.lastIndex = start;
    const match = TOKEN.exec(text);
    end = match ? start + match[0].length : start;
  } else {
    start = text.length - text.trimStart().length;
    end = text.trimEnd().length;
    if (end < start) end = start;
  }
  return {
    start: { line: lineNumber, character: characterAt(text, start, encoding) },
    end: { line: lineNumber, character: characterAt(text, end, encoding) },
  };
}

// The lines of `text` (a string or a Buffer), without their line breaks.
function splitLines(text) {
  if (typeof text === 'string') return text.split(/\r?\n/);
  const lines = [];
  for (let start = 0; start <= text.length;) {
    let end = text.indexOf(10, start);
    if (end < 0) end = text.length;
    lines.push(text.subarray(start, end > start && text[end - 1] === 13 ? end - 1 : end));
    start = end + 1;
  }
  return lines;
}

// The range of an engine position (row from 1, byte column from 1) among
// `lines`. Row 0, a message about the whole section, is its first position.
function engineRange(lines, row, col, encoding) {
  if (row < 1) return { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } };
  return tokenRange(lines[row - 1] || '', row - 1, col, encoding);
}

// Line `n` (from 0) of `text`, found without splitting the whole text.
function lineAt(text, n) {
  let start = 0;
  for (let i = 0; i < n && start >= 0; i++) start = text.indexOf('\n', start) + 1 || -1;
  if (start < 0) return '';
  const end = text.indexOf('\n', start);
  return text.slice(start, end < 0 ? text.length : end).replace(/\r$/, '');
}

// The range of `length` bytes from byte column `col` (from 1) of line `row`
// (from 1) among `lines`, in the client's encoding: a name the engine
// resolved.
function spanRange(lines, row, col, length, encoding) {
  const line = lines[row - 1] || '';
  const text = textOf(line);
  const start = indexAtColumn(line, col);
  const end = indexAtColumn(line, col + length);
  return {
    start: { line: row - 1, character: characterAt(text, start, encoding) },
    end: { line: row - 1, character: characterAt(text, end, encoding) },
  };
}

// The engine's byte column (from 1) of a client's character on `line`.
function columnAt(line, character, encoding) {
  return Buffer.byteLength(line.slice(0, indexAtCharacter(line, character, encoding))) + 1;
}

// A client's position converted to UTF-16, the unit TextDocument edits in.
function toUtf16Position(text, position, encoding) {
  if (encoding !== UTF8) return position;
  const line = lineAt(text, position.line);
  return { line: position.line, character: indexAtCharacter(line, position.character, encoding) };
}

module.exports = {
  UTF8, UTF16, chooseEncoding, characterAt, columnAt, engineRange, indexAtColumn, lineAt,
  spanRange, splitLines, textOf, toUtf16Position,
};
