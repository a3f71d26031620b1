'use strict';
// What build({ symbols: true }) records: the compiler's own resolutions.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { Database } = require('..');
const { Checker } = require('../lib/checker');
const { sdkDir } = require('./helpers');

const standard = fs.readFileSync(path.join(__dirname, '..', 'interfaces', 'standard.cfg'), 'utf8');
const root = path.join(__dirname, '..');

// The symbol used at row:col of `section` in `recorded`, or undefined.
function usedAt(recorded, row, col, section = 'main.as') {
  const use = recorded.uses.find((u) => u.section === section && u.row === row &&
    u.col <= col && col < u.col + u.length);
  return use && recorded.symbols[use.symbol];
}

function record(code, options) {
  const db = new Database(options);
  db.loadScript('main.as', code);
  db.build({ symbols: true });
  return { db, recorded: db.symbols() };
}

// Every script file of the repository and of the SDK's samples, and the
// scripts of the fuzz fixtures.
function corpus() {
  const scripts = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) {
        if (entry.name !== 'node_modules' && !entry.name.startsWith('.')) walk(full);
      } else if (entry.name.endsWith('.as')) {
        scripts.push([[full, fs.readFileSync(full)]]);
      }
    }
  };
  for (const dir of [path.join(root, 'examples'), path.join(root, 'test', 'fixtures'), path.join(sdkDir(), 'samples')]) {
    walk(dir);
  }
  const fuzz = path.join(root, 'test', 'fixtures', 'fuzz');
  for (const file of fs.readdirSync(fuzz).filter((name) => name.endsWith('.json'))) {
    const { calls } = JSON.parse(fs.readFileSync(path.join(fuzz, file), 'utf8'));
    const loads = calls.filter((call) => call[0] === 'load').map(([, name, code]) => [name, code]);
    if (loads.length) scripts.push(loads);
  }
  scripts.push([['main.as', SAMPLE]]);
  return scripts;
}

const SAMPLE = `
namespace geo {
  // A shape
  class Shape { float area() const { return 0; } int sides = 0; }
  class Circle : Shape { float r; float area() const { return 3.14f * r * r; } }
}
enum Color { Red, Green = 4 }
interface Named { string name(); }
funcdef void Callback(int);
void scale(int x) {}
void scale(float x) {}
int counter = 1;
void main() {
  scale(1.5f);
  scale(2);
  geo::Circle c;
  float a = c.area();
  geo::Shape@ s = c;
  s.area();
  auto k = c.r + 1;
  Color col = Red;
  counter = c.sides + k;
  array<int> list = { 1, 2 };
  list.insertLast(3);
  print("x" + list.length());
}
void broken() { int y = ; }
`;

test('recording changes no diagnostic, bare and against the standard interface', () => {
  for (const options of [undefined, { config: standard }]) {
    for (const sections of corpus()) {
      const messages = (symbols) => {
        const db = new Database(options);
        for (const [name, code] of sections) db.loadScript(name, code);
        const loading = db.messages();
        db.build(symbols ? { symbols: true } : undefined);
        return [loading, db.messages()];
      };
      assert.deepStrictEqual(messages(true), messages(false), sections[0][0]);
    }
  }
});

test('symbols are recorded only when asked for', () => {
  const db = new Database();
  assert.strictEqual(db.symbols(), null);
  db.loadScript('main.as', 'void f() {}');
  db.build();
  assert.strictEqual(db.symbols(), null);
  db.reset();
  db.loadScript('main.as', 'void f() {}');
  db.build({ symbols: true });
  assert.ok(db.symbols().symbols.some((s) => s.name === 'f' && s.kind === 'function'));
  // The next build without the option records nothing again.
  db.reset();
  db.build();
  assert.strictEqual(db.symbols(), null);
  for (const wrong of ['yes', 1, null]) {
    assert.throws(() => db.build({ symbols: wrong }), { name: 'TypeError', message: "The option 'symbols' must be a boolean" });
  }
});

