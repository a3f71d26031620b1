'use strict';
// Declaration files: an interface written as AngelScript declarations
// configures the engine; what it refuses is reported at its position.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { Database } = require('..');
const { fixtureDir } = require('./helpers');

const standard = fs.readFileSync(require.resolve('tolvi/interfaces/standard.cfg'), 'utf8');

function check(config, code) {
  const db = new Database({ config });
  db.loadScript('script.as', code);
  db.build();
  return db.messages().filter((m) => m.type !== 2).map((m) => `${m.row}:${m.col}: ${m.message}`);
}

const api = (text) => ({ name: '/host/api.d.as', text });

test('each kind of declaration registers what a script may use, and its misuse is an error', () => {
  const declarations = api(`
#pragma engine asEP_REQUIRE_ENUM_SCOPE true
namespace world {
  enum Weather { Sun, Rain = 5, Snow }
  typedef float meters;
  funcdef bool Filter(Thing@ thing);
  [value, pod] class Point {
    Point();
    Point(float x, float y);
    float x;
    float y;
    Point opAdd(const Point &in) const;
    float get_length() const property;
  }
  [value] class Name {
    Name(const string &in);
    string opImplConv() const;
  }
  class Thing {
    Thing(const string &in kind);
    Point where;
    const string kind;
    Thing@ nearest(Filter@ filter);
  }
  [nocount] class Service {}
  class bag<T> {
    bag();
    bag(int&in list) { repeat T };
    uint length() const;
    T& opIndex(uint);
  }
  interface Mover {
    void move(Thing@ what, meters by);
  }
  namespace inner {
    int depth;
  }
  Thing@ find(const string &in kind, Weather weather = Weather::Sun);
  const Weather current;
  Service@ service;
}
`);
  const config = [standard, declarations];
  const good = `
    class Walker : world::Mover { void move(world::Thing@ what, world::meters by) { what.where.x += by; } }
    bool isThing(world::Thing@ t) { return t !is null; }
    void main() {
      world::Point p(1, 2); p = p + world::Point(); float l = p.length;
      world::Thing@ t = world::find("tree", world::Weather::Rain); @t = t.nearest(isThing);
      world::Thing made("rock"); string k = made.kind;
      world::bag<int> b = {1, 2, 3}; int first = b[0] + b.length();
      string n = world::Name("x");
      int d = world::inner::depth + world::Weather::Snow;
      world::Service@ s = world::service;
    }`;
  assert.deepStrictEqual(check(config, good), []);
  const cases = [
    ['void f() { world::Weather w = world::Rain; }', /No matching symbol 'world::Rain'/],
    ['void f() { world::Point p(1); }', /No matching signatures to 'world::Point\(const int\)'/],
    ['void f() { world::Point@ p; }', /Object handle is not supported for this type/],
    ['void f() { world::current = world::Weather::Sun; }', /Reference is read-only/],
    ['void f(world::Thing@ t) { t.kind = "x"; }', /Reference is read-only/],
    ['void f(world::Point p) { p.length = 2; }', /No matching signatures|Reference is read-only|property/],
    ['void f() { world::Service s; }', /Data type can't be 'world::Service'/],
    ['class M : world::Mover {}', /Missing implementation of 'void Mover::move\(world::Thing@, float\)'/],
    ['void f() { world::find(1); }', /No matching signatures to 'world::find\(const int\)'/],
    ['bool g(int x) { return true; } void f(world::Thing@ t) { t.nearest(g); }', /No matching signatures/],
  ];
  for (const [code, error] of cases) {
    const errors = check(config, code);
    assert.ok(errors.some((m) => error.test(m)), `${code}\n${errors.join('\n')}`);
  }
});

test('a declaration the engine refuses, or one that does not read, is refused at its position', () => {
  const cases = [
    ['void f(int x, Vec3 v);', '1:15', /global function: Identifier 'Vec3' is not a data type/],
    ['  int g(int a,\n    int b, Foo c);', '2:12', /Identifier 'Foo' is not a data type/],
    ['class A {\n  void m(Bar b);\n}', '2:10', /method: Identifier 'Bar'/],
    ['interface I { void m(Q q); }', '1:22', /interface method: Identifier 'Q'/],
    ['void f();\nvoid f();', '2:1', /^Failed to register global function: 'void f\(\)' is already declared as a global function at \/host\/api.d.as:1:1$/],
    ['namespace a {\n  enum E { X, X }\n}', '2:15', /enum value X/],
    ['typedef Nothing n;', '1:1', /typedef n/],
    ['[valu] class V {}', '1:2', /^Unknown flag 'valu' of a class$/],
    ['class C { [addref] int n; }', '1:20', /^A behaviour is a function$/],
    ['void h(int a', '1:1', /^Expected ';' after this declaration$/],
    ['namespace n {\n  void f();\n', '1:13', /^The '\{' here is not closed by the end of the file$/],
    ['enum E { A = x }', '1:14', /^Expected a whole number as the value of 'A'$/],
    ['#pragma engine asEP_NOTHING 1', '1:1', /^Unknown engine property 'asEP_NOTHING'$/],
    ['#pragma engine asEP_ALLOW_UNSAFE_REFERENCES maybe', '1:1', /^Expected true, false or a number/],
    ['#pragma once', '1:1', /^Unknown pragma 'once'/],
    ['#include "missing.d.as"', '1:1', /^Failed to open declaration file '\/host\/missing\.d\.as'$/],
    ['[value] void f();', '1:2', /^Metadata goes only before a class or a member$/],
    ['}', '1:1', /^Unexpected '}'$/],
    [`${'namespace a { '.repeat(200000)}void f();${' }'.repeat(200000)}`, '1:14013',
      /^Namespaces and includes nested more than 1000 deep$/],
    ['void f(); $', '1:11', /^Unexpected character '\$'$/],
    ['class T { [template_callback] bool f(int&in, bool&out); }', '1:31', /needs the host's code|without the host's code/],
  ];
  for (const [text, where, reason] of cases) {
    assert.throws(() => new Database({ config: [api(text)] }), (error) => {
      assert.strictEqual(error.constructor, Error);
      assert.strictEqual(`${error.row}:${error.col}`, where, text);
      assert.strictEqual(error.section, '/host/api.d.as');
      assert.strictEqual(error.message, `/host/api.d.as:${where}: ${error.reason}`);
      assert.match(error.reason, reason, text);
      return true;
    }, text);
  }
});

test('declarations nested deeper than the stack of a main thread are read on the engine\'s, or refused', () => {
  const nested = (levels) => `void f(const ${'array<'.repeat(levels)}int${'>'.repeat(levels)}&in a);`;
  // 20,000 levels overflowed the 8 MiB stack of the thread that made the Database.
  assert.deepStrictEqual(check([standard, api(nested(20000))], 'void g() { f({}); }'), []);
  assert.throws(() => new Database({ config: [standard, api(nested(100001))] }),
    { row: 1, reason: /^Nesting too deep to check safely: more than 100000 levels$/ });
});

test('dumps and declarations are told apart by their content; text that is neither is refused', () => {
  const cases = [
    // Dumps, as the SDK writes them and as people write them by hand.
    ['// AngelScript 2.35.1\nep 17 1\n', 'dump'],
    ['func "void f()"', 'dump'],
    ['enum E\nenumval E a 1\n', 'dump'],
    ['\n\n// comment\nnamespace "x"\n', 'dump'],
    ['', 'dump'],
    // Declarations, also where they begin with a word of the dump format.
    ['enum E\n{\n  a\n}\n', 'declarations'],
    ['namespace game\n{\n  void f();\n}\n', 'declarations'],
    ['typedef double real;', 'declarations'],
    ['funcdef void F()\n;', 'declarations'],
    ['namespace x { void f(); }', 'declarations'],
    ['funcdef void F();', 'declarations'],
    ['// comment\nvoid f();', 'declarations'],
    // With a byte order mark, as editors on Windows write them.
    ['\ufeff// AngelScript 2.35.1\nep 17 1\n', 'dump'],
    ['\ufeffvoid f();', 'declarations'],
  ];
  for (const [text, kind] of cases) {
    // Only declaration files keep records of what they declared.
    const db = new Database({ config: [api(text)] });
    assert.strictEqual(db.declarations().length > 0 ? 'declarations' : 'dump', kind, text);
  }
  // A text that is a dump at first and then not, and one that is not
  // declarations either.
  assert.throws(() => new Database({ config: 'func "void f()"\nThis is not a dump.\n' }),
    { message: "Invalid interface dump, line 2: not an entry of an interface dump: 'This is not a dump.'", row: 2 });
  assert.throws(() => new Database({ config: [api('root:x:0:0:root:/root:/bin/bash\n')] }),
    { message: "/host/api.d.as:1:1: Expected ';' after this declaration" });
  assert.throws(() => new Database({ config: [api('# README\n\nHow to mod the game.\n')] }),
    { message: "/host/api.d.as:1:1: Unknown directive '# README': expected #include or #pragma\n" +
      "/host/api.d.as:3:1: Expected ';' after this declaration" });
});

test('a config list is applied in order, each entry named as given', () => {
  const a = { name: '/host/a.d.as', text: 'class Thing {}\n' };
  const b = { name: '/host/b.d.as', text: 'Thing@ make();\n' };
  assert.deepStrictEqual(check([standard, a, b], 'void f() { Thing@ t = make(); string s; }'), []);
  // The other way round, b cannot know Thing.
  assert.throws(() => new Database({ config: [b, a] }), { section: '/host/b.d.as', row: 1, col: 1 });
  // Unnamed texts are named by their place in the list, a single one "config".
  assert.throws(() => new Database({ config: ['void f();', 'Nope g();'] }),
    { message: /^config\[1\]:1:1: Failed to register global function/, section: 'config[1]' });
  assert.throws(() => new Database({ config: 'void f();\nNope g();' }),
    { message: /^config:2:1: Failed to register global function/, section: '', row: 2 });
  for (const config of [[1], [{ name: 'a' }], [{ text: '' }], [null], { name: 'x', text: 1 }]) {
    assert.throws(() => new Database({ config }), { name: 'TypeError', message: /'config'/ }, JSON.stringify(config));
  }
});

test('includes, and the comments kept with each declaration', () => {
  const dir = fixtureDir({
    'game.d.as': '#include "types.d.as"\n#include "types.d.as"\n\n/** Makes one.   \n *  At the origin. */\n' +
      'Thing@ spawn();\n// Not kept: a blank line follows.\n\nvoid tick(); // not kept either\nvoid draw();\n',
    'types.d.as': '#include "game.d.as"\n// A thing in the world.\nclass Thing {\n  // Its mass.\n  float mass;\n' +
      '  /* Made of nothing. */ Thing();\n}\n',
  });
  const file = path.join(dir, 'game.d.as');
  const db = new Database({ config: [{ name: file, text: fs.readFileSync(file, 'utf8') }] });
  const types = path.join(dir, 'types.d.as');
  assert.deepStrictEqual(db.declarations().filter((d) => d.kind === 'constructor').map((d) => d.name), ['Thing']);
  assert.deepStrictEqual(db.declarations().map((d) => [d.kind, d.declaration, path.basename(d.section), d.row, d.col,
    d.parent, d.comment]), [
    ['class', 'Thing', 'types.d.as', 3, 1, '', 'A thing in the world.'],
    ['property', 'float mass', 'types.d.as', 5, 3, 'Thing', 'Its mass.'],
    ['constructor', 'Thing@ f()', 'types.d.as', 6, 26, 'Thing', 'Made of nothing.'],
    ['function', 'Thing@ spawn()', 'game.d.as', 6, 1, '', 'Makes one.\nAt the origin.'],
    ['function', 'void tick()', 'game.d.as', 9, 1, '', ''],
    ['function', 'void draw()', 'game.d.as', 10, 1, '', ''],
  ]);
  assert.ok(db.declarations().every((d) => d.section === file || d.section === types));
  // Printed, each comment goes with what it belongs to, and is read again.
  const printed = db.printInterface();
  for (const lines of ['// A thing in the world.\nclass Thing {', '  // Its mass.\n  float mass;',
    '  // Made of nothing.\n  Thing();', '// Makes one.\n// At the origin.\nThing@ spawn();', '\nvoid tick();']) {
    assert.ok(printed.includes(lines), `${lines}\n${printed}`);
  }
  assert.strictEqual(new Database({ config: [api(printed)] }).printInterface(), printed);
  // An included file that is not a regular file is refused, never read.
  const fifo = { name: path.join(dir, 'fifo.d.as'), text: '#include "/dev/zero"\n' };
  assert.throws(() => new Database({ config: [fifo] }), { message: /Failed to load declaration file '\/dev\/zero'/ });
});

test('a namespace block is listed with the comment before it, nested ones under their outer namespace', () => {
  const text = '// The world.\nnamespace world {\n  /* Its parts. */\n  namespace parts::inner { void f(); }\n}\n' +
    '\nnamespace world { int g(); }\n';
  const db = new Database({ config: [api(text)] });
  assert.deepStrictEqual(db.declarations().map((d) => [d.kind, d.name, d.namespace, d.declaration, d.row, d.col,
    d.comment]), [
    ['namespace', 'world', '', 'namespace world', 2, 1, 'The world.'],
    ['namespace', 'parts::inner', 'world', 'namespace parts::inner', 4, 3, 'Its parts.'],
    ['namespace', 'world', '', 'namespace world', 7, 1, ''],
    ['function', 'f', 'world::parts::inner', 'void f()', 4, 28, ''],
    ['function', 'g', 'world', 'int g()', 7, 19, ''],
  ]);
});

test('printInterface writes every engine\'s interface as declarations that configure the same engine', () => {
  // Flags, behaviours, properties and access masks a dump can hold.
  const dump = [
    'ep 1 1', 'ep 14 2', 'enum E', 'enumval E a 3',
    'objtype "Gc" 5', 'objtype "Scoped" 33', 'objtype "V" 2', 'objtype "Tmpl<T>" 65',
    'objbeh "Gc" 3 "Gc@ f()"', 'objbeh "Gc" 5 "void f()"', 'objbeh "Gc" 6 "void f()"', 'objbeh "Gc" 9 "int f()"',
    'objbeh "Gc" 10 "void f()"', 'objbeh "Gc" 11 "bool f()"', 'objbeh "Gc" 12 "void f(int&in)"',
    'objbeh "Gc" 13 "void f(int&in)"', 'objbeh "Gc" 7 "int &f()"',
    'objbeh "Scoped" 3 "Scoped@ f()"', 'objbeh "Scoped" 6 "void f()"',
    'objbeh "V" 0 "void f(int)"', 'objbeh "V" 2 "void f()"', 'objbeh "V" 1 "void f(int&in) {repeat int}"',
    'objbeh "Tmpl<T>" 3 "Tmpl<T>@ f(int&in, uint)"', 'objbeh "Tmpl<T>" 5 "void f()"', 'objbeh "Tmpl<T>" 6 "void f()"',
    'objmthd "V" "int get_n() const property"', 'objprop "V" "int x" 0 0', 'objprop "V" "int y" 4 1',
    'access 2', 'func "void two()"', 'access 1', 'func "void hidden()"', 'access ffffffff',
    'func "Gc@ make(E = a)"', 'prop "const V v"',
  ].join('\n');
  const printed = new Database({ config: dump }).printInterface();
  assert.strictEqual(new Database({ config: [api(printed)] }).printInterface(), printed);
  for (const line of ['#pragma engine asEP_ALLOW_UNSAFE_REFERENCES true', '#pragma engine asEP_PROPERTY_ACCESSOR_MODE 2',
    '#pragma access 2', 'void two();', 'enum E { a = 3 }', '[gc] class Gc {', '[get_weakref_flag] int& f();', '[scoped] class Scoped {',
    '[value] class V {', 'V(int&in) { repeat int };', 'V(int);', '[composite, indirect] int y;', 'class Tmpl<T> {',
    'Tmpl(uint);', '#pragma access 1', 'void hidden();', 'Gc@ make(E = a);', 'const V v;']) {
    assert.ok(printed.split('\n').some((l) => l.trim() === line), `${line}\n${printed}`);
  }
  const uses = 'void f() { Gc@ g = make(); V v(1); int n = v.n; Scoped@ s; Tmpl<int> t(2); hidden(); two(); }';
  assert.deepStrictEqual(check([api(printed)], uses), check(dump, uses));
});

test('every refused declaration is reported in one run, at its line, with what it clashes with and where', () => {
  const text = [
    'enum DBAPI { A }', // 1
    'DBAPI get_DBAPI() property;', // 2: a virtual property against the enum
    'class Thing {', // 3
    '  int x;',
    '  int x;', // 5
    '  Nope@ m();', // 6: an error of its own; the class is still registered
    '}',
    'class Thing {}', // 8
    'interface Thing {}', // 9
    'typedef int meters;',
    'typedef float meters;', // 11
    '[valu] class Broken {}', // 12: not registered...
    'Broken@ make();', // 13: ...so this depends on it
    'funcdef Broken@ Maker();', // 14: so does this
    'void take(Maker@);', // 15: and this, on what depended on it
    'void f(int);',
    'float f(int);', // 17
    'int level;',
    'int level;', // 19
    'void g() { return; }', // 20: a body that says more than {}
  ].join('\n');
  assert.throws(() => new Database({ config: [api(text)] }), (error) => {
    const at = (row, col) => `/host/api.d.as:${row}:${col}`;
    assert.deepStrictEqual(error.refusals.map((r) => [`${r.row}:${r.col}`, r.reason, r.dependent]), [
      ['2:1', `Failed to register global function: 'DBAPI' is already declared as an enum at ${at(1, 1)}`, false],
      ['5:7', `Failed to register property: 'int x' is already a member of 'Thing', declared at ${at(4, 3)}`, false],
      ['6:3', "Failed to register method: Identifier 'Nope' is not a data type in global namespace", false],
      ['8:1', `Failed to register class Thing: 'Thing' is already declared as a class at ${at(3, 1)}`, false],
      ['9:1', `Failed to register interface Thing: 'Thing' is already declared as a class at ${at(3, 1)}`, false],
      ['11:1', `Failed to register typedef meters: 'meters' is already declared as a typedef at ${at(10, 1)}`, false],
      ['12:2', "Unknown flag 'valu' of a class", false],
      ['13:1', `Failed to register global function: it uses 'Broken', which was not registered (${at(12, 2)})`, true],
      ['14:1', `Failed to register funcdef: it uses 'Broken', which was not registered (${at(12, 2)})`, true],
      ['15:11', `Failed to register global function: it uses 'Maker', which was not registered (${at(14, 1)})`, true],
      ['17:1', `Failed to register global function: 'void f(int)' is already declared as a global function at ${at(16, 1)}`,
        false],
      ['19:5', `Failed to register global property: 'int level' is already declared as a global property at ${at(18, 1)}`,
        false],
      ['20:10', "Expected ';', found '{': a declaration file declares, so a body other than '{}' is not read", false],
    ]);
    // The message holds them all, one a line; the error's place is the first.
    assert.strictEqual(error.message, error.refusals.map((r) => r.message).join('\n'));
    assert.deepStrictEqual([error.row, error.col], [2, 1]);
    return true;
  });  // The members of a type that was not registered are said once, with it.
  assert.throws(() => new Database({ config: [api('class A { int x; }\nclass A {\n  void f();\n  void g();\n}')] }),
    { reason: "Failed to register class A: 'A' is already declared as a class at /host/api.d.as:1:1; its 2 members " +
      'are left out with it' });
});

test('a file that declares nothing is a warning; the code of a refused dump entry is said in words', () => {
  for (const text of ['', '// to be written\n', '\n\n']) {
    const db = new Database({ config: [standard, api(text)] });
    assert.deepStrictEqual(db.configMessages(), [
      { section: '/host/api.d.as', row: 1, col: 1, type: 1, message: 'This file declares nothing' }]);
  }
  assert.deepStrictEqual(new Database({ config: [standard, api('void f();')] }).configMessages(), []);
  assert.throws(() => new Database({ config: 'func "void f()"\nfunc "void f()"' }),
    { message: /\(Code: asALREADY_REGISTERED, -13\): it is already registered$/ });
});

test('default arguments are printed as they are written', () => {
  const text = 'namespace String { const int EMPTY; }\n[value, pod] class V { V(); V(int a, int b); }\n' +
    'void f(int x = String::EMPTY, V v = V(1, 2), int y = -1, int z = (1 + 2) * 3, int w = a.b[2], V u = V());\n' +
    'void g(const string &in s = "a , b", bool b = !true, int t = 2 - -1);\n';
  const db = new Database({ config: [standard, api(text)] });
  const printed = db.printInterface().split('\n');
  assert.ok(printed.includes('void f(int x = String::EMPTY, V v = V(1, 2), int y = -1, int z = (1 + 2) * 3, ' +
    'int w = a.b[2], V u = V());'), printed.join('\n'));
  assert.ok(printed.includes('void g(const string&in s = "a , b", bool b = !true, int t = 2 - -1);'));
  db.loadScript('a.as', 'void main() { f(); }');
  db.build({ symbols: true });
  assert.deepStrictEqual(db.symbols().symbols.filter((s) => s.name === 'f').map((s) => s.declaration),
    ['void f(int x = String::EMPTY, V v = V(1, 2), int y = -1, int z = (1 + 2) * 3, int w = a.b[2], V u = V())']);
});

test('what API references write reads as the host means it: T[], lists of names, property blocks, empty bodies', () => {
  const text = `#pragma defaultarray array<T>
class array<T> {
  array();
  array(uint n);
  array(int&in) { repeat T };
  T& opIndex(uint);
  uint length() const;
  T[]@ opAssign(const T[]&in);
}
class Vec {
  float x, y, z;
  float length { get const; set; }
  void normalize() {}
  Vec() {}
}
interface Named { string name { get const; } }
int lives, score;
int counter { get; set {} }
void tick() {}
void sum(const int[]&in values);
`;
  const uses = `class Hero : Named { string get_name() const property { return "h"; } }
void main() {
  Vec v; v.length = v.length + v.x + v.y + v.z; v.normalize();
  counter = counter + lives + score; tick();
  int[] values = {1, 2}; sum(values); uint n = values.length() + values[0];
  array<float> floats(3);
  Named@ named = Hero(); string s = named.name;
}`;
  const names = new Database({ config: [{ name: '/host/string.d.as', text: '[value, pod] class string {}\n#pragma stringfactory string' }, api(text)] });
  names.loadScript('a.as', uses);
  names.build();
  assert.deepStrictEqual(names.messages().filter((m) => m.type !== 2), []);
  // As registered: each accessor, each property of a list.
  const registered = names.declarations().filter((d) => d.parent === 'Vec' || d.name === 'counter' ||
    d.name.endsWith('counter')).map((d) => d.declaration);
  assert.deepStrictEqual(registered, ['float x', 'float y', 'float z', 'float get_length() const property',
    'void set_length(float) property', 'void normalize()', 'Vec@ f()', 'int get_counter() property',
    'void set_counter(int) property']);

  // What does not read as a declaration says what to write instead.
  const cases = [
    ['class array<T> { array(int&in); }', '1:24', "write 'array();' for the host's 'array<T>@ f(int&in)'"],
    ['class array<T> { array(int&in, uint n); }', '1:24', "write 'array(uint n);' for the host's 'array<T>@ f(int&in, uint n)'"],
    ['class array<T> { array(int&in, int&in) { repeat T }; }', '1:24', "write 'array(int&in) { repeat T };'"],
    ['class C { int get() { return 1; } }', '1:21', "a body other than '{}' is not read"],
    ['class C { int x { get { return 1; } } }', '1:23', "Expected ';' or '{}' after get"],
    ['int x { get const; }', '1:13', "Only a member's accessor can be const"],
    ['class C { int x, 2; }', '1:18', "Expected a name after ','"],
  ];
  for (const [declaration, where, reason] of cases) {
    assert.throws(() => new Database({ config: [api(declaration)] }), (error) => {
      assert.strictEqual(`${error.row}:${error.col}`, where, declaration);
      assert.ok(error.reason.includes(reason), error.reason);
      return true;
    }, declaration);
  }
});

test('a later entry adds to a type an earlier one declared, and takes members away with [remove]', () => {
  const host = api(`class string { bool IsEmpty() const; string Trim() const; }
class array<T> {
  // The host's arrays have a length property, and no length().
  [remove] uint length() const;
  uint length { get const; }
  void push_back(const T&in value);
  [remove] array(uint length);
}
enum Side { Left }
namespace game { class Thing { int weight; } }
`);
  const more = { name: '/host/more.d.as', text: 'enum Side { Right }\nnamespace game { class Thing { [remove] int weight; float mass; } }\n' };
  const config = [standard, host, more];
  assert.deepStrictEqual(check(config, `void main() {
    string s; bool e = s.IsEmpty(); s = s.Trim();
    array<int> a; a.push_back(1); uint n = a.length; Side side = Right;
    game::Thing@ t; float m = t.mass;
  }`), []);
  const errors = check(config, 'void main() { array<int> a(3); uint n = a.length(); game::Thing@ t; int w = t.weight; }');
  assert.ok(errors.some((e) => /No matching signatures to 'int\[\]\(const int\)'/.test(e)), errors.join('\n'));
  assert.ok(errors.some((e) => /'weight' is not a member of 'game::Thing'/.test(e)), errors.join('\n'));
  // What was added is found where it was declared, with its comment.
  const db = new Database({ config });
  const added = db.declarations().filter((d) => d.name === 'push_back' || d.name === 'get_length');
  assert.deepStrictEqual(added.map((d) => [d.declaration, d.row, d.comment]), [
    ['uint get_length() const property', 5, ''], ['void push_back(const T&in value)', 6, '']]);

  // What clashes with a member already there says which and where; what is not there cannot be removed.
  const cases = [
    ['class string { uint length() const; }', /^Failed to register method: 'uint length\(\) const' is already a member of 'string', declared at config\[0\]:\d+:1$/],
    ['class array<T> { [remove] uint nothing() const; }', /^Nothing to remove: no earlier entry of the config declares 'uint nothing\(\) const' in 'array'$/],
    ['class Fresh { [remove] void f(); }', /^Nothing to remove/],
    ['class array { void f(); }', /^Failed to add to class array: it is a template; write 'class array<T>'$/],
  ];
  for (const [text, reason] of cases) {
    assert.throws(() => new Database({ config: [standard, api(text)] }), (error) => {
      assert.match(error.reason, reason, text);
      return true;
    }, text);
  }
});

test('a documentation file lends comments, parameter names and places; what matches nothing is listed; diagnostics stay', () => {
  const dump = ['namespace "game"', 'objtype "Entity" 1', 'objbeh "Entity" 3 "Entity@ f()"',
    'objbeh "Entity" 5 "void f()"', 'objbeh "Entity" 6 "void f()"', 'objmthd "Entity" "void damage(int, bool = false)"',
    'objmthd "Entity" "void damage(float)"', 'objprop "Entity" "int health" 0 0',
    'func "Entity@ spawn(const string&in, int = 1)"', 'enum Team', 'enumval Team Red 0', 'namespace ""'].join('\n');
  const docs = { name: '/host/docs.d.as', text: `#pragma documentation
#pragma engine asEP_DISALLOW_GLOBAL_VARS true
namespace game {
  /** Something in the world. */
  class Entity {
    /// Hurts it.
    void damage(int amount, bool critical = false);
    // Hurts it by a fraction.
    void damage(float fraction);
    // What it has left.
    int health;
    // Gone from the game.
    void vanish();
  }
  // Makes one.
  Entity@ spawn(const string &in kind, int count = 1);
  void oldSpawn();
  enum Team { Red, Green }
}
` };
  const exact = [standard, { name: '/host/game.cfg', text: dump }];
  const scripts = ['int counter = 1; void main() { game::Entity@ e = game::spawn("orc"); e.damage(1); e.damage(0.5f); }',
    'void main() { game::spawn(); game::Entity@ e; e.damage(); e.vanish(); game::oldSpawn(); }'];
  for (const code of scripts) {
    // Its pragma changes nothing: a global variable is still allowed.
    assert.deepStrictEqual(check([...exact, docs], code), check(exact, code), code);
  }
  const db = new Database({ config: [docs, ...exact] });
  assert.deepStrictEqual(db.configMessages().map((m) => [m.row, m.col, m.type, m.message]), [
    [13, 5, 2, "Nothing registered matches 'void vanish()' in 'Entity': this documentation is stale"],
    [17, 3, 2, "Nothing registered matches 'void oldSpawn()': this documentation is stale"],
    [18, 20, 2, "Nothing registered matches 'Green' in 'Team': this documentation is stale"],
  ]);
  assert.ok(db.declarations().every((d) => d.documents === true && d.section === '/host/docs.d.as'));
  // What the compiler resolved carries them: hover and definition show them.
  db.loadScript('a.as', scripts[0]);
  db.build({ symbols: true });
  const shown = db.symbols().symbols.filter((s) => ['spawn', 'damage', 'health', 'Entity'].includes(s.name))
    .map((s) => [s.declaration, s.comment, s.row]);
  assert.deepStrictEqual(shown.sort(), [
    ['game::Entity', 'Something in the world.', 5],
    ['game::Entity@ game::spawn(const string&in kind, int count = 1)', 'Makes one.', 16],
    ['int', 'What it has left.', 11],
    ['void game::Entity::damage(float fraction)', 'Hurts it by a fraction.', 9],
    ['void game::Entity::damage(int amount, bool critical = false)', 'Hurts it.', 7],
  ]);
});

test('#pragma documentation is for a file of the config list, not an included one', () => {
  const dir = fixtureDir({ 'docs.d.as': '#pragma documentation\nvoid f();\n', 'top.d.as': '#include "docs.d.as"\n' });
  const top = path.join(dir, 'top.d.as');
  assert.throws(() => new Database({ config: [{ name: top, text: fs.readFileSync(top, 'utf8') }] }),
    { section: path.join(dir, 'docs.d.as'), row: 1, reason: /^#pragma documentation goes in a file of the config list/ });
});
