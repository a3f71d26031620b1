'use strict';
// Checking against a host's interface dump, and words for #if.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { Database } = require('..');
const { errors, sdkDir } = require('./helpers');

const samples = path.join(sdkDir(), 'samples');
const runnerDump = fs.readFileSync(path.join(samples, 'asbuild', 'bin', 'config.txt'), 'utf8');

function checkWith(options, sections) {
  const db = new Database(options);
  for (const [name, code] of sections) db.loadScript(name, code);
  db.build();
  return db.messages();
}

const brief = (messages) => messages.map((m) => [m.row, m.col, m.type, m.message]);

test('options of the wrong type are a TypeError naming the option', () => {
  const cases = [
    [{ config: 1 }, /'config'/],
    [{ config: null }, /'config'/],
    [{ config: Buffer.from('') }, /'config'/],
    [{ defines: 'A' }, /'defines'/],
    [{ defines: [1] }, /'defines'/],
    [{ defines: ['A', null] }, /'defines'/],
    [{ config: '', defines: {} }, /'defines'/],
  ];
  for (const [options, message] of cases) {
    assert.throws(() => new Database(options), { name: 'TypeError', message },
      JSON.stringify(options));
  }
});

test('arguments that are not an options object are ignored', () => {
  for (const args of [[], [undefined], [null], [1], ['config'], [() => {}], [{}], [[]],
    [{ config: undefined, defines: undefined }]]) {
    // Still a bare engine that runs initialisers.
    const messages = checkWith(args[0], [['a', 'int f() { return 1 / 0; } int x = f();\nstring s;']]);
    assert.deepStrictEqual(errors(messages).map((m) => m.message),
      ["Identifier 'string' is not a data type in global namespace"], String(args));
    const db = new Database(...args);
    db.loadScript('a', 'int f() { int z = 0; return 1 / z; } int x = f();');
    db.build();
    assert.match(db.messages()[0].message, /^Failed to initialize global variable 'x'/);
  }
});

test('with a dump, scripts see the host interface and no script code runs', () => {
  const code = 'int f() { int z = 0; return 1 / z; }\nint x = f();\n' +
    'void main() { string s = "\\xe9"; array<int> a = {1}; print(s + a[0]); }';
  assert.deepStrictEqual(checkWith({ config: runnerDump }, [['a', code]]), []);
  // The same script on a bare engine knows neither string nor array.
  assert.ok(errors(checkWith(undefined, [['a', code]])).length > 0);
});

test('the dump\'s engine properties apply', () => {
  const code = 'string s;';
  assert.deepStrictEqual(checkWith({ config: runnerDump }, [['a', code]]), []);
  // asEP_DISALLOW_GLOBAL_VARS (17)
  const noGlobals = runnerDump.replace(/^ep 17 0$/m, 'ep 17 1');
  assert.deepStrictEqual(brief(checkWith({ config: noGlobals }, [['a', code]])),
    [[1, 1, 0, 'Global variables have been disabled by the application']]);
});