test('the packed form unpacks to the same records', () => {
  const { db, recorded } = record(SAMPLE, { config: standard });
  const packed = db.symbols({ packed: true });
  assert.ok(packed.symbols instanceof Int32Array && packed.uses instanceof Int32Array);
  // It survives a structured clone, as between processes.
  assert.deepStrictEqual(Database.unpackSymbols(structuredClone(packed)), recorded);
  for (const wrong of [undefined, 'x', 1]) {
    assert.throws(() => Database.unpackSymbols(wrong), { name: 'TypeError' });
  }
});

test('a checker gives the records along with the diagnostics, unpacked or packed', async () => {
  const { recorded } = record(SAMPLE, { config: standard });
  const checker = new Checker({ config: standard });
  try {
    const sections = [{ name: 'main.as', code: SAMPLE }];
    const plain = await checker.check(sections);
    assert.ok(Array.isArray(plain));
    const unpacked = await checker.check(sections, { symbols: true });
    assert.deepStrictEqual(unpacked, { messages: plain, symbols: recorded });
    const packed = await checker.check(sections, { symbols: true, packed: true });
    assert.deepStrictEqual(packed.messages, plain);
    assert.deepStrictEqual(Database.unpackSymbols(packed.symbols), recorded);
    await assert.rejects(checker.check(sections, { symbols: true, packed: 'yes' }), { name: 'TypeError' });
  } finally {
    checker.close();
  }
});

test('each name resolves to what the compiler chose', () => {
  const { recorded } = record(SAMPLE, { config: standard });
  const cases = [
    // row, col, kind, declaration
    [14, 3, 'function', 'void scale(float x)'],
    [15, 3, 'function', 'void scale(int x)'],
    [16, 8, 'class', 'geo::Circle'],
    [16, 3, undefined, undefined], // the namespace itself is not a symbol
    [17, 15, 'method', 'float geo::Circle::area() const'],
    [17, 13, 'local', 'geo::Circle'],
    [19, 5, 'method', 'float geo::Shape::area() const'],
    [20, 14, 'property', 'float'],
    [21, 15, 'enumValue', ''],
    [22, 3, 'global', 'int'],
    [22, 15, 'property', 'int'],
    [22, 23, 'local', 'float'],
    [23, 3, 'class', 'T[]'], // the default array, as the engine prints it
    [24, 8, 'method', 'void array::insertLast(const int&in)'],
    [25, 3, 'function', 'void print(const string&in)'],
  ];
  for (const [row, col, kind, declaration] of cases) {
    const symbol = usedAt(recorded, row, col);
    assert.deepStrictEqual(symbol && [symbol.kind, symbol.declaration], kind && [kind, declaration],
      `${row}:${col}`);
  }
  // The inherited property is the base's; the host's symbols say so.
  const sides = usedAt(recorded, 22, 15);
  assert.strictEqual(recorded.symbols[sides.parent].declaration, 'geo::Shape');
  assert.strictEqual(usedAt(recorded, 25, 3).host, true);
  assert.strictEqual(usedAt(recorded, 14, 3).host, false);
});

test('names in default arguments are recorded where written, once; a mixin class\'s for each class', () => {
  const { db, recorded } = record(`int old = 1;
void k(int p = /* a comment */ old + old, int q = old) {}
void call() { k(); k(1); k(2, 3); }
void never(int r = old) {}
mixin class M { void mm() { counter++; } }
class A : M { int counter; }
class B : M { int counter; }
`);
  assert.deepStrictEqual(db.messages().filter((m) => m.type !== 2), []);
  const at = (row, col) => recorded.uses.filter((u) => u.row === row && u.col === col)
    .map((u) => { const s = recorded.symbols[u.symbol]; return `${s.kind} ${s.parent === undefined ? '' : `${recorded.symbols[s.parent].name}::`}${s.name}`; });
  const cases = [
    // row, col, what is used there
    [2, 32, ['global old']], [2, 38, ['global old']], [2, 51, ['global old']],
    // A default argument that no call compiles resolved nothing.
    [4, 20, []],
    [5, 29, ['property A::counter', 'property B::counter']],
  ];
  for (const [row, col, used] of cases) assert.deepStrictEqual(at(row, col), used, `${row}:${col}`);
});

