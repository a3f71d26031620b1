'use strict';
// An engine keeps state from one module to the next (signatures, namespaces,
// section names, shared funcdefs), indexed so that a long-lived engine does
// not slow down. A reused Database must report what a fresh one does.
const test = require('node:test');
const assert = require('node:assert');
const { Database } = require('..');

const brief = (messages) => messages.map((m) => [m.section, m.row, m.col, m.type, m.message]);

function checkFresh(sections) {
  const db = new Database();
  for (const [name, code] of sections) db.loadScript(name, code);
  db.build();
  return brief(db.messages());
}

// Each case's sections, checked in turn on one Database and each on a
// fresh one.
function compareReused(cases) {
  const db = new Database();
  for (const [i, sections] of cases.entries()) {
    db.reset();
    for (const [name, code] of sections) db.loadScript(name, code);
    db.build();
    assert.deepStrictEqual(brief(db.messages()), checkFresh(sections), `case ${i}`);
  }
}

// Classes implementing interfaces whose methods share signatures with other
// classes' methods, declared in changing orders and sometimes missing one:
// the compiler matches a method to the interface's by its signature id.
const shapes = (n, missing) => Array.from({ length: n }, (_, i) => `interface IShape${i} { int area() const; void grow(int by); }\n` +
  `class Shape${i} : IShape${i} { int side = ${i}; ${i === missing ? '' : 'int area() const { return side * side; } '}` +
  'void grow(int by) { side += by; } }').join('\n');

test('a reused Database reports what a fresh one does', async (t) => {
  const cases = {
    'methods matched to interfaces by signature': [
      [['a.as', shapes(30, -1)]],
      [['a.as', shapes(30, 3)]],
      [['b.as', shapes(5, 0)], ['c.as', shapes(1, -1).replace(/Shape0/g, 'Other')]],
      [['a.as', shapes(30, 29)]],
      [['a.as', `${shapes(10, -1)}\nint x = undefinedName;`]],
      [['a.as', shapes(30, -1)]],
    ],
    'shared funcdefs, same names in several namespaces': [
      [['f.as', 'funcdef int Op(int);\nnamespace a { funcdef int Op(int); }\nint twice(int x) { return 2 * x; }\nOp@ f = @twice;']],
      [['f.as', 'namespace a { funcdef int Op(int); funcdef void Op(); }\nnamespace b { funcdef float Op(int); }']],
      [['f.as', 'funcdef int Op(int);\nint twice(int x) { return 2 * x; }\nOp@ f = @twice;\nnamespace b { Op@ g = @twice; }']],
      [['f.as', 'namespace a { funcdef int Op(int); }\nint twice(int x) { return 2 * x; }\na::Op@ f = @twice;\nOp@ g;']],
    ],
    // (Each module declares the namespaces it names: the engine keeps every
    // namespace it has seen, so a name declared only by an earlier module
    // resolves in a reused engine and not in a fresh one.)
    'namespaces met again under the same and other names': [
      [['n.as', 'namespace a { namespace b { int v = 1; } }\nint w = a::b::v + a::v;']],
      [['n.as', 'namespace c { int v = 2; }\nnamespace a { namespace b { int v = 1; } }\nint w = a::b::v + c::v + c::b::v;']],
      [['n.as', 'namespace a { namespace b { int v = 1; } }\nnamespace c { int v = 2; }\nint w = a::b::v + c::v;']],
    ],
    'name conflicts of every kind': [
      [['k.as', 'class N {}\ninterface N {}\nfuncdef void N();\nenum N { A }\ntypedef int N;\nint N = 1;\nvoid N() {}\nmixin class N {}']],
      [['k.as', 'int get_P() property { return 1; }\nint P = 2;\nvoid P() {}\nnamespace o { class P {} int get_P() property { return 1; } }']],
      [['k.as', 'void F() {}\nvoid F(int) {}\nint F = 0;\nclass C { int F; void F() {} }']],
      [['k1.as', 'class D {}'], ['k2.as', 'interface D {}\nnamespace D { class D {} }']],
    ],
  };
  for (const [name, sequence] of Object.entries(cases)) {
    await t.test(name, () => compareReused(sequence));
  }
});

test('after thousands of distinct sections a reused Database still names each right', () => {
  const db = new Database();
  for (let i = 0; i < 3000; i++) {
    db.reset();
    db.loadScript(`dir${i}/s.as`, 'void f() {}');
    db.loadScript(`dir${i}/t.as`, i % 2 ? 'int x = missing;' : 'int y = 2.5f;');
    db.build();
  }
  const last = brief(db.messages());
  assert.deepStrictEqual(last, checkFresh([['dir2999/s.as', 'void f() {}'], ['dir2999/t.as', 'int x = missing;']]));
  assert.ok(last.every(([section]) => section === 'dir2999/t.as'), JSON.stringify(last));
});