test('an invalid dump is an Error naming its line and the engine\'s reason', () => {
  const cases = [
    ['func "void f("', 1, /global function: Expected data type.*'void f\('/],
    ['objtype "Foo" 1\n\nobjmthd "Bar" "void f()"', 3,
      /object method: Identifier 'Bar' is not a data type/],
    ['func "Missing g()"\n', 1, /Identifier 'Missing' is not a data type/],
    ['typedef int8 "notatype"', 1, /Failed to register typedef/],
    ['enum E\nenumval E a 1\nenumval F b 2', 3, /Failed to register enum value/],
    ['objtype "T" 1\nobjprop "U" "int x" 0 0', 2, /Type doesn't exist for property/],
    ['prop "int"', 1, /Failed to register global property/],
    ['namespace "1x"', 1, /Failed to set namespace/],
    // Cut short at the end: nothing is read past the dump.
    ['objtype', 1, /The dump ends inside an entry$/],
    ['objtype "A" 1\nobjprop "A"', 2, /The dump ends inside an entry$/],
    ['enum E\nenumval', 2, /Failed to register enum value: .* with '' and '' /],
    ['objtype "A" 1\nobjmthd "A" "array<int"', 2, /Failed to register object method: Expected identifier/],
    [`// comment\nfunc "void f(${'int, '.repeat(200)}int)"`, 2, /longer than 999 bytes/],
  ];
  for (const [dump, line, reason] of cases) {
    assert.throws(() => new Database({ config: dump }), (error) => {
      assert.strictEqual(error.constructor, Error);
      assert.match(error.message, new RegExp(`^Invalid interface dump, line ${line}: `));
      assert.match(error.message, reason);
      return true;
    }, dump);
  }
  // The process is healthy: bare and configured objects work as before.
  assert.deepStrictEqual(brief(errors(checkWith(undefined, [['a', 'void f() { x; }']]))),
    [[1, 12, 0, "No matching symbol 'x'"]]);
  assert.deepStrictEqual(checkWith({ config: runnerDump }, [['a', 'string s;']]), []);
});

test('a duplicate member or enum value, or a mismatched accessor, is refused as the engine words it, however many came before', () => {
  const dup = 'asALREADY_REGISTERED, -13';
  const taken = 'asNAME_TAKEN, -9';
  // The reader's words, the engine's conflict (if any) and its refusal.
  // Each code is said in words too.
  const words = { '-13': 'it is already registered', '-9': 'the name is already taken', '-10': 'the declaration does not read' };
  const refusal = (line, what, call, type, decl, code, conflict = '') =>
    `Invalid interface dump, line ${line}: Failed to register ${what}: ${conflict}` +
    `Failed in call to function '${call}' with '${type}' and '${decl}' (Code: ${code}): ${words[code.split(', ')[1]]}`;
  const method = (line, decl, code = dup) => refusal(line, 'object method', 'RegisterObjectMethod', 'T', decl, code);
  const property = (line, decl, conflict) => refusal(line, 'object property', 'RegisterObjectProperty', 'T', decl, taken,
    `Name conflict. ${conflict}.; `);
  const value = (line, name) => refusal(line, 'enum value', 'RegisterEnumValue', 'E', name, dup);
  const many = Array.from({ length: 3000 }, (_, i) => `objmthd "T" "void m${i}(int)"`).join('\n');
  const manyValues = Array.from({ length: 3000 }, (_, i) => `enumval E v${i} ${i}`).join('\n');
  const cases = [
    // Overloads by parameters and by const are taken; by return type only, refused.
    ['objtype "T" 1\nobjmthd "T" "void f(int)"\nobjmthd "T" "void f(float)"\nobjmthd "T" "void f(int) const"\n' +
      'objmthd "T" "int f(int)"', method(5, 'int f(int)')],
    // opConv differs by its return type.
    ['objtype "T" 1\nobjmthd "T" "int opConv() const"\nobjmthd "T" "float opConv() const"\nobjmthd "T" "int opConv() const"',
      method(4, 'int opConv() const')],
    [`objtype "T" 1\n${many}\nobjmthd "T" "void m0(int)"`, method(3002, 'void m0(int)')],
    [`objtype "T" 1\n${many}\nobjprop "T" "int m2999" 0 0`, property(3002, 'int m2999', "'m2999' is a class method")],
    ['objtype "T" 1\nobjprop "T" "int x" 0 0\nobjprop "T" "int x" 4 0', property(3, 'int x', "'x' is an object property")],
    ['objtype "T" 1\nobjprop "T" "int x" 0 0\nobjmthd "T" "void x()"', method(3, 'void x()', taken)],
    // A method may not take the name of a virtual property.
    ['objtype "T" 1\nobjmthd "T" "void set_x(int) property"\nobjmthd "T" "void x()"', method(3, 'void x()', taken)],
    // A setter must take what its getter gives, in either order.
    ['objtype "T" 1\nobjmthd "T" "int get_x() const property"\nobjmthd "T" "void set_x(float) property"',
      method(3, 'void set_x(float) property', 'asINVALID_DECLARATION, -10')],
    [`objtype "T" 1\n${many}\nobjmthd "T" "void set_x(float) property"\nobjmthd "T" "int get_x() const property"`,
      method(3003, 'int get_x() const property', 'asINVALID_DECLARATION, -10')],
    ['enum E\nenumval E a 1\nenumval E b 2\nenumval E a 3', value(4, 'a')],
    [`enum E\n${manyValues}\nenumval E v1234 0`, value(3002, 'v1234')],
  ];
  for (const [dump, message] of cases) {
    assert.throws(() => new Database({ config: dump }), (error) => {
      assert.strictEqual(error.message, message);
      return true;
    }, message);
  }
  // Each enum keeps its own names; a property and a virtual property may share one.
  new Database({ config: 'enum E\nenumval E a 1\nenum F\nenumval F a 1\nenumval E b 2\nenumval F b 1' });
  new Database({ config: 'objtype "T" 1\nobjprop "T" "int x" 0 0\nobjmthd "T" "int get_x() property"' });
  // Only accessors of the same type are counterparts.
  new Database({ config: 'objtype "T" 1\nobjtype "U" 1\nfunc "float get_x() property"\n' +
    'objmthd "U" "float get_x() const property"\nobjmthd "T" "void set_x(int) property"\nobjmthd "T" "int get_x() const property"' });

  // The same from declaration files, which say what clashes and where.
  for (const [text, message] of [
    // From declaration files, what clashes and where it is.
    ['class T { void f(int); int f(int); }',
      "host.d.as:1:24: Failed to register method: 'void f(int)' is already a member of 'T', declared at host.d.as:1:11"],
    ['class T { int x; int x; }',
      "host.d.as:1:22: Failed to register property: 'int x' is already a member of 'T', declared at host.d.as:1:11"],
    ['enum E { a, b, a }',
      "host.d.as:1:16: Failed to register enum value a: 'a' is already a value of 'E', declared at host.d.as:1:10"],
  ]) {
    assert.throws(() => new Database({ config: [{ name: 'host.d.as', text }] }), { message }, text);
  }

  // Script classes, whose members the same checks see, report as before.
  for (const [code, expected] of [
    ['class C { int x; int x; }', [[1, 22, 0, "Name conflict. 'x' is an object property."]]],
    ['class C { void x() {} int x; }', [[1, 27, 0, "Name conflict. 'x' is a class method."]]],
    ['class C { int get_x() property { return 0; } int x; void x() {} }',
      [[1, 53, 0, "Name conflict. 'x' is an object property."]]],
    ['class B { int x; void f() {} } class C : B { int x; void f() {} void f(int) {} int f; }',
      [[1, 50, 0, "Name conflict. 'x' is an object property."], [1, 84, 0, "Name conflict. 'f' is a class method."]]],
    ['class C { void f() {} void f() {} }', [[1, 23, 0, 'A function with the same name and parameters already exists']]],
  ]) {
    assert.deepStrictEqual(brief(checkWith(undefined, [['a', code]])), expected, code);
  }
});

test('a duplicate overload is refused as the engine words it among thousands of its name; what differs is taken', () => {
  const many = (n, line) => Array.from({ length: n }, (_, i) => line(i)).join('\n');
  const types = many(3000, (i) => `objtype "A${i}" 1`);
  const refused = (line, what, call, args) => `Invalid interface dump, line ${line}: Failed to register ${what}: ` +
    `Failed in call to function '${call}' with ${args} (Code: asALREADY_REGISTERED, -13): it is already registered`;
  const global = (line, decl) => refused(line, 'global function', 'RegisterGlobalFunction', `'${decl}'`);
  const method = (line, decl) => refused(line, 'object method', 'RegisterObjectMethod', `'T' and '${decl}'`);
  for (const [dump, message] of [
    // By return type only, after 3,000 overloads of the name.
    [`${types}\n${many(3000, (i) => `func "void g(A${i}@)"`)}\nfunc "int g(A1234@)"`, global(6001, 'int g(A1234@)')],
    // References, const and namespaces tell overloads apart; the return type does not.
    ['func "void g(int)"\nfunc "void g(int &in)"\nfunc "void g(const int &in)"\nfunc "void g(int &out)"\n' +
      'namespace "N"\nfunc "void g(int)"\nnamespace ""\nfunc "float g(int)"', global(8, 'float g(int)')],
    [`objtype "T" 1\n${types}\n${many(3000, (i) => `objmthd "T" "void m(A${i}@)"`)}\n` +
      'objmthd "T" "void m(A1234@) const"\nobjmthd "T" "void m(const A1234@)"\nobjmthd "T" "int m(A1234@)"',
    method(6004, 'int m(A1234@)')],
    // Conversions differ by their return type and by const.
    [`objtype "T" 1\n${types}\n${many(3000, (i) => `objmthd "T" "A${i}@ opImplCast()"`)}\n` +
      'objmthd "T" "A12@ opImplCast() const"\nobjmthd "T" "A12@ opImplCast()"', method(6003, 'A12@ opImplCast()')],
  ]) {
    assert.throws(() => new Database({ config: dump }), { message }, message);
  }
  for (const [text, message] of [
    ['class T { void f(int); void f(int &in); void f(const int &in); float f(int); }', "host.d.as:1:64: Failed to " +
      "register method: 'void f(int)' is already a member of 'T', declared at host.d.as:1:11"],
    ['void f(int);\nnamespace N { void f(int); }\nint f(int);', "host.d.as:3:1: Failed to register global function: " +
      "'void f(int)' is already declared as a global function at host.d.as:1:1"],
  ]) {
    assert.throws(() => new Database({ config: [{ name: 'host.d.as', text }] }), { message }, text);
  }
  // Scripts still tell the overloads apart (types without reference counting, so that they build).
  const db = new Database({ config: `${many(3000, (i) => `objtype "A${i}" 262145`)}\n` +
    many(3000, (i) => `func "int g(A${i}@)"`) });
  db.loadScript('a', 'void f(A7@ a, A2999@ b) { int x = g(a) + g(b); g(null); }');
  db.build();
  assert.deepStrictEqual(db.messages().filter((m) => m.type === 0).map((m) => [m.section, m.row, m.col, m.message]),
    [['a', 1, 48, "Multiple matching signatures to 'g(<null handle>)'"]]);
});

test('template instances of a discarded module\'s classes are made again for each new build', () => {
  const standard = fs.readFileSync(require.resolve('tolvi/interfaces/standard.cfg'), 'utf8');
  const db = new Database({ config: standard });
  // Each build's class C is a new type: an instance of the last one found
  // for it would name members it does not have.
  for (let i = 0; i < 30; i++) {
    db.reset();
    db.loadScript('a', `class C { int v${i % 3}; } array<C@> a = { C() }; void f() { array<C@> b = a; ` +
      `b[0].v${(i + 1) % 3} = 1; array<array<C@>> c; c.insertLast(b); c[0][0].v${i % 3} = 2; }`);
    db.build();
    assert.deepStrictEqual(db.messages().filter((m) => m.type === 0).map((m) => [m.row, m.col, m.message]),
      [[1, 76, `'v${(i + 1) % 3}' is not a member of 'C'`]], String(i));
  }
});

test('code that ends inside a template argument list', () => {
  // The parser looks for the closing '>' of a registered template's
  // arguments; at the end of the code there is none to look at.
  const standard = fs.readFileSync(require.resolve('tolvi/interfaces/standard.cfg'), 'utf8');
  const cases = [
    ['array<int', [[1, 10, 0, "Expected '>'"], [1, 10, 0, "Instead found '<end of file>'"]]],
    ['array<array<int>', [[1, 17, 0, "Expected '>'"], [1, 17, 0, "Instead found '<end of file>'"]]],
    ['void f() { array<int', [[1, 21, 0, 'Unexpected end of file'],
      [1, 10, 2, 'While parsing statement block']]],
  ];
  for (const [code, expected] of cases) {
    assert.deepStrictEqual(brief(checkWith({ config: standard }, [['a', code]])), expected, code);
  }
});

test('#if words: defined blocks are compiled, others dropped, across reset', () => {
  const code = '#if A\nvoid a() { x; }\n#endif\n#if B\nvoid b() { y; }\n#endif\n' +
    '#if A\n#if B\nvoid ab() { z; }\n#endif\n#endif\nvoid main() {}';
  const db = new Database({ defines: ['A'], config: runnerDump });
  for (let round = 0; round < 2; round++) {
    db.reset();
    db.loadScript('s', code);
    db.build();
    assert.deepStrictEqual(brief(errors(db.messages())), [[2, 12, 0, "No matching symbol 'x'"]]);
    // The config stays too.
    db.reset();
    db.loadScript('t', 'string s;');
    db.build();
    assert.deepStrictEqual(db.messages(), []);
  }
  assert.deepStrictEqual(brief(errors(checkWith({ defines: ['A', 'B'] }, [['s', code]]))), [
    [2, 12, 0, "No matching symbol 'x'"],
    [5, 12, 0, "No matching symbol 'y'"],
    [9, 13, 0, "No matching symbol 'z'"],
  ]);
  assert.deepStrictEqual(brief(errors(checkWith({}, [['s', code]]))), []);
});

test('a defined #if block is counted for its nesting like any code', () => {
  const deep = `#if DEEP\nint f() { return ${'('.repeat(100001)}1${')'.repeat(100001)}; }\n#endif\n`;
  assert.match(checkWith({ defines: ['DEEP'] }, [['d', deep]])[0].message,
    /^Nesting too deep to check safely/);
  assert.deepStrictEqual(checkWith({}, [['d', deep + 'void g() {}']]), []);
});

test('the SDK\'s samples for its script runner check clean against the runner\'s dump', () => {
  // The runner handles "#pragma debug" itself; for this module it is any
  // other pragma, so it is blanked out, keeping rows and columns.
  const load = (file) => fs.readFileSync(path.join(samples, file), 'utf8')
    .replace(/^#pragma .*$/m, (line) => ' '.repeat(line.length));
  const scripts = [['asrun/bin/script.as', load('asrun/bin/script.as')],
    ['asbuild/bin/script.as', load('asbuild/bin/script.as')]];
  // The shipped dump was written by an older engine: its accessors carry
  // no "property" keyword and it asks for accessor mode 2, under which this
  // engine reads `links.length()` as a call of the virtual property.
  const current = runnerDump.replace(/^ep 14 2$/m, 'ep 14 3');
  for (const [name, code] of scripts) {
    assert.deepStrictEqual(errors(checkWith({ config: current }, [[name, code]])), [], name);
  }
  const call = scripts[0][1].split('\n').findIndex((line) => line.includes('links.length()')) + 1;
  assert.deepStrictEqual(brief(errors(checkWith({ config: runnerDump }, [scripts[0]]))), [
    [call, 57, 0, "Expression doesn't form a function call. 'length' evaluates to the non-function type 'uint'"],
  ]);
});

test('the package\'s standard interface holds the SDK\'s add-ons and print', () => {
  const standard = fs.readFileSync(require.resolve('tolvi/interfaces/standard.cfg'), 'utf8');
  const uses = `void main() {
    string s = "a,b"; array<string>@ parts = s.split(","); print(join(parts, ";"));
    print(formatInt(parseInt("12")) + formatFloat(sqrt(2.0) + cos(0.5f)));
    dictionary d = {{"k", 1}}; int v = int(d["k"]); array<string>@ keys = d.getKeys();
    complex c(1, 2); c = c * c; any a(v); ref@ r = d; weakref<dictionary> w(d);
    datetime now; uint y = now.year; grid<int> g(2, 3); g[1, 2] = 5;
    file f; f.open("x", "r"); filesystem fs; array<string>@ files = fs.getFiles();
  }`;
  assert.deepStrictEqual(checkWith({ config: standard }, [['uses', uses]]), []);
  // As a host on Windows writes it, with CRLF line ends.
  assert.deepStrictEqual(checkWith({ config: standard.replace(/\n/g, '\r\n') },
    [['uses', uses]]), []);
  // What the add-on says while configuring (warnings about template
  // callbacks) is no diagnostic of the scripts.
  assert.deepStrictEqual(new Database({ config: standard }).messages(), []);
});
