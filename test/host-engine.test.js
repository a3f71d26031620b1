'use strict';
// A host's own engine folder: built once into the cache with the patches of
// its release that apply (those that do not are told, with their cost),
// found again by its content, and checking with the host's own compiler.
// The folder here is 2.38.0 as released with a change of its own to a
// compiler message, and an edit where one crash fix would go.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { Database } = require('..');
const { applySeries } = require('../scripts/patches');
const { hostEngine } = require('../lib/host-engine');
const { toolEnv } = require('./helpers');

const root = path.join(__dirname, '..');
// Kept between runs, as CI keeps a cache: found again by content.
const cache = path.join(root, 'build', 'engine-cache');

function hostFolder() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-host-engine-'));
  applySeries('2.38.0', path.join(dir, 'sdk'), { filter: () => false });
  const source = path.join(dir, 'sdk', 'angelscript', 'source');
  const edit = (file, from, to) => {
    const text = fs.readFileSync(path.join(source, file), 'latin1');
    assert.ok(text.includes(from), from);
    fs.writeFileSync(path.join(source, file), text.replace(from, to), 'latin1');
  };
  edit('as_texts.h', '"No matching symbol \'%s\'"', '"No matching symbol \'%s\' in this host"');
  edit('as_parser.cpp', '// Accept >> and >>> tokens too.', '// This host accepts >> and >>> tokens too.');
  return { dir, folder: path.join(dir, 'sdk', 'angelscript') };
}

test('a host\'s engine folder is built once, with the patches that apply, and checks as that host', { timeout: 600000 }, () => {
  const { dir, folder } = hostFolder();
  const built = hostEngine({ path: folder, cache });
  assert.strictEqual(built.version, '2.38.0');
  assert.deepStrictEqual(built.notApplied.map(({ patch, kind }) => [patch, kind]),
    [['0005-parser-template-list-at-end.patch', 'crash']]);
  assert.match(built.notApplied[0].cost, /a script may crash this engine/);

  const db = new Database({ engine: { path: folder, cache } });
  db.loadScript('a.as', 'void f() { x; }\nvoid g() { foreach (int v : 1) {} }');
  db.build();
  assert.deepStrictEqual(db.messages().filter((m) => m.type === 0).map((m) => m.message),
    ["No matching symbol 'x' in this host", "Type 'const int' is not valid type for foreach loops"]);

  // Found again by content: a copy of the folder elsewhere is the same engine.
  const copy = path.join(dir, 'copy');
  fs.cpSync(path.join(dir, 'sdk'), copy, { recursive: true });
  const started = Date.now();
  assert.strictEqual(hostEngine({ path: path.join(copy, 'angelscript'), cache }).module, built.module);
  assert.ok(Date.now() - started < 5000, 'not built again');

  // The command line and a project take the folder too, and say what it lacks.
  fs.writeFileSync(path.join(dir, 'a.as'), 'void f() { x; }');
  fs.writeFileSync(path.join(dir, 'tolvi.json'), JSON.stringify({ roots: ['a.as'], engine: { path: 'sdk/angelscript' } }));
  for (const args of [['--no-project', '--engine', folder, 'a.as'], []]) {
    const run = spawnSync(process.execPath, [path.join(root, 'bin', 'tolvi-check'), ...args],
      { cwd: dir, encoding: 'utf8', env: { ...toolEnv(), TOLVI_ENGINE_CACHE: cache } });
    assert.match(run.stdout, /No matching symbol 'x' in this host/, run.stderr);
    assert.match(run.stderr, /AngelScript 2\.38\.0 at .* is built without 0005-parser-template-list-at-end\.patch \(a script may crash/);
  }
  fs.rmSync(dir, { recursive: true, force: true });
});

test('a folder that is no AngelScript folder is refused, naming what it lacks', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-host-engine-'));
  assert.throws(() => new Database({ engine: { path: dir, cache } }),
    { name: 'HostEngineError', message: /is no AngelScript folder: it must hold include\/angelscript\.h and source\// });
  assert.throws(() => new Database({ engine: { folder: dir } }), { name: 'TypeError' });
  fs.rmSync(dir, { recursive: true, force: true });
});
