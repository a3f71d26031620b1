'use strict';
// Against a real host: a program that registers the standard add-ons and a
// game interface (test/host/host.cpp) and compiles scripts with its own
// registrations must report exactly what the module does with its dump.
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
};

// The dump keeps no parameter names: in candidate lists the module shows
// the registered functions without them.
const withoutNames = (text) => text.replace(/([^\s=(,]) \w+(?=,|\)| =)/g, '$1');

test('the module with a host\'s dump reports exactly what the host reports', () => {
  const host = buildHost();
  const dir = fixtureDir(scripts);
  const files = Object.keys(scripts).map((name) => path.join(dir, name));
  const dumpFile = path.join(dir, 'host.cfg');
  runHost(host, 'dump', dumpFile);
  const dump = fs.readFileSync(dumpFile, 'utf8');
  const expected = runHost(host, 'check', ...files).trim().split('\n').map((line) => JSON.parse(line));
  assert.strictEqual(expected.length, files.length);

  const db = new Database({ config: dump });
  let faulty = 0;
  let named = 0;
  files.forEach((file, i) => {
    db.reset();
    db.loadScript(file, fs.readFileSync(file));
    db.build();
    const got = db.messages();
    const wanted = expected[i].map((m) => {
      if (m.type !== 2 || withoutNames(m.message) === m.message) return m;
      named++;
      return { ...m, message: withoutNames(m.message) };
    });
    assert.deepStrictEqual(got, wanted, path.basename(file));
    if (got.some((m) => m.type === 0)) faulty++;
  });
  // The table holds correct and faulty scripts, and candidate lists.
  assert.deepStrictEqual(expected[0], []);
  assert.ok(faulty >= 10 && named > 0, `${faulty} faulty, ${named} with names`);
});
