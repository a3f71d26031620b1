'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Database } = require('..');
const { check, loadMessages, fixtureDir, errors } = require('./helpers');

const STILL_IN_USE = 'The module is still in use and cannot be rebuilt. ' +
  'Discard it and request another module';
const brief = (messages) => messages.map((m) => [m.section, m.row, m.col, m.type, m.message]);

test('loadScript refuses bad arguments and changes nothing', () => {
  const cases = [
    [[], { message: 'Not enough arguments' }],
    [['only-a-name'], { message: 'Not enough arguments' }],
    [[1, 'void f() {}'], { name: 'TypeError', message: 'A string was expected' }],
    [['a', 2], { name: 'TypeError', message: 'A string was expected' }],
    [['a', null], { name: 'TypeError', message: 'A string was expected' }],
    [[{ toString: () => 'a' }, 'void f() {}'], { name: 'TypeError' }],
  ];
  for (const [args, expected] of cases) {
    const db = new Database();
    assert.throws(() => db.loadScript(...args), expected, JSON.stringify(args));
    // Nothing was added: the section name is still free.
    db.loadScript('a', 'void f() { x; }');
    db.build();
    assert.deepStrictEqual(errors(db.messages()).map((m) => m.message),
      ["No matching symbol 'x'"]);
  }
});

test('methods return what they promise and ignore extra arguments', () => {
  const db = new Database();
  assert.strictEqual(db.reset(1, 2), undefined);
  assert.strictEqual(db.loadScript('a', 'void f() {}', 'extra'), undefined);
  assert.strictEqual(db.build('x'), 0);
  assert.deepStrictEqual(db.messages('x'), []);
});

test('build with nothing loaded reports nothing, on a new object and after reset', () => {
  const db = new Database();
  assert.strictEqual(db.build(), 0);
  assert.deepStrictEqual(db.messages(), []);
  db.loadScript('a', 'void f() { x; }');
  db.build();
  db.reset();
  assert.strictEqual(db.build(), 0);
  assert.deepStrictEqual(db.messages(), []);
});

test('a NUL cuts the section name and the code', () => {
  assert.deepStrictEqual(brief(check([['a\0b', 'void f() { x; }\0 y z']])), [
    ['a', 1, 1, 2, 'Compiling void f()'],
    ['a', 1, 12, 0, "No matching symbol 'x'"],
  ]);
  // The cut name is the recorded one: 'a\0c' is the same section as 'a'.
  assert.deepStrictEqual(check([['a\0b', 'void f() {}'], ['a\0c', 'void g() { x; }']]), []);
});

test('a section name is taken once per module; reset frees it', () => {
  const db = new Database();
  db.loadScript('s', 'void f() {}');
  db.loadScript('s', 'void g() { x; }');
  db.build();
  assert.deepStrictEqual(db.messages(), []);
  db.reset();
  db.loadScript('s', 'void g() { x; }');
  db.build();
  assert.deepStrictEqual(errors(db.messages()).map((m) => m.message), ["No matching symbol 'x'"]);
});

test('a top-level #pragma drops its section; inside a function the compiler sees it', () => {
  const db = new Database();
  db.loadScript('p', '#pragma once\nvoid f() { x; }');
  assert.deepStrictEqual(brief(db.messages()), [['p', 0, 0, 0, 'Invalid #pragma directive']]);
  db.loadScript('p', 'void g() {}'); // the rejected name stays recorded
  db.build();
  assert.deepStrictEqual(db.messages(), [], 'build clears load-time messages');

  const inBody = check([['q', 'void f() {\n#pragma once\n}']]);
  assert.deepStrictEqual(brief(inBody)[0], ['q', 1, 1, 2, 'Compiling void f()']);
  assert.ok(errors(inBody).length > 0 && errors(inBody).every((m) => m.row === 2));
});

test('reset keeps the messages; only build clears them', () => {
  const db = new Database();
  db.loadScript('p', '#pragma x');
  db.reset();
  assert.strictEqual(db.messages().length, 1);
  db.build();
  assert.deepStrictEqual(db.messages(), []);
});

test('a comment-only section builds nothing', () => {
  assert.deepStrictEqual(brief(check([['c', '// only a comment\n']])),
    [['', 0, 0, 0, 'Nothing was built in the module']]);
});

