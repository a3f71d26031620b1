'use strict';
// The engine's patch queue (scripts/patches.js): every release's series
// applies with readable headers; an edit refreshed into a patch holds just
// that edit; the build's tree is made again only where a patch changed it;
// a patch that no longer applies, whose header lacks a field, or that a
// release neither takes nor names, is named.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { toolEnv } = require('./helpers');

const root = path.join(__dirname, '..');

function copyQueue() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-patches-'));
  fs.cpSync(path.join(root, 'scripts'), path.join(work, 'scripts'), { recursive: true });
  fs.cpSync(path.join(root, 'lib'), path.join(work, 'lib'), { recursive: true });
  fs.cpSync(path.join(root, 'server', 'src', 'engine'), path.join(work, 'server', 'src', 'engine'), { recursive: true });
  const run = (...args) => spawnSync(process.execPath, [path.join(work, 'scripts', 'patches.js'), ...args],
    { encoding: 'utf8', env: toolEnv() });
  return { work, run, patch: (version, name) => path.join(work, 'server', 'src', 'engine', 'patches', version, name) };
}

test('every release\'s series applies to it, each patch with its header fields', () => {
  const run = spawnSync(process.execPath, [path.join(root, 'scripts', 'patches.js'), 'check'],
    { encoding: 'utf8', env: toolEnv() });
  assert.strictEqual(run.status, 0, run.stderr);
  assert.match(run.stdout, /every series applies: 2\.31\.2, 2\.33\.0, 2\.34\.0, 2\.35\.1, 2\.36\.1, 2\.37\.0, 2\.38\.0/);
});

test('an edit refreshed into a patch holds just the edit; the build\'s tree follows in that file only', () => {
  const { work, run, patch } = copyQueue();
  const name = '0011-builder-hash-at-end-of-excluded-code.patch';
  const before = fs.readFileSync(patch('2.38.0', name), 'latin1');
  const sdk = path.join(work, 'deps', 'angelscript', '2.38.0', 'sdk');
  assert.strictEqual(run('prepare', '2.38.0').status, 0);
  const builder = path.join(sdk, 'add_on', 'scriptbuilder', 'scriptbuilder.cpp');
  const parser = path.join(sdk, 'angelscript', 'source', 'as_parser.cpp');
  const times = () => [builder, parser].map((file) => fs.statSync(file).mtimeMs);
  const prepared = times();
  assert.strictEqual(run('prepare', '2.38.0').status, 0);
  assert.deepStrictEqual(times(), prepared, 'asked again, nothing is redone');

  const edit = path.join(work, 'edit');
  assert.strictEqual(run('edit', '2.38.0', name, edit).status, 0);
  const file = path.join(edit, 'add_on', 'scriptbuilder', 'scriptbuilder.cpp');
  fs.writeFileSync(file, fs.readFileSync(file, 'latin1').replace('#include <assert.h>', '#include <assert.h>\n// edited'), 'latin1');
  const refreshed = run('refresh', '2.38.0', name, edit);
  assert.strictEqual(refreshed.status, 0, refreshed.stderr);
  const after = fs.readFileSync(patch('2.38.0', name), 'latin1');
  assert.ok(after.startsWith(before.slice(0, before.search(/^--- /m))), 'the header is kept');
  const added = after.split('\n').filter((line) => /^\+[^+]/.test(line));
  const had = before.split('\n').filter((line) => /^\+[^+]/.test(line));
  assert.deepStrictEqual(added.filter((line) => !had.includes(line)), ['+// edited']);

  // Only the file the patch changes is written again.
  assert.strictEqual(run('prepare', '2.38.0').status, 0);
  const [builderTime, parserTime] = times();
  assert.notStrictEqual(builderTime, prepared[0]);
  assert.strictEqual(parserTime, prepared[1]);
  assert.match(fs.readFileSync(builder, 'latin1'), /\/\/ edited/);
  assert.strictEqual(run('check', '2.38.0').status, 0);
  fs.rmSync(work, { recursive: true, force: true });
});

test('a patch that no longer applies, or lacks a field, is named', () => {
  const { work, run, patch } = copyQueue();
  const name = '0013-compiler-null-operand.patch';
  const text = fs.readFileSync(patch('2.34.0', name), 'latin1');
  const hunk = text.indexOf('\n@@');
  fs.writeFileSync(patch('2.34.0', name),
    text.slice(0, hunk) + text.slice(hunk).replace(/^ (\s*\S.*)$/m, ' $1 changed'), 'latin1');
  fs.writeFileSync(patch('2.36.1', name), fs.readFileSync(patch('2.36.1', name), 'latin1').replace(/^Kind: .*\n/m, ''));
  // A release that neither takes a fix of the others nor says why.
  const series = patch('2.37.0', 'series');
  fs.writeFileSync(series, fs.readFileSync(series, 'utf8').replace(`${name}\n`, ''));
  fs.rmSync(patch('2.37.0', name));
  const checked = run('check', '2.34.0', '2.36.1', '2.37.0');
  assert.strictEqual(checked.status, 1);
  assert.match(checked.stderr, new RegExp(`2\\.37\\.0: ${name} is neither in the series nor named as not needed or not ported`));
  assert.match(checked.stderr, new RegExp(`2\\.34\\.0: ${name} does not apply`));
  assert.match(checked.stderr, new RegExp(`2\\.36\\.1/${name}: no Kind field`));
  assert.doesNotMatch(checked.stderr, /2\.36\.1: .* does not apply/);
  fs.rmSync(work, { recursive: true, force: true });
});
