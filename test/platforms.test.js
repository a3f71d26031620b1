'use strict';
// The prebuilds for other systems (`make cross`), each run on that system's
// own Node.js: win32-x64 under wine with node.exe, linux-arm64 under
// qemu-user; and the WebAssembly build, here. Each is skipped, saying why,
// where its tools are missing.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { foreignNode } = require('../scripts/foreign-node');
const { installedPackage } = require('./helpers');

const root = path.join(__dirname, '..');
const prebuild = (target) => path.join(root, 'prebuilds', target, 'node.napi.node');

// Why `target` cannot run here, or null.
function missing(target) {
  if (!fs.existsSync(prebuild(target))) return `no ${path.relative(root, prebuild(target))} (make cross)`;
  const node = foreignNode(target);
  return node.missing;
}

// Runs `args` on the target's Node.js with only the prebuilds to load;
// output goes through a file, since wine's node.exe cannot write to a pipe.
function runOn(target, args, cwd = root) {
  const node = foreignNode(target);
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-platform-')), 'out.txt');
  const fd = fs.openSync(out, 'w');
  // Without the runner's mark of its own children, the tests there run and
  // report as a test run of their own; this Node's options (preloads named
  // by paths of this system) are not that Node's.
  const { NODE_TEST_CONTEXT, TOLVI_BACKEND, NODE_OPTIONS, ...env } = process.env;
  const result = spawnSync(node.command, [...node.args, ...args], {
    cwd, stdio: ['ignore', fd, fd], env: { ...env, ...node.env, PREBUILDS_ONLY: '1' }, timeout: 240000,
  });
  fs.closeSync(fd);
  return { status: result.status, output: fs.readFileSync(out, 'utf8') };
}

test('win32-x64: the module, the checker, the CLI and the server on Windows paths, under wine',
  { skip: missing('win32-x64') }, () => {
    const { status, output } = runOn('win32-x64', ['--test', 'test/win32/']);
    assert.strictEqual(status, 0, output);
    assert.match(output, /# fail 0/);
  });

test('win32-x64: the installed package needs no compiler, shell or apt, and checks', { skip: missing('win32-x64') }, () => {
  const dir = installedPackage();
  const installed = path.join(dir, 'node_modules', 'tolvi');
  fs.rmSync(path.join(installed, 'build'), { recursive: true, force: true });
  assert.ok(fs.existsSync(path.join(installed, 'prebuilds', 'win32-x64', 'node.napi.node')));
  const install = runOn('win32-x64', ['scripts/install.js'], installed);
  assert.strictEqual(install.status, 0, install.output);
  fs.writeFileSync(path.join(dir, 'usage.js'), `
    const { Database } = require('tolvi');
    const { Checker } = require('tolvi/checker');
    const db = new Database();
    db.loadScript('a.as', 'void f() { x; }');
    db.build();
    new Checker().check([{ name: 'a.as', code: 'void f() { x; }' }]).then((isolated) => {
      console.log(JSON.stringify({ inProcess: db.messages(), isolated }));
      process.exit(0);
    });
  `);
  const usage = runOn('win32-x64', ['usage.js'], dir);
  assert.strictEqual(usage.status, 0, usage.output);
  const { inProcess, isolated } = JSON.parse(usage.output);
  assert.deepStrictEqual(inProcess.map((m) => m.message), ['Compiling void f()', "No matching symbol 'x'"]);
  assert.deepStrictEqual(isolated, inProcess);
});

test('linux-arm64: the module\'s own tests, under qemu-user', { skip: missing('linux-arm64') }, () => {
  // qemu-user runs one process: no test here starts another.
  for (const file of ['test/database.test.js', 'test/messages.test.js']) {
    const { status, output } = runOn('linux-arm64', ['--expose-gc', file]);
    assert.strictEqual(status, 0, `${file}\n${output}`);
    assert.match(output, /# fail 0/, file);
  }
});

const wasmMissing = fs.existsSync(path.join(root, 'prebuilds', 'wasm32', 'tolvi.wasm')) ? false
  : 'no prebuilds/wasm32/tolvi.wasm (make cross)';

test('wasm32: the module\'s and the checker\'s own tests pass against the WebAssembly build', { skip: wasmMissing }, () => {
  const { NODE_TEST_CONTEXT, ...env } = process.env;
  const files = ['database', 'messages', 'config', 'includes', 'declarations', 'symbols', 'checker']
    .map((name) => `test/${name}.test.js`);
  const result = spawnSync(process.execPath, ['--test', '--expose-gc', ...files], {
    cwd: root, encoding: 'utf8', env: { ...env, TOLVI_BACKEND: 'wasm' }, timeout: 240000,
  });
  assert.strictEqual(result.status, 0, result.stdout.split('\n').filter((line) => /not ok|error/.test(line)).join('\n'));
});

test('wasm32: where no native module fits, the package installs without a compiler and checks',
  { skip: wasmMissing }, () => {
    const dir = installedPackage();
    const installed = path.join(dir, 'node_modules', 'tolvi');
    // As on a system without a prebuild: only the others' and the WebAssembly build.
    fs.rmSync(path.join(installed, 'build'), { recursive: true, force: true });
    fs.rmSync(path.join(installed, 'prebuilds', `${process.platform}-${process.arch}`), { recursive: true, force: true });
    const { TOLVI_BACKEND, ...env } = process.env;
    const install = spawnSync(process.execPath, ['scripts/install.js'], { cwd: installed, encoding: 'utf8', env });
    assert.strictEqual(install.status, 0, install.stderr);
    const usage = spawnSync(process.execPath, ['-e', `
      const { Database } = require('tolvi');
      const db = new Database();
      db.loadScript('a.as', 'void f() { x; }');
      db.build();
      console.log(JSON.stringify(db.messages().map((m) => m.message)));
    `], { cwd: dir, encoding: 'utf8', env });
    assert.strictEqual(usage.status, 0, usage.stderr);
    assert.deepStrictEqual(JSON.parse(usage.stdout), ['Compiling void f()', "No matching symbol 'x'"]);
  });

test('wasm32: script code run while checking is stopped by time, as on the native module', { skip: wasmMissing }, () => {
  const { NODE_TEST_CONTEXT, ...env } = process.env;
  const result = spawnSync(process.execPath, [path.join(root, 'test', 'fixtures', 'hostile.js'), 'slow statements in an initialiser'],
    { encoding: 'utf8', env: { ...env, TOLVI_BACKEND: 'wasm' }, timeout: 60000 });
  assert.strictEqual(result.status, 0, result.stderr);
  assert.match(JSON.parse(result.stdout).last.message, /^The initialization was stopped after 5 seconds/);
});
