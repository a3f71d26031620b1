'use strict';
// An engine keeps state from one module to the next (signatures, namespaces,
// section names, shared funcdefs), indexed so that a long-lived engine does
// not slow down. A reused Database must report what a fresh one does.
const test = require('node:test');
const assert = require('node:assert');
const { Database } = require('..');
const { Checker } = require('tolvi/checker');

const brief = (messages) => messages.map((m) => [m.section, m.row, m.col, m.type, m.message]);

// A check's messages, and with `record` what it recorded.
function checkOn(db, sections, record) {
  for (const [name, code] of sections) db.loadScript(name, code);
  db.build(record ? { symbols: true } : undefined);
  return record ? { messages: brief(db.messages()), symbols: db.symbols() } : brief(db.messages());
}

const checkFresh = (sections, options) => checkOn(new Database(options), sections, false);

// Each case's sections, checked in turn on one Database and each on a
// fresh one.
function compareReused(cases, options, record = false) {
  const db = new Database(options);
  for (const [i, sections] of cases.entries()) {
    db.reset();
    assert.deepStrictEqual(checkOn(db, sections, record), checkOn(new Database(options), sections, record), `case ${i}`);
  }
}

// Enums named every way a script names their values, enums of the same
// values, enums used as types of templates and of properties.
const ENUMS = [
  [['e.as', 'enum A { X, Y = X + 2, Z }\nenum B { Y, W }\nint f() { return X + Z + A::Y + B::Y + W; }']],
  [['e.as', 'enum A { X, Y, X }\nint f() { A a = X; return a + Y; }']],
  [['e.as', 'enum A { X, Y }\nenum B { X }\nint f() { return X; }\nint g() { return A::X + B::X; }']],
  [['e.as', 'namespace n { enum A { X, Y } }\nclass C { n::A a = n::Y; array<n::A> all = { n::X, n::Y }; }\nint f() { C c; return c.all[1] + n::A::X; }']],
  [['e.as', 'shared enum S { P, Q }\nenum A { X }\nS s = Q;\nint f() { return P + X; }']],
];

test('enum values are found by name as before, checked again and again on one Database', () => {
  compareReused([...ENUMS, ...ENUMS, ...ENUMS]);
});

test('recording builds on a reused Database record what a fresh one does', () => {
  compareReused([...ENUMS, [['a.as', shapes(20, -1)]], ...ENUMS, [['a.as', shapes(20, 4)]], ...ENUMS], undefined, true);
});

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
      // The same again: every other module is given its function ids in
      // the reverse order
      [['a.as', shapes(30, -1)]],
      [['a.as', shapes(30, 7)]],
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

// An earlier module declares these namespaces; the engine keeps them all,
// but for the next module they no longer exist.
const DECLARES = 'namespace a { class C { int v; } interface I {} enum E { X } funcdef void F(); void f() {} int g;\n' +
  '  namespace b { class D {} } }';
const AFTER_DISCARDED_NAMESPACES = {
  'a return type': 'a::C@ f() { return null; }',
  'a base class': 'class X : a::C {}',
  'an interface': 'class X : a::I {}',
  'a funcdef': 'a::F@ fp;',
  'parameters and a default argument': 'void h(a::C@ c, a::E e = a::X) {}',
  'a nested namespace, its parent declared again': 'namespace a {}\na::b::D@ d;',
  'a nested namespace': 'a::b::D@ d;',
  'a variable in another namespace': 'namespace z { a::C@ c; }',
  'calls, properties and enum values': 'void h() { a::f(); a::g = 1; int x = a::E::X + a::X; }',
  'locals and constructors': 'void h() { a::C c; a::b::D d; a::C@ e = a::C(); }',
  'an external shared class': 'namespace a { external shared class C; }',
};

test('a namespace only an earlier module declared does not exist', async (t) => {
  const sequence = Object.values(AFTER_DISCARDED_NAMESPACES).flatMap((code) => [
    [['first.as', DECLARES]],
    [['second.as', code]],
  ]);
  await t.test('through one Database', () => compareReused(sequence));
  await t.test('in the sections of one build, declared by a later section', () => compareReused([
    [['first.as', DECLARES]],
    [['use.as', 'a::C@ c;\na::b::D@ d;'], ['decl.as', 'namespace a { class C {} namespace b { class D {} } }']],
  ]));
  // A second build compiles only what was loaded since the first.
  await t.test('after a build of the same Database without reset', () => {
    const db = new Database();
    db.loadScript('first.as', DECLARES);
    db.build();
    for (const [i, code] of Object.values(AFTER_DISCARDED_NAMESPACES).entries()) {
      db.loadScript(`second${i}.as`, code);
      db.build();
      assert.deepStrictEqual(brief(db.messages()), checkFresh([[`second${i}.as`, code]]), code);
    }
  });
  await t.test('through one checker process', async () => {
    const checker = new Checker({ jobs: 1 });
    try {
      for (const [i, sections] of sequence.entries()) {
        const project = sections.map(([name, code]) => ({ name, code }));
        assert.deepStrictEqual(brief(await checker.check(project)), checkFresh(sections), `case ${i}`);
      }
    } finally {
      checker.close();
    }
  });
  // The host's namespaces outlive every module, also one that declared the
  // same namespace and was discarded.
  await t.test('while the host\'s own namespaces stay', () => compareReused([
    [['a.as', 'namespace game { class Mine {} namespace inner { int n; } }\ngame::Mine@ m;']],
    [['b.as', 'game::Entity@ e;\ngame::Mine@ m;\nint k = game::inner::n;\nvoid f() { game::spawn(); }']],
    [['c.as', 'namespace game { void own() {} }\nvoid f() { game::own(); game::spawn(); }']],
    [['d.as', 'game::Entity@ e;\nvoid f() { game::own(); }']],
  ], { config: 'namespace game { class Entity {} void spawn(); }' }));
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
