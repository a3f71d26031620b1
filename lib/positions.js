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

// The UTF-16 indexes [start, end) in `text` of the token at byte column
// `col` (from 1) of `line` (a string, or a Buffer of the file's bytes). A
// column of 0 (the engine knows only the row) covers the line's text; a
// position on blanks or past the end is empty.
function tokenSpan(line, text, col) {
  if (col > 0) {
    const start = indexAtColumn(line, col);
    TOKEN.lastIndex = start;
    const match = TOKEN.exec(text);
    return [start, match ? start + match[0].length : start];
  }
  const start = text.length - text.trimStart().length;
  return [start, Math.max(start, text.trimEnd().length)];
}

// The lines of `text` (a string or a Buffer), without their line breaks,
// as the engine counts rows: only "\n" (or "\r\n") ends one.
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

// How many times `unit` occurs in `text` (a string, or a Buffer and a byte).
const countOf = (text, unit) => {
  let count = 0;
  for (let i = text.indexOf(unit); i >= 0; i = text.indexOf(unit, i + 1)) count++;
  return count;
};
const countCRs = (line) => countOf(line, typeof line === 'string' ? '\r' : 13);

// The engine's lines of `text` and, for each, the client's number of the
// line it starts: the client also ends a line at a lone "\r", which the
// engine does not.
function engineLines(text) {
  const lines = splitLines(text);
  const first = new Array(lines.length);
  for (let i = 0, line = 0; i < lines.length; i++) {
    first[i] = line;
    line += 1 + countCRs(lines[i]);
  }
  return { lines, first };
}

// The engine's row (from 1) and byte column (from 1) of UTF-16 index
// `index` into `text`.
function engineRowColumn(text, index) {
  const before = text.slice(0, index);
  const start = before.lastIndexOf('\n') + 1;
  return { row: countOf(before, '\n') + 1, col: Buffer.byteLength(before.slice(start)) + 1 };
}

// The client's position of UTF-16 index `index` into `text`, engine line
// `row` (from 0) of `engine` (engineLines).
function clientPosition(engine, row, text, index, encoding) {
  let line = engine.first[row] ?? row;
  let start = 0;
  for (let cr = text.indexOf('\r'); cr >= 0 && cr < index; cr = text.indexOf('\r', cr + 1)) {
    line++;
    start = cr + 1;
  }
  return { line, character: characterAt(text.slice(start), index - start, encoding) };
}

// The client's range of UTF-16 indexes [start, end) of engine line `row`
// (from 1) of `engine` (engineLines).
function lineRange(engine, row, start, end, encoding) {
  const text = textOf(engine.lines[row - 1] || '');
  return {
    start: clientPosition(engine, row - 1, text, start, encoding),
    end: clientPosition(engine, row - 1, text, end, encoding),
  };
}

// The client's range of an engine position (row from 1, byte column from 1)
// in `engine` (engineLines). Row 0, a message about the whole section, is
// its first position.
function engineRange(engine, row, col, encoding) {
  if (row < 1) return { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } };
  const line = engine.lines[row - 1] || '';
  const [start, end] = tokenSpan(line, textOf(line), col);
  return lineRange(engine, row, start, end, encoding);
}

// Line `n` (from 0) of `text` as the client counts lines, found without
// splitting the whole text.
function lineAt(text, n) {
  const BREAK = /\r\n?|\n/g;
  let start = 0;
  for (let i = 0; i < n; i++) {
    if (!BREAK.exec(text)) return '';
    start = BREAK.lastIndex;
  }
  BREAK.lastIndex = start;
  const end = BREAK.exec(text);
  return text.slice(start, end ? end.index : text.length);
}

// The engine's row (from 1), byte column (from 1) and line text of a
// client's position in `engine` (engineLines).
function enginePosition(engine, { line, character }, encoding) {
  let row = 0;
  while (row + 1 < engine.first.length && engine.first[row + 1] <= line) row++;
  const text = textOf(engine.lines[row] || '');
  // The client's line may be a part of the engine's, after a lone "\r".
  let start = 0;
  for (let n = engine.first[row] ?? row; n < line; n++) {
    const cr = text.indexOf('\r', start);
    if (cr < 0) break;
    start = cr + 1;
  }
  const piece = text.slice(start).split('\r')[0];
  const index = start + indexAtCharacter(piece, character, encoding);
  return { row: row + 1, col: Buffer.byteLength(text.slice(0, index)) + 1, line: text };
}

// A client's position converted to UTF-16, the unit TextDocument edits in.
function toUtf16Position(text, position, encoding) {
  if (encoding !== UTF8) return position;
  const line = lineAt(text, position.line);
  return { line: position.line, character: indexAtCharacter(line, position.character, encoding) };
}

module.exports = {
  UTF8, UTF16, chooseEncoding, engineLines, enginePosition, engineRange, engineRowColumn, lineRange, indexAtColumn,
  lineAt, splitLines, textOf, toUtf16Position,
};
