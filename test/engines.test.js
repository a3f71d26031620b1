'use strict';
// Every engine the package builds: its module's shape, a clean check, an
// error, what the compiler resolved, and scripts whose diagnostics differ
// between releases for reasons their change logs give; how an engine is
// named, and that a process holds only the engines it uses.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');
const { Database } = require('..');
const { Checker } = require('../lib/checker');
const { ENGINES, DEFAULT_ENGINE, resolveEngine, loadEngine } = require('../lib/engines');
const { toolEnv } = require('./helpers');

const root = path.join(__dirname, '..');
const check = (engine, code, options = {}) => {
  const db = new Database({ engine, ...options });
  db.loadScript('a.as', code);
  db.build();
  return db.messages().filter((m) => m.type === 0).map((m) => `${m.row}:${m.col} ${m.message}`);
};

// Scripts that releases check otherwise: `foreach` and `using namespace`
// came with 2.38.0; 2.35 alone could not give an int and a uint one type
// for ?:.
const FOREACH = 'class C { int opForBegin() { return 0; } bool opForEnd(int) { return true; }\n' +
  '  int opForNext(int i) { return i + 1; } int opForValue(int i) { return i; } }\nvoid g() { C c; foreach (int x : c) {} }';
const USING = 'namespace a { int v; }\nusing namespace a;\nvoid f() { v = 1; }';
const TERNARY = 'void f() { uint u = 1; int i = 2; bool b = true; int r = b ? i : u; }';
const before238 = {
  foreach: ["3:30 Expected '('", "3:30 Instead found identifier 'x'"],
  using: ['2:7 Expected identifier', "2:7 Instead found reserved keyword 'namespace'"],
};
const differing = {
  '2.33.0': { ...before238, ternary: [] },
  '2.34.0': { ...before238, ternary: [] },
  '2.35.1': {
    ...before238,
    ternary: ["1:58 Can't find unambiguous implicit conversion to make both expressions have the same type"],
  },
  '2.36.1': { ...before238, ternary: [] },
  '2.37.0': { ...before238, ternary: [] },
  '2.38.0': { foreach: [], using: [], ternary: [] },
};

test('every engine: the same class, a clean check, an error, the names resolved, its own release\'s answers', () => {
  assert.deepStrictEqual(Object.keys(differing), ENGINES);
  const methods = Object.getOwnPropertyNames(loadEngine(DEFAULT_ENGINE).Database.prototype);
  for (const engine of ENGINES) {
    const native = loadEngine(engine);
    assert.deepStrictEqual(Object.keys(native), ['Database'], engine);
    assert.strictEqual(typeof native.IncludeResolver, 'function', engine);
    assert.deepStrictEqual(Object.getOwnPropertyNames(native.Database.prototype), methods, engine);
    const db = new Database({ engine });
    assert.strictEqual(Object.getPrototypeOf(db), native.Database.prototype, engine);
    assert.ok(db instanceof Database, engine);

    assert.deepStrictEqual(check(engine, 'class Shape { int sides; }\nint area(Shape@ s) { return s.sides; }'), [], engine);
    assert.deepStrictEqual(check(engine, 'void f() { x; }'), ["1:12 No matching symbol 'x'"], engine);
    db.loadScript('a.as', 'class Shape { int sides; }\nvoid f() { Shape s; s.sides = 3; }');
    db.build({ symbols: true });
    const { symbols, uses } = db.symbols();
    const sides = symbols.find((s) => s.name === 'sides');
    assert.ok(sides && uses.some((u) => symbols[u.symbol] === sides && u.row === 2), `${engine}: the member's use is recorded`);

    const answers = { foreach: check(engine, FOREACH), using: check(engine, USING), ternary: check(engine, TERNARY) };
    assert.deepStrictEqual(answers, differing[engine], engine);
  }
});

test('an engine is named by its release or its line; an unknown one is refused with the known ones', () => {
  assert.strictEqual(resolveEngine(undefined), '2.34.0');
  assert.strictEqual(resolveEngine('2.38'), '2.38.0');
  assert.strictEqual(resolveEngine('2.35'), '2.35.1');
  assert.strictEqual(resolveEngine('2.36.1'), '2.36.1');
  for (const wrong of ['2.99', '2.36.0', '2', 'latest', '']) {
    assert.throws(() => new Database({ engine: wrong }),
      { name: 'RangeError', message: `Unknown AngelScript engine "${wrong}"; known: ${ENGINES.join(', ')}` }, wrong);
  }
  assert.throws(() => new Database({ engine: 238 }), { name: 'TypeError' });
  assert.throws(() => new Checker({ engine: '1.0' }), { name: 'RangeError', message: /known: 2\.33\.0, / });
  // The default engine's own Database, named or not.
  assert.strictEqual(Object.getPrototypeOf(new Database({ engine: '2.34' })), Object.getPrototypeOf(new Database()));
  // A subclass reaches the default engine's methods: it makes that engine's
  // databases, and refuses another's rather than make one it cannot use.
  class Subclass extends Database {}
  const mine = new Subclass({ engine: DEFAULT_ENGINE });
  mine.loadScript('a.as', 'void f() { x; }');
  mine.build();
  assert.strictEqual(mine.messages()[1].message, "No matching symbol 'x'");
  assert.throws(() => new Subclass({ engine: '2.38' }), { name: 'TypeError', message: /default engine \(2\.34\.0\) only/ });
});

