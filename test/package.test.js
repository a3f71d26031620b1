'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { execFileSync } = require('child_process');
const pkg = require('../package.json');
const { toolEnv } = require('./helpers');

test('the package holds what runs and builds it, and no tests or build leftovers', () => {
  const [packed] = JSON.parse(execFileSync('npm', ['pack', '--dry-run', '--json', '--ignore-scripts'],
    { cwd: path.join(__dirname, '..'), encoding: 'utf8', env: toolEnv() }));
  const files = packed.files.map((f) => f.path);
  for (const needed of ['package.json', 'README.md', 'LICENSE', 'CHANGELOG.md', 'binding.gyp',
    'bin/tolvi-check', 'bin/tolvi-lsp', 'lib/lsp/server.js',
    'lib/index.js', 'lib/index.d.ts', 'lib/checker.js', 'lib/checker.d.ts',
    'lib/checker-child.js', 'lib/project.js', 'lib/project.d.ts', 'lib/diagnostics.js',
    'lib/diagnostics.d.ts', 'lib/report.js', 'scripts/install.js', 'scripts/sdk.js', 'scripts/fetch-angelscript.sh',
    'server/src/src/Database.cpp', 'interfaces/standard.cfg',
    'server/src/interface/WriteStandardInterface.cpp']) {
    assert.ok(files.includes(needed), needed);
  }
  for (const file of files) {
    assert.doesNotMatch(file, /^(test|bench|build|deps|dist|examples|node_modules|\.ci)\//, file);
  }
  assert.strictEqual(packed.name, 'tolvi');
});

test('package.json names its entry points, typings and limits', () => {
  assert.strictEqual(pkg.main, 'lib/index.js');
  assert.strictEqual(pkg.types, 'lib/index.d.ts');
  assert.deepStrictEqual(Object.keys(pkg.exports),
    ['.', './checker', './project', './diagnostics', './interfaces/standard.cfg', './package.json']);
  for (const name of ['checker', 'project', 'diagnostics']) {
    assert.strictEqual(pkg.exports[`./${name}`].types, `./lib/${name}.d.ts`);
  }
  assert.strictEqual(pkg.bin['tolvi-check'], 'bin/tolvi-check');
  assert.strictEqual(pkg.bin['tolvi-lsp'], 'bin/tolvi-lsp');
  assert.ok(pkg.engines.node && pkg.license);
});
