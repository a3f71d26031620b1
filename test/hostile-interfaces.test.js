'use strict';
// Interfaces a host should not give, and one it may give by mistake: each is
// refused at its position with a reason, or configures an engine that
// checks scripts without crashing. Dumps and declaration files alike.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFile } = require('child_process');
const { Database } = require('..');
const { ENGINES } = require('../lib/engines');

const declarations = fs.readFileSync(require.resolve('tolvi/interfaces/standard.d.as'), 'utf8');
const dump = fs.readFileSync(require.resolve('tolvi/interfaces/standard.cfg'), 'utf8');

// The standard interface with `from` replaced by `to`.
function edited(text, from, to) {
  assert.ok(text.includes(from), from);
  return text.replace(from, to);
}

// Asserts that `config` is refused, among its refusals with `reason` (a
// string or a pattern) at `at` ("ROW:COL").
function refused(config, at, reason) {
  assert.throws(() => new Database({ config }), (error) => {
    const found = error.refusals.find((r) => `${r.row}:${r.col}` === at &&
      (typeof reason === 'string' ? r.reason === reason : reason.test(r.reason)));
    assert.ok(found, `${at} ${reason}, in:\n${error.message}`);
    return true;
  });
}

const where = (text, from) => {
  const lines = text.slice(0, text.indexOf(from)).split('\n');
  return `${lines.length}:${lines[lines.length - 1].length + 1}`;
};

test('declarations whose tokens end or begin where a name is expected are refused at their position', () => {
  const cases = [
    [`();\n// ${'x'.repeat(480)}`, '1:1', "Expected a declaration before '('"],
    ['(int x);', '1:1', "Expected a declaration before '('"],
    [', uint&out byteCount;', '1:1', "Expected a type and a name before ','"],
    ['int , x;', '1:5', "Expected a type and a name before ','"],
    ['void f();\n(int x);', '2:1', "Expected a declaration before '('"],
    ['namespace n { (); }', '1:15', "Expected a declaration before '('"],
    ['class C { (int x); }', '1:11', "Expected a declaration before '('"],
    ['interface I { (int x); }', '1:15', "Expected a declaration before '('"],
    ['class C { [addref] ; }', '1:20', "Expected a declaration before ';'"],
    ['class C { [addref] (); }', '1:20', "Expected a declaration before '('"],
    ['class C { ~', '1:11', "Expected ';' after this declaration"],
    ['class C { ~;', '1:11', "Expected '~C()'"],
    ['class C { C(int x) ', '1:11', "Expected ';' after this declaration"],
    ['enum E { a = ', '1:10', "Unexpected end of file after 'a'"],
    ['typedef', '1:1', "Expected ';' after this declaration"],
    ['[', '1:1', "Unexpected end of file after '['"],
    ['string s = """abc', '1:1', "Expected ';' after this declaration"],
  ];
  for (const [text, at, reason] of cases) refused(text, at, reason);
});

test('a class named like a primitive is refused as a reserved word is, in declarations and in dumps', () => {
  const cases = [
    ['class const {}', 'const'],
    ['class int {}', 'int'],
    ['class void {}', 'void'],
    ['[value, pod] class double {}', 'double'],
    ['namespace n { class int8 {} }', 'int8'],
    ['class auto {}', 'auto'],
  ];
  for (const [text, name] of cases) {
    refused(text, where(text, 'class'), `Failed to register class ${name}: the name is not a valid identifier, or is a reserved word`);
  }
  for (const line of ['objtype "int" 1', 'objtype "double" 1', 'objtype "const" 1']) {
    const name = line.split('"')[1];
    assert.throws(() => new Database({ config: `${line}\n` }), {
      message: `Invalid interface dump, line 1: Failed to register object type: Failed in call to function 'RegisterObjectType' with '${name}' (Code: asINVALID_NAME, -8): ` +
        'the name is not a valid identifier, or is a reserved word',
    }, line);
  }
});

test('declarations the engine would take and then misuse are refused where they are given', () => {
  const listParameter = /The parameter that receives the pointer to the initialization buffer must be 'int &in'/;
  const notTemplate = (type) => `Failed to register default array type: '${type}' is not a template type itself, such as array<T>`;
  const pragma = '#pragma defaultarray array<T>';
  const list = 'array(int&in list) { repeat T };';
  const cases = [
    [pragma, '#pragma defaultarray array<array<T>>', notTemplate('array<array<T>>')],
    [pragma, '#pragma defaultarray array<int>', notTemplate('array<int>')],
    [pragma, '#pragma defaultarray array<string>', notTemplate('array<string>')],
    [list, 'array(int&out list) { repeat T };', listParameter],
    [list, 'array(float&in list) { repeat T };', listParameter],
    [list, 'array(int list) { repeat T };', /List factory expects|Template list factory expects/],
    ['dictionary(int&in) {', 'dictionary(int&inout) {', /can use &inout/],
    ['grid(int&in list)', 'grid(int&out list)', listParameter],
  ];
  for (const [from, to, reason] of cases) {
    const config = edited(declarations, from, to);
    refused(config, where(config, to), reason);
  }
  assert.throws(() => new Database({ config: edited(dump, 'defarray "array<T>"', 'defarray "array<int>"') }),
    { message: /^Invalid interface dump, line \d+: Failed to register the default array type$/ });
  // The list factory as the engine's helper writes it ($list, or $beh4 before 2.35).
  const [factory, name] = /"array<T>@ (\$\w+)\(int&in, int&in\) \{ repeat T \}"/.exec(dump);
  assert.throws(() => new Database({
    config: edited(dump, factory, `"array<T>@ ${name}(int&in, int&out) { repeat T }"`),
  }), { message: listParameter });
});