test('a second build without reset compiles nothing and loads nothing', () => {
  const db = new Database();
  db.loadScript('a', 'void f() {}');
  db.build();
  assert.strictEqual(db.build(), 0);
  assert.deepStrictEqual(db.messages(), []);
  db.loadScript('a', 'void f() { x; }'); // already recorded
  db.build();
  assert.deepStrictEqual(db.messages(), []);
});

test('a module held by its globals cannot be rebuilt until reset', () => {
  const db = new Database();
  db.loadScript('a', 'class A {} A a;');
  db.build();
  assert.deepStrictEqual(db.messages(), []);
  db.build();
  assert.deepStrictEqual(brief(db.messages()), [['', 0, 0, 0, STILL_IN_USE]]);
  db.reset();
  db.loadScript('a', 'class A {} A a; void f() { x; }');
  db.build();
  assert.deepStrictEqual(errors(db.messages()).map((m) => m.message), ["No matching symbol 'x'"]);
});

test('a failing global initialiser is reported with its exception', () => {
  const code = 'int f() {\n  int a = 0;\n  return 1 / a;\n}\nint g = f();\nint h = f();\n';
  assert.deepStrictEqual(brief(check([['g', code]])), [
    ['g', 5, 5, 0, "Failed to initialize global variable 'g'"],
    ['g', 3, 0, 2, "Exception 'Divide by zero' in 'int f()'"],
  ]);
});

test('code given as bytes is compiled as those bytes, whole, like an included file', () => {
  const latin1 = Buffer.from('void f() { /*\xe9\xe9*/ x; }', 'latin1');
  const dir = fixtureDir({ 'old.as': latin1 });
  const included = check([[`${dir}/main`, '#include "old.as"']]);
  const fromBytes = check([[`${dir}/old.as`, latin1]]);
  assert.deepStrictEqual(brief(fromBytes), [
    [`${dir}/old.as`, 1, 1, 2, 'Compiling void f()'],
    [`${dir}/old.as`, 1, 19, 0, "No matching symbol 'x'"],
  ]);
  assert.deepStrictEqual(fromBytes, included);
  // The same text as a string is UTF-8: each byte above 127 takes two.
  assert.strictEqual(check([['a', latin1.toString('latin1')]])[1].col, 21);

  // A view is read from its own offset; a NUL does not end the bytes.
  const view = new Uint8Array(Buffer.from('xxvoid f() { y; }')).subarray(2);
  assert.deepStrictEqual(brief(errors(check([['v', view]]))),
    [['v', 1, 12, 0, "No matching symbol 'y'"]]);
  assert.deepStrictEqual(brief(check([['n', Buffer.from('void f() {}\0 x')]])),
    [['n', 1, 12, 0, "Unexpected token '<unrecognized token>'"]]);
  assert.deepStrictEqual(check([['e', new Uint8Array(0)]]),
    [{ section: '', row: 0, col: 0, type: 0, message: 'Nothing was built in the module' }]);
  // Other typed arrays are not bytes of a file.
  assert.throws(() => new Database().loadScript('a', new Int16Array(2)),
    { name: 'TypeError', message: 'A string was expected' });
});

test('a prelude is compiled into each module, before its first section', () => {
  const prelude = [
    { name: '/host/base.as', code: 'class Base { int hp = 1; }\n' },
    { name: '/host/consts.as', code: Buffer.from('const int thisScript = 7; void warn() { int x = 1.5; }\n') },
  ];
  const db = new Database({ prelude });
  for (let i = 0; i < 2; i++) {
    db.loadScript('/game/orc.as', 'class Orc : Base { void f() { hp = thisScript; } }');
    db.build();
    assert.deepStrictEqual(brief(db.messages()), [
      ['/host/consts.as', 1, 27, 2, 'Compiling void warn()'],
      ['/host/consts.as', 1, 49, 1, 'Implicit conversion of value is not exact'],
    ]);
    db.reset();
  }
  // Nothing loaded, nothing built; a section of a prelude's name is the prelude's.
  db.build();
  assert.deepStrictEqual(db.messages(), []);
  db.loadScript('/host/base.as', 'void f() { nope; }');
  db.build();
  assert.strictEqual(errors(db.messages()).length, 0);
  for (const wrong of [{}, [{ name: 'a' }], [{ name: 1, code: '' }], ['a']]) {
    assert.throws(() => new Database({ prelude: wrong }), {
      name: 'TypeError', message: "The option 'prelude' must be an array of { name, code }: code a string or a Uint8Array",
    });
  }
});