test("the types a class's and an interface's list names are uses of those types", () => {
  const { recorded } = record([
    'namespace geo { class Base {} interface IDraw {} }',
    'interface IMove {}',
    'interface IBoth : IMove, geo::IDraw {}',
    'class Item2 : geo::Base, IBoth {}',
    'mixin class M {}',
    'class Other : M, IMove {}',
  ].join('\n'));
  const cases = [
    // row, col, kind, declaration
    [3, 19, 'interface', 'IMove'],
    [3, 31, 'interface', 'geo::IDraw'],
    [4, 20, 'class', 'geo::Base'],
    [4, 26, 'interface', 'IBoth'],
    [6, 15, undefined, undefined], // a mixin is no type
    [6, 18, 'interface', 'IMove'],
  ];
  for (const [row, col, kind, declaration] of cases) {
    const symbol = usedAt(recorded, row, col);
    assert.deepStrictEqual(symbol && [symbol.kind, symbol.declaration], kind && [kind, declaration], `${row}:${col}`);
  }
});

test('a type named as a scope is a use of it', () => {
  const { recorded } = record([
    'class Base { int v; void m() {} }',
    'class D : Base { void m() { Base::m(); } }',
    'enum Color { Red }',
    'namespace n { enum Mode { On } }',
    'void f() { Color c = Color::Red; int x = n::Mode::On; }',
  ].join('\n'));
  const cases = [
    // row, col, kind, declaration
    [2, 29, 'class', 'Base'],
    [5, 22, 'enum', 'Color'],
    [5, 42, undefined, undefined], // a namespace is no symbol
    [5, 45, 'enum', 'n::Mode'],
  ];
  for (const [row, col, kind, declaration] of cases) {
    const symbol = usedAt(recorded, row, col);
    assert.deepStrictEqual(symbol && [symbol.kind, symbol.declaration], kind && [kind, declaration], `${row}:${col}`);
  }
});

test('declarations carry their name, extent and what auto became', () => {
  const { recorded } = record(SAMPLE, { config: standard });
  const find = (name, kind) => recorded.symbols.find((s) => s.name === name && s.kind === kind);
  const table = [
    ['Shape', 'class', 4, 9, 'geo'],
    ['Circle', 'class', 5, 9, 'geo'],
    ['area', 'method', 4, 23, 'geo'],
    ['sides', 'property', 4, 54, 'geo'],
    ['Color', 'enum', 7, 6, ''],
    ['Green', 'enumValue', 7, 19, ''],
    ['Named', 'interface', 8, 11, ''],
    ['Callback', 'funcdef', 9, 14, ''],
    ['counter', 'global', 12, 5, ''],
    ['x', 'parameter', 10, 16, ''],
    ['k', 'local', 20, 8, ''],
  ];
  for (const [name, kind, row, col, nameSpace] of table) {
    const symbol = find(name, kind);
    assert.ok(symbol, `${kind} ${name}`);
    assert.deepStrictEqual([symbol.section, symbol.row, symbol.col, symbol.length, symbol.namespace],
      ['main.as', row, col, name.length, nameSpace], `${kind} ${name}`);
    assert.strictEqual(symbol.id, `main.as:${row}:${col}`);
  }
  assert.strictEqual(find('k', 'local').declaration, 'float');
  assert.strictEqual(find('k', 'local').auto, true);
  assert.deepStrictEqual(find('main', 'function').extent, { start: { row: 13, col: 1 }, end: { row: 26, col: 2 } });
  const circle = find('Circle', 'class');
  assert.deepStrictEqual(circle.bases.map((i) => recorded.symbols[i].name), ['Shape']);
  assert.strictEqual(find('Green', 'enumValue').value, 4);
  // A funcdef's signature, though its types are resolved after it is seen.
  assert.strictEqual(find('Callback', 'funcdef').declaration, 'void Callback(int)');
  // The function whose body does not compile is still declared.
  assert.ok(find('broken', 'function'));
});

test("a lambda's parameters are declared in its body and resolve there, typed or not", () => {
  const { recorded } = record(`funcdef int Op(int, int);
void main() {
  Op@ add = function(a, b) { return a + b; };
  Op@ mul = function(int a, int y) { return a * y; };
}
`);
  const table = [
    // a use, where its parameter is declared, its type, the lambda's body
    [3, 37, 3, 22, 'int', 3, 28], [3, 41, 3, 25, 'int', 3, 28],
    [4, 45, 4, 26, 'int', 4, 36], [4, 49, 4, 33, 'int', 4, 36],
  ];
  for (const [row, col, declaredRow, declaredCol, type, bodyRow, bodyCol] of table) {
    const parameter = usedAt(recorded, row, col);
    assert.ok(parameter, `${row}:${col}`);
    assert.deepStrictEqual([parameter.kind, parameter.row, parameter.col, parameter.declaration, parameter.extent.start],
      ['parameter', declaredRow, declaredCol, type, { row: bodyRow, col: bodyCol }], `${row}:${col}`);
  }
});

