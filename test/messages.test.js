'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Database } = require('..');
const { check } = require('./helpers');

test('messages come in the engine order: globals first, failed ones after the rest', () => {
  const code = 'void f() { e; }\nint a = b;\nint c = 1;\nint d = 3.5;\n';
  assert.deepStrictEqual(check([['x', code]]), [
    { section: 'x', row: 4, col: 5, type: 2, message: 'Compiling int d' },
    { section: 'x', row: 4, col: 9, type: 1, message: 'Implicit conversion of value is not exact' },
    { section: 'x', row: 2, col: 5, type: 2, message: 'Compiling int a' },
    { section: 'x', row: 2, col: 9, type: 0, message: "No matching symbol 'b'" },
    { section: 'x', row: 1, col: 1, type: 2, message: 'Compiling void f()' },
    { section: 'x', row: 1, col: 12, type: 0, message: "No matching symbol 'e'" },
  ]);
});

test('each entry has exactly the five keys, with fresh values each call', () => {
  const db = new Database();
  db.loadScript('s', 'x');
  db.build();
  const first = db.messages();
  const second = db.messages();
  assert.notStrictEqual(first, second);
  assert.deepStrictEqual(first, second);
  assert.ok(first.length > 0);
  for (const m of first) {
    assert.deepStrictEqual(Object.keys(m), ['section', 'row', 'col', 'type', 'message']);
    assert.strictEqual(Object.getPrototypeOf(m), Object.prototype);
  }
  first[0].message = 'changed';
  assert.notStrictEqual(db.messages()[0].message, 'changed');
});

test('positions count from 1 in bytes of the UTF-8 line', () => {
  const [error] = check([['p', '} void f() {}']]).filter((m) => m.type === 0);
  assert.deepStrictEqual([error.row, error.col], [1, 1]);
  // "é" is two bytes, so x stands at byte column 9, not 8.
  const [later] = check([['p', 'void f() {\n /*é*/ x; }']]).filter((m) => m.type === 0);
  assert.deepStrictEqual([later.row, later.col], [2, 9]);
});

test('non-ASCII and lone surrogates in names round-trip as UTF-8', () => {
  const cases = [
    ['модуль/главный.as', 'модуль/главный.as'],
    ['日本/😀.as', '日本/😀.as'],
    ['bad\uD800name', 'bad\uFFFDname'],
    ['bad\uDC00', 'bad\uFFFD'],
  ];
  for (const [name, expected] of cases) {
    const messages = check([[name, 'void f() { x; }']]);
    assert.deepStrictEqual(messages.map((m) => m.section), [expected, expected], name);
  }
  // Code with a lone surrogate compiles like code with U+FFFD.
  assert.deepStrictEqual(check([['s', 'void f() { /*\uD800*/ x; }']]),
    check([['s', 'void f() { /*\uFFFD*/ x; }']]));
});

test('messages on a new object is an empty array', () => {
  assert.deepStrictEqual(new Database().messages(), []);
});
