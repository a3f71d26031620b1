'use strict';
// tolvi-check --interface-from-source against a real host: the declarations
// read off its registration code (test/source-host/host.cpp), with the
// calls it lists as unread written by hand, report exactly what the host
// reports with its own registrations.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');
const { Database } = require('..');
const { interfaceFromSource } = require('../lib/interface-from-source');
const { fixtureDir, toolEnv, buildProgram } = require('./helpers');

const source = path.join(__dirname, 'source-host', 'host.cpp');
const cli = path.join(__dirname, '..', 'bin', 'tolvi-check');
const standard = fs.readFileSync(require.resolve('tolvi/interfaces/standard.cfg'), 'utf8');

const scripts = {
  'uses.as': `
    class Mind : world::Brain { void think(world::Entity@ self) { self.equip(world::Item(), world::Slot::Body); } }
    void look(world::Item@ item) {}
    void main() {
      world::Entity@ e = world::spawn("orc");
      world::Vec3 p = e.position; p.x += 1;
      e.visit(look); world::play();
      world::meters m = p.y; lives = score + 1; string l = level;
      int feet = world::Feet;
    }`,
  'faults.as': `
    void main() {
      world::Entity@ e = world::spawn();
      e.equip(1);
      e.position = world::Vec3(1, 2, 3);
      world::Vec3@ h;
      level = "x";
      world::edit(e);
      world::Slot s = 3;
    }`,
  'unsafe.as': 'void twice(int &x) { x *= 2; } void f() { int a = 1; twice(a); }',
};

function run(args, cwd) {
  return spawnSync(process.execPath, [cli, ...args], { cwd, encoding: 'utf8', env: toolEnv() });
}

test('the declarations read from a host\'s registration code report what the host reports', () => {
  const dir = fixtureDir(scripts);
  const read = run(['--interface-from-source', source], dir);
  assert.strictEqual(read.status, 0, read.stderr);
  assert.strictEqual(read.stderr, 'tolvi-check: 1 registration call could not be read; each is listed at the top ' +
    'of the output with where and why\n');
  // The loop over a table is listed with where and why; nothing is made up for it.
  const unread = read.stdout.split('\n').filter((line) => line.startsWith('//   '));
  assert.deepStrictEqual(unread, [`//   ${source}:100: RegisterGlobalProperty: 'counter.decl' is not text that the ` +
    'source spells out']);
  assert.ok(!/\blives\b|\bscore\b/.test(read.stdout.split('\n').filter((l) => !l.startsWith('//')).join('\n')));
  // Each declaration says where it is registered, so hover leads to the C++.
  const declarations = path.join(dir, 'host.d.as');
  fs.writeFileSync(declarations, read.stdout);
  const finished = { name: path.join(dir, 'finished.d.as'), text: 'int lives;\nint score;\n' };
  const db = new Database({ config: [standard, { name: declarations, text: read.stdout }, finished] });
  const spawn = db.declarations().find((d) => d.name === 'spawn');
  assert.strictEqual(spawn.comment, `${source}:88`);
  assert.strictEqual(db.declarations().find((d) => d.kind === 'constructor' && d.parent === 'Item').comment,
    `${source}:76`);

  const program = buildProgram(source);
  const files = Object.keys(scripts).map((name) => path.join(dir, name));
  const expected = execFileSync(program, ['check', ...files], { encoding: 'utf8', env: { ...toolEnv(),
    ASAN_OPTIONS: 'detect_leaks=0' } }).trim().split('\n').map((line) => JSON.parse(line));
  files.forEach((file, i) => {
    db.reset();
    db.loadScript(file, fs.readFileSync(file));
    db.build();
    assert.deepStrictEqual(db.messages(), expected[i], path.basename(file));
  });
  assert.deepStrictEqual(expected[0], []);
  assert.ok(expected[1].filter((m) => m.type === 0).length >= 6, JSON.stringify(expected[1]));
});

