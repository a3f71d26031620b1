'use strict';
// Against a real host: a program that registers the standard add-ons and a
// game interface (test/host/host.cpp) and compiles scripts with its own
// registrations must report exactly what the module does with its dump,
// with a declaration file written by hand for it, and with the declarations
// printed from its dump.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { Database } = require('..');
const { fixtureDir, toolEnv, sdkDir } = require('./helpers');

const root = path.join(__dirname, '..');
const release = path.join(root, 'build', 'Release');

// Built against the engine and add-ons of this build, so both sides are
// the same engine.
function buildHost() {
  const sdk = sdkDir();
  const host = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-host-')), 'host');
  const sanitized = /asan/.test(process.env.LD_PRELOAD || '');
  execFileSync('g++', ['-O1', '-std=c++17', ...(sanitized ? ['-fsanitize=address'] : []),
    `-I${sdk}/angelscript/include`, `-I${sdk}/add_on/scriptbuilder`,
    `-I${sdk}/add_on/scripthelper`, `-I${sdk}/add_on`,
    `-I${path.join(root, 'server', 'src', 'interface')}`,
    path.join(__dirname, 'host', 'host.cpp'),
    path.join(release, 'standard_addons.a'), path.join(release, 'angelscript.a'),
    '-lpthread', '-o', host], { env: toolEnv(), stdio: ['ignore', 'ignore', 'inherit'] });
  return host;
}

const hostEnv = { ...toolEnv(), ASAN_OPTIONS: 'detect_leaks=0' };
const runHost = (host, ...args) => execFileSync(host, args, { encoding: 'utf8', env: hostEnv });

// Each a script of its own: correct and faulty uses of the interface.
const scripts = {
  'uses.as': `
    class Brain : game::Controller {
      void think(game::Entity@ self, float dt) { self.moveTo(self.pos + game::Vec2(dt, 0) * 2); }
    }
    game::real speed = 1.5;
    void hit(game::Entity@ who) { who.name = who.name + "!"; }
    void main() {
      game::Entity@ e = game::spawn("orc", game::Vec2(1, 2));
      e.team = game::Blue;
      game::every(0.5f, hit);
      game::Vec2 v; v += e.pos;
      if (v == e.pos && e.health > 0 && game::MAX_PLAYERS > 1) game::log("x" + level);
      game::gravity = 1;
      array<game::Entity@> all = { e, game::spawn("elf") };
      dictionary d = {{ "speed", speed }};
    }`,
  'undeclared.as': 'void f() { Entity@ e = spawn("orc"); }',
  'arguments.as': 'void f() { game::spawn(); game::spawn("a", 1); }',
  'candidates.as': 'void f() { game::Vec2 v(1); game::log(1); }',
  'const.as': 'void f() { game::MAX_PLAYERS = 3; level = "x"; }',
  'readonly.as': 'void f(game::Entity@ e) { e.health = 1; e.name = 2; }',
  'operators.as': 'void f() { game::Vec2 a, b; game::Vec2 c = a * b; bool x = a < b; a -= b; }',
  'handles.as': 'game::Vec2@ v; void f() { game::Entity e; }',
  'enum.as': 'void f() { game::Team t = 3; int i = game::Red; game::Team u = game::Green; }',
  'interface.as': 'class A : game::Controller {} class B : game::Controller { int think() { return 0; } }',
  'funcdef.as': 'int g(int x) { return x; } void f() { game::every(1, g); game::Callback@ c = f; }',
  'typedef.as': 'void f() { game::real r = "x"; game::real s = 1; float t = s; }',
  'warnings.as': 'void f() { int i = 1.5f; uint u = -1; int unused; }',
  'syntax.as': 'void f() { game::spawn("a" }',
  'globals.as': 'game::Entity@ boss = game::spawn("boss"); int n = game::MAX_PLAYERS * 2; string s = level;',
  'unsafe.as': 'void twice(int &x) { x *= 2; } void g() { int a = 1; twice(a); twice(game::MAX_PLAYERS); }',
  'properties.as': 'void f(game::Entity@ e) { e.name = "a"; string n = e.get_name(); e.name(); float h = e.health; }',
  'values.as': 'void f() { game::Vec2 a(1, 2), b(a); game::Vec2@ h = @a; game::Vec2 c = a + b * 2; c.z = 1; }',
};