test('a process loads only the engines it is asked for', () => {
  const script = `
    const { Database } = require(${JSON.stringify(root)});
    const loaded = () => require('fs').readFileSync('/proc/self/maps', 'utf8').match(/engines\\/[\\d.]+\\.so/g) || [];
    new Database().build();
    const before = [...new Set(loaded())];
    new Database({ engine: '2.38' }).build();
    console.log(JSON.stringify([before, [...new Set(loaded())]]));`;
  const out = execFileSync(process.execPath, ['-e', script], { encoding: 'utf8' });
  assert.deepStrictEqual(JSON.parse(out), [[], ['engines/2.38.0.so']]);
});

test('the checker, the command line and a project check with the engine they name', async () => {
  const checker = new Checker({ engine: '2.35' });
  const other = new Checker();
  try {
    const sections = [{ name: 'a.as', code: TERNARY }];
    assert.deepStrictEqual((await checker.check(sections)).filter((m) => m.type === 0).map((m) => m.row), [1]);
    assert.deepStrictEqual((await other.check(sections)).filter((m) => m.type === 0), []);
  } finally {
    checker.close();
    other.close();
  }

  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-engines-'));
  fs.writeFileSync(path.join(dir, 'a.as'), TERNARY);
  fs.writeFileSync(path.join(dir, 'b.as'), USING);
  const cli = (args) => spawnSync(process.execPath, [path.join(root, 'bin', 'tolvi-check'), ...args],
    { cwd: dir, encoding: 'utf8', env: toolEnv() });
  const errorsOf = (run) => run.stdout.split('\n').filter((line) => / error: /.test(line))
    .map((line) => path.basename(line.split(':')[0]));
  assert.deepStrictEqual(errorsOf(cli(['--no-project', 'a.as'])), []);
  assert.deepStrictEqual(errorsOf(cli(['--no-project', '--engine', '2.35', 'a.as'])), ['a.as']);
  const refused = cli(['--no-project', '--engine', '3.0', 'a.as']);
  assert.strictEqual(refused.status, 2);
  assert.match(refused.stderr, /--engine takes an AngelScript release or its major\.minor \(known: 2\.33\.0, .*2\.38\.0\), or a host's AngelScript folder, not '3\.0'/);

  // The project's engine, and a root's own.
  fs.writeFileSync(path.join(dir, 'tolvi.json'), JSON.stringify({
    engine: '2.35', roots: ['a.as', { files: ['b.as'], engine: '2.38' }],
  }));
  const project = cli([]);
  assert.deepStrictEqual(errorsOf(project), ['a.as'], project.stdout + project.stderr);
  fs.writeFileSync(path.join(dir, 'tolvi.json'), JSON.stringify({ engine: '2.30', roots: ['a.as'] }));
  const bad = cli([]);
  assert.strictEqual(bad.status, 2);
  assert.match(bad.stderr, /"engine" must be an AngelScript release or its major\.minor \(known: 2\.33\.0/);
  fs.rmSync(dir, { recursive: true, force: true });
});

test('"standard" is each engine\'s own add-ons: whole, one add-on at a time, or with accessors', () => {
  const { readConfigs } = require('../lib/project');
  const own = (engine, specs, code) => check(engine, code, { config: readConfigs(specs, root, engine) });
  const uses = 'void f() { string s = "a,b"; array<string>@ p = s.split(","); dictionary d; d["k"] = 1; }';
  const ownPrint = `void print(const string &in s) {}\n${uses}`;
  const addOns = ['array', 'string', 'dictionary', 'math', 'complex', 'any', 'ref', 'weakref', 'datetime', 'grid',
    'file', 'filesystem'].map((name) => `standard:${name}`);
  for (const engine of ENGINES) {
    assert.deepStrictEqual(own(engine, ['standard'], uses), [], engine);
    // A host with a print of its own registers the others only.
    assert.deepStrictEqual(own(engine, addOns, ownPrint), [], engine);
    assert.deepStrictEqual(own(engine, ['standard'], ownPrint).length, 1, engine);
    const [alone, ...more] = own(engine, ['standard:array'], 'array<int> a; string s;');
    assert.match(alone, /^1:15 Identifier 'string' is not a data type/, engine);
    assert.deepStrictEqual(more, [], engine);
    // Compiled with AS_USE_ACCESSORS, length is a virtual property.
    const length = 'void f() { string s = "abc"; uint n = s.length; array<int> a; n = a.length; }';
    assert.deepStrictEqual(own(engine, ['standard-accessors'], length), [], engine);
    assert.deepStrictEqual(own(engine, ['standard'], length).length, 2, engine);
  }
  assert.throws(() => readConfigs(['standard:sockets'], root, '2.38'),
    { message: /"standard:sockets": AngelScript 2\.38\.0's standard add-ons are any, array, complex, .*weakref$/ });

  // Printed per engine, as its own release's add-ons register them.
  const printed = (engine) => execFileSync(process.execPath, [path.join(root, 'bin', 'tolvi-check'),
    '--print-interface', '--engine', engine, 'standard:array', 'standard:string', 'standard:datetime', 'standard:filesystem'],
  { encoding: 'utf8', env: toolEnv() });
  assert.doesNotMatch(printed('2.34'), /getCreateDateTime/);
  assert.match(printed('2.38'), /getCreateDateTime/);
});
