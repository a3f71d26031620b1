'use strict';
// Positions between the engine (rows from 1, byte columns from 1) and a
// client (lines and characters from 0, in UTF-16 or UTF-8), on their own.
const { describe, test } = require('node:test');
const assert = require('node:assert');
const {
  UTF8, UTF16, chooseEncoding, engineLines, enginePosition, engineRange, engineRowColumn, lineAt, toUtf16Position,
} = require('../lib/positions');

describe('positions', () => {
  test('UTF-8 is chosen only when the client offers it', () => {
    for (const [capabilities, encoding] of [
      [{ general: { positionEncodings: ['utf-16', 'utf-8'] } }, UTF8],
      [{ general: { positionEncodings: ['utf-32', 'utf-16'] } }, UTF16],
      [{ general: { positionEncodings: 'utf-8' } }, UTF16],
      [{}, UTF16],
      [undefined, UTF16],
    ]) assert.strictEqual(chooseEncoding(capabilities), encoding, JSON.stringify(capabilities));
  });

  test('an engine position is the token there, in either encoding', () => {
    // "é" is 2 bytes and 1 unit, "😀" 4 bytes and 2 units.
    const engine = engineLines('int x;\nstring é😀 = y + 1;\n');
    for (const [encoding, start, end] of [[UTF16, 13, 14], [UTF8, 16, 17]]) {
      assert.deepStrictEqual(engineRange(engine, 2, 17, encoding),
        { start: { line: 1, character: start }, end: { line: 1, character: end } }, encoding);
    }
    // Operators longest first; a column of 0 covers the line's text.
    assert.deepStrictEqual(engineRange(engineLines('a >>>= 1;'), 1, 3, UTF16).end, { line: 0, character: 6 });
    assert.deepStrictEqual(engineRange(engineLines('  int x;  '), 1, 0, UTF16),
      { start: { line: 0, character: 2 }, end: { line: 0, character: 8 } });
    // Row 0 speaks of the whole section: its first position.
    assert.deepStrictEqual(engineRange(engine, 0, 0, UTF16).end, { line: 0, character: 0 });
  });

  test('a lone "\\r" ends a client\'s line but not an engine row', () => {
    const engine = engineLines('int a;\rint b = c;\nint d;');
    assert.deepStrictEqual(engine.first, [0, 2]);
    // `c` is on engine row 1 at byte 16, on the client's line 1 at 8.
    assert.deepStrictEqual(engineRange(engine, 1, 16, UTF16),
      { start: { line: 1, character: 8 }, end: { line: 1, character: 9 } });
    assert.deepStrictEqual(enginePosition(engine, { line: 1, character: 8 }, UTF16).col, 16);
    assert.deepStrictEqual(enginePosition(engine, { line: 2, character: 4 }, UTF16).row, 2);
  });

  test('a client position maps back to the engine\'s row and byte column', () => {
    const engine = engineLines('string é😀 = y;');
    for (const [encoding, character] of [[UTF16, 13], [UTF8, 16]]) {
      const { row, col } = enginePosition(engine, { line: 0, character }, encoding);
      assert.deepStrictEqual([row, col], [1, 17], encoding);
    }
  });

  test('the bytes of a file that are not UTF-8 count as the client shows them', () => {
    // 0xff is one byte the client shows as one character.
    const engine = engineLines(Buffer.from([0x2f, 0x2a, 0xff, 0x2a, 0x2f, 0x20, 0x78]));
    assert.deepStrictEqual(engineRange(engine, 1, 7, UTF16).start, { line: 0, character: 6 });
  });

  test('the engine\'s row and column of an index, a client\'s line and UTF-16 edits', () => {
    assert.deepStrictEqual(engineRowColumn('ab\ncé d', 6), { row: 2, col: 5 });
    assert.strictEqual(lineAt('a\r\nb\rc\nd', 2), 'c');
    assert.strictEqual(lineAt('a', 3), '');
    assert.deepStrictEqual(toUtf16Position('é😀x', { line: 0, character: 6 }, UTF8), { line: 0, character: 3 });
    assert.deepStrictEqual(toUtf16Position('é😀x', { line: 0, character: 6 }, UTF16), { line: 0, character: 6 });
  });
});