test('what the engine can use from such declarations checks scripts as it should', () => {
  const script = 'void f() { int[] a = {1, , 3}; a.insertLast({}); }';
  const check = (config) => {
    const db = new Database({ config });
    db.loadScript('s', script);
    db.build();
    return db.messages().map((m) => `${m.row}:${m.col}: ${m.message}`);
  };
  const candidates = (extra) => [
    '1:1: Compiling void f()',
    "1:34: No matching signatures to 'array::insertLast({...})'",
    '1:34: Candidates are:',
    '1:34: void array::insertLast(const int&in value)',
    ...extra,
  ];
  const insertLast = 'void insertLast(const T&in value);';
  const cases = [
    [[], candidates([])],
    // The list's buffer arrives as an integer either way.
    [['array(int&in list) { repeat T };', 'array(uint&in list) { repeat T };'], candidates([])],
    [['array(int&in list) { repeat T };', 'array(const int&in list) { repeat T };'], candidates([])],
    // Listing a candidate that takes the variable type read before a buffer.
    [[insertLast, `${insertLast}\n  void insertLast(const ?&in value);`],
      candidates(['1:34: void array::insertLast(const ?&in value)'])],
    [['#pragma defaultarray array<T>', '#pragma defaultarray grid<T>'], [
      '1:1: Compiling void f()',
      '1:23: Expected a list enclosed by { } to match pattern',
      "1:22: Previous error occurred while attempting to compile initialization list for type 'int[]'",
      "1:34: No matching symbol 'insertLast'",
    ]],
  ];
  for (const [edit, expected] of cases) {
    const config = edit.length ? edited(declarations, ...edit) : declarations;
    assert.deepStrictEqual(check(config), expected, edit[1]);
  }
});

test('an interface over 16 MiB is refused unread, given as text or included', () => {
  const big = `void f();\n${' '.repeat(16 << 20)}`;
  assert.throws(() => new Database({ config: [{ name: '/host/big.d.as', text: big }] }),
    { message: '/host/big.d.as: is larger than 16 MiB, far more than any interface' });
  assert.throws(() => new Database({ config: big }), { message: 'config: is larger than 16 MiB, far more than any interface' });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-big-'));
  try {
    // Sparse: the size is all there is to it.
    fs.writeFileSync(path.join(dir, 'big.d.as'), '');
    fs.truncateSync(path.join(dir, 'big.d.as'), (16 << 20) + 1);
    assert.throws(() => new Database({ config: [{ name: path.join(dir, 'api.d.as'), text: '#include "big.d.as"\n' }] }), {
      message: `${dir}/api.d.as:1:1: Failed to load declaration file '${dir}/big.d.as': ` +
        'is larger than 16 MiB, far more than any interface',
    });
  } finally {
    fs.rmSync(dir, { recursive: true });
  }
});

test('an interface that takes more than 10 seconds to register is stopped where it got to', async () => {
  // The engine's namespaces grow slower with each: 50,000 take over a minute.
  const STOPPED = 'Reading the interface was stopped after 10 seconds, the limit for an interface';
  const started = Date.now();
  // The dump in a process of its own meanwhile.
  const dumped = new Promise((resolve) => execFile(process.execPath, ['-e', `
    const { Database } = require(${JSON.stringify(require.resolve('..'))});
    let dump = '';
    for (let i = 0; i < 50000; i++) dump += 'namespace "n' + i + '"\\nfunc "void f()"\\n';
    try { new Database({ config: dump }); } catch (error) { console.log(error.message); }`],
  (error, stdout) => resolve(error || stdout)));
  const namespaces = Array.from({ length: 50000 }, (_, i) => `namespace n${i} { void f(); }`).join('\n');
  assert.throws(() => new Database({ config: namespaces }), (error) => {
    assert.strictEqual(error.reason, STOPPED);
    assert.ok(error.row > 1 && error.row < 50000, error.message);
    return true;
  });
  assert.match(String(await dumped), new RegExp(`^Invalid interface dump, line \\d+: ${STOPPED}\n$`));
  assert.ok(Date.now() - started < 25000);
});

test('every engine refuses those declarations, and lists a candidate taking the variable type', () => {
  for (const engine of ENGINES) {
    // The engine's own standard interface where it has one.
    const top = path.dirname(require.resolve('tolvi/interfaces/standard.d.as'));
    const own = fs.existsSync(path.join(top, engine, 'standard.d.as')) ? path.join(top, engine) : top;
    const text = fs.readFileSync(path.join(own, 'standard.d.as'), 'utf8');
    const refusals = [
      ['class int {}', /^config:1:1: Failed to register class int: the name is not a valid identifier/],
      ['objtype "int" 1\n', /^Invalid interface dump, line 1: Failed to register object type: .*asINVALID_NAME/],
      [edited(text, 'defaultarray array<T>', 'defaultarray array<int>'), /'array<int>' is not a template type itself/],
      [edited(text, 'array(int&in list)', 'array(int&out list)'), /must be 'int &in'/],
    ];
    for (const [config, reason] of refusals) {
      assert.throws(() => new Database({ engine, config }), { message: reason }, `${engine}: ${config.slice(0, 40)}`);
    }
    const db = new Database({ engine, config: edited(text, 'void insertLast(const T&in value);',
      'void insertLast(const T&in value);\n  void insertLast(const ?&in value);') });
    db.loadScript('s', 'void f() { array<int> a; a.insertLast({}); }');
    db.build();
    assert.ok(db.messages().some((m) => /::insertLast\(const \?&in value\)$/.test(m.message)), engine);
  }
});
