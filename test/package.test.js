'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const pkg = require('../package.json');
const { toolEnv, packedFiles, installedPackage } = require('./helpers');

test('the package holds what runs and builds it, and no tests or build leftovers', () => {
  const packed = packedFiles();
  const files = packed.files.map((f) => f.path);
  for (const needed of ['package.json', 'README.md', 'LICENSE', 'CHANGELOG.md', 'binding.gyp',
    'bin/tolvi-check', 'bin/tolvi-lsp', 'lib/lsp/server.js',
    'lib/index.js', 'lib/index.d.ts', 'lib/checker.js', 'lib/checker.d.ts',
    'lib/checker-child.js', 'lib/project.js', 'lib/project.d.ts', 'lib/diagnostics.js',
    'lib/diagnostics.d.ts', 'lib/report.js', 'scripts/install.js', 'scripts/sdk.js', 'scripts/patches.js',
    'server/src/src/Database.cpp', 'server/src/engine/releases/2.35.1.tar.xz', 'server/src/engine/releases/LICENSE',
    'server/src/engine/patches/2.35.1/series', 'interfaces/standard.cfg', 'interfaces/2.38.0/standard.cfg',
    'tolvi.schema.json',
    'server/src/interface/WriteStandardInterface.cpp']) {
    assert.ok(files.includes(needed), needed);
  }
  for (const file of files) {
    assert.doesNotMatch(file, /^(test|bench|build|deps|dist|examples|node_modules|\.ci)\/|-corpus\.tar\.xz$/, file);
  }
  assert.strictEqual(packed.name, 'tolvi');
});

test('package.json names its entry points, typings and limits', () => {
  assert.strictEqual(pkg.main, 'lib/index.js');
  assert.strictEqual(pkg.types, 'lib/index.d.ts');
  assert.deepStrictEqual(Object.keys(pkg.exports),
    ['.', './checker', './project', './diagnostics', './interfaces/standard.cfg', './interfaces/standard.d.as', './interfaces/*',
      './tolvi.schema.json', './package.json']);
  for (const name of ['checker', 'project', 'diagnostics']) {
    assert.strictEqual(pkg.exports[`./${name}`].types, `./lib/${name}.d.ts`);
  }
  assert.strictEqual(pkg.bin['tolvi-check'], 'bin/tolvi-check');
  assert.strictEqual(pkg.bin['tolvi-lsp'], 'bin/tolvi-lsp');
  assert.ok(pkg.engines.node && pkg.license);
});

test('installed, both entry points import by name and by default from ES modules', () => {
  const dir = installedPackage();
  fs.writeFileSync(path.join(dir, 'usage.mjs'), `
    import { createRequire } from 'node:module';
    import { Database } from 'tolvi';
    import tolvi from 'tolvi';
    import { Checker } from 'tolvi/checker';
    import checker from 'tolvi/checker';

    const db = new Database();
    db.loadScript('a.as', 'void f() { x; }');
    db.build();
    const inProcess = db.messages().map((m) => m.message);
    const c = new Checker();
    const isolated = (await c.check([{ name: 'a.as', code: 'void f() { x; }' }])).map((m) => m.message);
    c.close();
    // Another engine, with its own standard interface.
    const text = createRequire(import.meta.url)('fs').readFileSync(
      createRequire(import.meta.url).resolve('tolvi/interfaces/2.38.0/standard.cfg'), 'utf8');
    const newer = new Database({ engine: '2.38', config: text });
    newer.loadScript('b.as', 'void f() { array<int> a = {1}; foreach (int v : a) {} }');
    newer.build();
    const other = newer.messages();
    console.log(JSON.stringify({
      same: tolvi.Database === Database && checker.Checker === Checker,
      keys: Object.keys(createRequire(import.meta.url)('tolvi')),
      inProcess, isolated, other,
    }));
  `);
  const out = JSON.parse(execFileSync(process.execPath, ['usage.mjs'], { cwd: dir, encoding: 'utf8' }));
  assert.strictEqual(out.same, true);
  assert.deepStrictEqual(out.keys, ['Database']);
  assert.ok(out.inProcess.some((m) => /'x'/.test(m)), out.inProcess.join('\n'));
  assert.deepStrictEqual(out.isolated, out.inProcess);
  assert.deepStrictEqual(out.other, []);
});

test('installed, the typings compile under tsc --strict with every module resolution', () => {
  const dir = installedPackage();
  const tsc = require.resolve('typescript/bin/tsc');
  fs.copyFileSync(path.join(__dirname, 'fixtures', 'types', 'usage.ts'), path.join(dir, 'usage.ts'));
  for (const [module, moduleResolution] of [
    ['commonjs', 'node'], ['node16', 'node16'], ['nodenext', 'nodenext'], ['esnext', 'bundler'],
  ]) {
    const config = path.join(dir, `tsconfig.${moduleResolution}.json`);
    fs.writeFileSync(config, JSON.stringify({
      compilerOptions: { strict: true, noEmit: true, module, moduleResolution, types: [] },
      files: ['usage.ts'],
    }));
    try {
      execFileSync(process.execPath, [tsc, '-p', config], { encoding: 'utf8', env: toolEnv() });
    } catch (error) {
      assert.fail(`${moduleResolution}: ${error.stdout || error.message}`);
    }
  }
});