// The dump keeps no parameter names: in candidate lists the module shows
// the registered functions without them.
const withoutNames = (text) => text.replace(/([^\s=(,]) \w+(?=,|\)| =)/g, '$1');

const sdkSamples = path.join(sdkDir(), 'samples');
let built = null;

// The host, its dump and what it reports for each script, made once.
function host() {
  if (built) return built;
  const program = buildHost();
  const dir = fixtureDir(scripts);
  const files = Object.keys(scripts).map((name) => path.join(dir, name));
  const dumpFile = path.join(dir, 'host.cfg');
  runHost(program, 'dump', dumpFile);
  const expected = runHost(program, 'check', ...files).trim().split('\n').map((line) => JSON.parse(line));
  assert.strictEqual(expected.length, files.length);
  built = { files, expected, dump: fs.readFileSync(dumpFile, 'utf8') };
  return built;
}

function checkEach(db, files) {
  return files.map((file) => {
    db.reset();
    db.loadScript(file, fs.readFileSync(file));
    db.build();
    return db.messages();
  });
}

test('the module with a host\'s dump reports exactly what the host reports', () => {
  const { files, expected, dump } = host();
  let faulty = 0;
  let named = 0;
  checkEach(new Database({ config: dump }), files).forEach((got, i) => {
    const wanted = expected[i].map((m) => {
      if (m.type !== 2 || withoutNames(m.message) === m.message) return m;
      named++;
      return { ...m, message: withoutNames(m.message) };
    });
    assert.deepStrictEqual(got, wanted, path.basename(files[i]));
    if (got.some((m) => m.type === 0)) faulty++;
  });
  // The table holds correct and faulty scripts, and candidate lists.
  assert.deepStrictEqual(expected[0], []);
  assert.ok(faulty >= 10 && named > 0, `${faulty} faulty, ${named} with names`);
});

test('a declaration file written by hand for the host reports exactly what the host reports', () => {
  const { files, expected } = host();
  const declarations = path.join(__dirname, 'host', 'game.d.as');
  const standard = fs.readFileSync(require.resolve('tolvi/interfaces/standard.cfg'), 'utf8');
  const db = new Database({ config: [standard, { name: declarations, text: fs.readFileSync(declarations, 'utf8') }] });
  // Declarations keep the parameters' names, so candidate lists are the host's own.
  checkEach(db, files).forEach((got, i) => assert.deepStrictEqual(got, expected[i], path.basename(files[i])));
  // The engine property is what makes references to locals legal.
  const unsafe = files.filter((file) => file.endsWith('unsafe.as'));
  const withoutProperty = fs.readFileSync(declarations, 'utf8').replace(/^#pragma engine .*$/m, '');
  const [strict] = checkEach(new Database({ config: [standard, withoutProperty] }), unsafe);
  assert.match(strict.find((m) => m.type === 0).message, /&inout/);
});

test('declarations printed from a dump check every script as the dump does', () => {
  const { files, dump } = host();
  const runner = fs.readFileSync(path.join(sdkSamples, 'asbuild', 'bin', 'config.txt'), 'utf8');
  const samples = ['asrun/bin/script.as', 'asbuild/bin/script.as', 'tutorial/bin/script.as',
    'include/bin/script.as', 'game/bin/player.as', 'game/bin/zombie.as']
    .map((file) => path.join(sdkSamples, file));
  const standard = fs.readFileSync(require.resolve('tolvi/interfaces/standard.cfg'), 'utf8');
  for (const [label, config, scriptFiles] of [['host', dump, files], ['script runner', runner, samples],
    ['standard', standard, samples]]) {
    const printed = new Database({ config }).printInterface();
    const fromDeclarations = new Database({ config: [{ name: `${label}.d.as`, text: printed }] });
    assert.deepStrictEqual(checkEach(fromDeclarations, scriptFiles), checkEach(new Database({ config }), scriptFiles),
      label);
    // Printing again gives the same declarations: nothing was lost or added.
    assert.strictEqual(fromDeclarations.printInterface(), printed, label);
  }
  // The shipped declarations, printed from the add-ons' own registrations.
  const shipped = require.resolve('tolvi/interfaces/standard.d.as');
  const declared = new Database({ config: [{ name: shipped, text: fs.readFileSync(shipped, 'utf8') }] });
  assert.deepStrictEqual(checkEach(declared, samples), checkEach(new Database({ config: standard }), samples));
});