test("a virtual property is one symbol with its accessors, the script's and the host's", () => {
  const code = `class Panel {
  int Size { get { return 1; } set { } }
  int Fixed { get { return 2; } }
}
int get_total() property { return 0; }
void main(Panel@ p) { p.Size = p.Fixed + total; string s; uint n = s.size; }
`;
  const { recorded } = record(code, { config: `${standard}\nobjmthd "string" "uint get_size() const property"\n` });
  const { symbols } = recorded;
  const accessors = (s) => [s.getter, s.setter].map((i) => (i === undefined ? null : symbols[i].name));
  const cases = [
    // row, col of a use: kind, declaration, accessors, declared at
    [6, 25, 'property', 'int', ['get_Size', 'set_Size'], [2, 7]],
    [6, 34, 'property', 'int', ['get_Fixed', null], [3, 7]],
    [6, 42, 'global', 'int', ['get_total', null], undefined],
  ];
  for (const [row, col, kind, declaration, names, place] of cases) {
    const symbol = usedAt(recorded, row, col);
    assert.deepStrictEqual([symbol.kind, symbol.declaration, accessors(symbol)], [kind, declaration, names], `${row}:${col}`);
    if (place) assert.deepStrictEqual([symbol.row, symbol.col, symbol.host], [...place, false]);
  }
  // The accessors share the property's place under ids of their own.
  const size = usedAt(recorded, 6, 25);
  assert.deepStrictEqual([symbols[size.getter].id, symbols[size.setter].id], ['main.as:2:7:get', 'main.as:2:7:set']);
  // The host's accessors are a property of their type.
  const length = symbols.find((s) => s.kind === 'property' && s.name === 'size');
  assert.deepStrictEqual([length.host, length.id, accessors(length)], [true, 'property:string::size', ['get_size', null]]);
});

test('the type of an object whose member is named is recorded, found or not', () => {
  const { recorded } = record(`
class Vector { float x; float length() { return x; } }
void f() {
  Vector v;
  v.nothing;
  v.length();
}`);
  const accesses = recorded.memberAccesses.map((a) => [a.row, a.col, recorded.symbols[a.type].name]);
  assert.deepStrictEqual(accesses, [[5, 5, 'Vector'], [6, 5, 'Vector']]);
});

test('host symbols have the same id in every check: their kind and qualified declaration', () => {
  const config = fs.readFileSync(path.join(__dirname, 'fixtures', 'navigation', 'game.cfg'), 'utf8');
  const code = `
void main() {
  game::Entity@ e = game::spawn(1);
  e.health = game::level;
  e.moveTo(1, 2);
  game::log(2.5f);
  game::Team t = game::Red;
}`;
  const db = new Database({ config });
  const ids = [];
  for (let i = 0; i < 2; i++) {
    db.reset();
    db.loadScript('main.as', code);
    db.build({ symbols: true });
    const recorded = db.symbols();
    assert.deepStrictEqual(Database.unpackSymbols(db.symbols({ packed: true })), recorded);
    ids.push(['health', 'level', 'moveTo', 'spawn', 'log', 'Red', 'Entity', 'Team'].map((name) =>
      recorded.symbols.filter((s) => s.host && s.name === name).map((s) => s.id).sort()));
  }
  assert.deepStrictEqual(ids[0], [
    ['property:game::Entity::health'],
    ['global:game::level'],
    ['method:void game::Entity::moveTo(float, float)'],
    ['function:game::Entity@ game::spawn(int)'],
    ['function:void game::log(float)', 'function:void game::log(int)'],
    ['enumValue:game::Team::Red'],
    ['class:game::Entity'],
    ['enum:game::Team'],
  ]);
  assert.deepStrictEqual(ids[1], ids[0]);
});
