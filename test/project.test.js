'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { findProject, loadProject, readConfig, ProjectError } = require('tolvi/project');
const { fixtureDir, sdkDir } = require('./helpers');

const runnerDump = path.join(sdkDir(), 'samples', 'asbuild', 'bin', 'config.txt');

test('a project is found in a folder or its parents, and loaded with its paths resolved', () => {
  const dir = fixtureDir({
    'b/two.as': '', 'a/one.as': '', 'a/sub/three.as': '', 'a/notes.txt': '',
    'sub/deeper/.keep': '',
  });
  fs.copyFileSync(runnerDump, path.join(dir, 'host.cfg'));
  const file = path.join(dir, 'tolvi.json');
  fs.writeFileSync(file, JSON.stringify({
    roots: ['b/*.as', 'a/**/*.as', 'a/one.as'], config: 'host.cfg', defines: ['A'], timeout: 500, jobs: 2,
    includePaths: ['a', 'b/**', 'a/'], includeExtension: '.as',
  }));
  assert.strictEqual(findProject(path.join(dir, 'sub', 'deeper')), file);
  assert.strictEqual(findProject(dir), file);
  assert.strictEqual(findProject(fixtureDir()), null);
  const project = loadProject(file);
  assert.deepStrictEqual({ ...project, config: project.config.length }, {
    file, dir,
    // Sorted, each once.
    roots: ['a/one.as', 'a/sub/three.as', 'b/two.as'].map((root) => path.join(dir, root)),
    config: fs.readFileSync(runnerDump, 'utf8').length,
    configPath: path.join(dir, 'host.cfg'),
    defines: ['A'], timeout: 500, jobs: 2,
    // Absolute, each once, a searched tree keeping its "/**".
    includePaths: [path.join(dir, 'a'), path.join(dir, 'b', '**')], includeExtension: '.as',
  });
  assert.deepStrictEqual(readConfig('host.cfg', dir), project.config);
  // The package's own standard interface.
  assert.strictEqual(readConfig('standard', '/nowhere'),
    fs.readFileSync(path.join(__dirname, '..', 'interfaces', 'standard.cfg'), 'utf8'));
});

test('a project or a dump that cannot be used is a ProjectError naming the file', () => {
  const dir = fixtureDir({ 'tolvi.json': '{ "roots": ["none/*.as"] }', 'bad.cfg': 'func "void f("' });
  assert.throws(() => loadProject(path.join(dir, 'tolvi.json')), (error) => error instanceof ProjectError &&
    error.message === `${path.join(dir, 'tolvi.json')}: the root "none/*.as" matches no file`);
  assert.throws(() => readConfig('bad.cfg', dir), (error) => error instanceof ProjectError &&
    error.message.startsWith(`${path.join(dir, 'bad.cfg')}: Invalid interface dump, line 1: `));
});
