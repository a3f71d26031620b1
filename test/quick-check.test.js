'use strict';
// The quick check of an edit inside one function, against the full check
// of the same text on the real engine: what it merges is what the full
// check says.
const test = require('node:test');
const assert = require('node:assert');
const { Database } = require('..');
const { SymbolIndex } = require('../lib/lsp/symbol-index');
const { editedFunction, blankBodies, mergeMessages } = require('../lib/lsp/quick-check');

const FILE = '/w/main.as';
const TEXT = [
  'class Box {',
  '  int size = 0;',
  '  int grow(int by) {',
  '    size += by;',
  '    return size;',
  '  }',
  '}',
  'int twice(int x) { return x * 2; }',
  'void f() {',
  '  Box b;',
  '  b.grow(1);',
  '}',
  'funcdef int Op(int);',
  'void g() {',
  '  float y = twice(1);',
  '  Op@ op = function(v) {',
  '    return v + 1;',
  '  };',
  '  undefinedName;',
  '}',
  '',
].join('\n');

const check = (text, symbols = false) => {
  const db = new Database();
  db.loadScript(FILE, text);
  db.build({ symbols });
  return { messages: db.messages(), symbols: symbols ? db.symbols() : null };
};

test('an edit inside one body: the others blanked, what it says merged, as the full check says', () => {
  const last = check(TEXT, true);
  const index = new SymbolIndex(last.symbols, { texts: new Map([[FILE, TEXT]]) });
  // [what the edit replaces, with what]
  const edits = [
    ['  b.grow(1);\n', '  b.grow(1);\n  b.shrink();\n  int z = "s";\n'],
    ['    size += by;\n', '    size += bye;\n'],
    ['  float y = twice(1);\n', '  float y = twice(1);\n'.repeat(3)],
    ['    return v + 1;\n', '    return v + nope;\n'], // in a lambda: its function's body is kept whole
  ];
  for (const [from, to] of edits) {
    const text = TEXT.replace(from, to);
    const edited = editedFunction(index, FILE, TEXT, text);
    assert.ok(edited, to);
    const extents = index.declaredIn(FILE).filter((s) => s.kind === 'function' || s.kind === 'method')
      .map((s) => s.extent).map((e) => (e.start.row > edited.extent.end.row
        ? { start: { ...e.start, row: e.start.row + edited.delta }, end: { ...e.end, row: e.end.row + edited.delta } } : e));
    const blanked = blankBodies(text, extents, edited.extent.start.row);
    assert.strictEqual(blanked.split('\n').length, text.split('\n').length);
    const quick = check(blanked).messages;
    // The same diagnostics; the engine's order may differ, which the
    // editor shows by place anyway.
    const sorted = (list) => list.map((m) => JSON.stringify(m)).sort();
    assert.deepStrictEqual(sorted(mergeMessages(last.messages, quick, FILE, edited)), sorted(check(text).messages), to);
  }
  // An edit of a declaration, or across two functions, is no edit of one body.
  assert.strictEqual(editedFunction(index, FILE, TEXT, TEXT.replace('void f() {', 'void f(int a) {')), null);
  assert.strictEqual(editedFunction(index, FILE, TEXT, TEXT.replace('}\nvoid g() {\n', '')), null);
});