test('what the reader takes from real code, and what it lists instead of guessing', () => {
  const read = (text, options) => interfaceFromSource([{ name: 'reg.cpp', text }], options);
  const body = (text) => read(text).text.split('\n').map((l) => l.trim()).filter((l) => l && !l.startsWith('//'));
  const unread = (text) => read(text).unread;
  // Strings spelled by adjacent literals, raw strings, constants and macros.
  assert.deepStrictEqual(body(`
    #define DECL "void " "f()"
    const char *kName = "g";
    void R(asIScriptEngine *e) {
      e->RegisterGlobalFunction(DECL, asFUNCTION(f), asCALL_CDECL);
      e->RegisterGlobalFunction(R"(int h(const string &in s = "a"))", asFUNCTION(h), asCALL_CDECL);
      e->RegisterGlobalFunction((std::string("void ") + kName + "()").c_str(), asFUNCTION(g), asCALL_CDECL);
    }`), ['void f();', 'int h(const string &in s = "a");', 'void g();']);
  // #if: the branch the preprocessor takes, with what the file defines and -D.
  const branches = `#define VERSION 3
    void R(asIScriptEngine *e) {
    #if VERSION >= 2 && !defined(LEGACY)
      e->RegisterGlobalFunction("void modern()", 0, 0);
    #elif defined(LEGACY)
      e->RegisterGlobalFunction("void legacy()", 0, 0);
    #endif
    #if 0
      e->RegisterGlobalFunction("void never()", 0, 0);
    #endif
    #if SOME_FEATURE(2)
      e->RegisterGlobalFunction("void unknown()", 0, 0);
    #else
      e->RegisterGlobalFunction("void other()", 0, 0);
    #endif
    }`;
  assert.deepStrictEqual(body(branches), ['void modern();', 'void unknown();']);
  assert.deepStrictEqual(read(branches, { defines: ['LEGACY'] }).text.split('\n')
    .filter((l) => /^void/.test(l)), ['void legacy();', 'void unknown();']);
  assert.deepStrictEqual(unread(branches).map((l) => l.replace(/^reg\.cpp:(\d+): /, '$1: ')), [
    "6: RegisterGlobalFunction: in a branch of '#elif defined(LEGACY)' (line 5) that is not taken with the words " +
      'defined (-D)',
    "9: RegisterGlobalFunction: in a branch of '#if 0' (line 8) that is not taken with the words defined (-D)",
    "14: RegisterGlobalFunction: in a branch of '#else' (line 13) that is not taken: the condition " +
      'cannot be told, and the first branch is read',
  ]);
  // What is not spelled out is listed, never guessed.
  assert.deepStrictEqual(unread(`
    void R(asIScriptEngine *e, const std::vector<std::string> &names) {
      for (auto &n : names) e->RegisterObjectType(n.c_str(), 0, asOBJ_REF);
      e->RegisterObjectType("T", 0, MY_FLAGS);
      e->RegisterEnum("E");
      e->RegisterEnumValue("E", "a", GetValue());
      e->RegisterObjectBehaviour("T", asBEHAVE_WHATEVER, "void f()", 0, 0);
    }`), [
    "reg.cpp:3: RegisterObjectType: 'n.c_str()' is not text that the source spells out",
    "reg.cpp:4: RegisterObjectType: the flag 'MY_FLAGS' is not one of asOBJ_*",
    "reg.cpp:6: RegisterEnumValue: the value 'GetValue()' is not a number that the source spells out",
    "reg.cpp:7: RegisterObjectBehaviour: the behaviour 'asBEHAVE_WHATEVER' is not one of asBEHAVE_*",
  ]);
  // Members met in a file before the one that registers their type are the type's own.
  const split = interfaceFromSource([
    { name: 'a.cpp', text: 'void A(asIScriptEngine *e) { e->RegisterObjectMethod("Thing", "void f()", 0, 0); }' },
    { name: 'b.cpp', text: 'void B(asIScriptEngine *e) { e->RegisterObjectType("Thing", 0, asOBJ_REF | asOBJ_NOCOUNT); }' },
  ]);
  assert.deepStrictEqual(split.text.split('\n').map((l) => l.trim()).filter((l) => l && !l.startsWith('//')),
    ['[nocount] class Thing {', 'void f();', '}']);
  // Templates: the factory without its hidden type parameter; a template callback left out.
  assert.deepStrictEqual(body(`void R(asIScriptEngine *e) {
      e->RegisterObjectType("bag<class T>", 0, asOBJ_REF | asOBJ_TEMPLATE | asOBJ_GC);
      e->RegisterObjectBehaviour("bag<T>", asBEHAVE_FACTORY, "bag<T>@ f(int&in type, uint n)", 0, 0);
      e->RegisterObjectBehaviour("bag<T>", asBEHAVE_LIST_FACTORY, "bag<T>@ f(int&in, int&in) {repeat T}", 0, 0);
      e->RegisterObjectBehaviour("bag<T>", asBEHAVE_TEMPLATE_CALLBACK, "bool f(int&in, bool&out)", 0, 0);
      e->RegisterObjectBehaviour("bag<T>", asBEHAVE_GETREFCOUNT, "int f()", 0, 0);
    }`), ['[template, gc] class bag<T> {', 'bag(uint n);', 'bag(int&in) {repeat T};', '[getrefcount] int f();', '}']);
});
