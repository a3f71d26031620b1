'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { Database } = require('tolvi');
const {
  findProject, loadProject, readConfig, readConfigs, ProjectError,
} = require('tolvi/project');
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
  }));
  assert.strictEqual(findProject(path.join(dir, 'sub', 'deeper')), file);
  assert.strictEqual(findProject(dir), file);
  assert.strictEqual(findProject(fixtureDir()), null);
  const project = loadProject(file);
  const config = [{ name: path.join(dir, 'host.cfg'), text: fs.readFileSync(runnerDump, 'utf8') }];
  // Sorted, each once.
  const roots = ['a/one.as', 'a/sub/three.as', 'b/two.as'].map((root) => path.join(dir, root));
  assert.deepStrictEqual(project, {
    file, dir, roots,
    checks: roots.map((root) => ({ root, config, defines: ['A'] })),
    config, defines: ['A'], timeout: 500, jobs: 2,
  });
  assert.deepStrictEqual(readConfigs('host.cfg', dir), project.config);
  assert.deepStrictEqual(readConfig('host.cfg', dir), config[0].text);
  // The package's own standard interface.
  assert.strictEqual(readConfig('standard', '/nowhere'),
    fs.readFileSync(path.join(__dirname, '..', 'interfaces', 'standard.cfg'), 'utf8'));
});

test('a project or a config that cannot be used is a ProjectError naming the file', () => {
  const dir = fixtureDir({ 'tolvi.json': '{ "roots": ["none/*.as"] }', 'bad.cfg': 'func "void f("' });
  assert.throws(() => loadProject(path.join(dir, 'tolvi.json')), (error) => error instanceof ProjectError &&
    error.message === `${path.join(dir, 'tolvi.json')}: the root "none/*.as" matches no file`);
  assert.throws(() => readConfig('none.cfg', dir), (error) => error instanceof ProjectError &&
    error.message.startsWith(`${path.join(dir, 'none.cfg')}: cannot read the interface: ENOENT`));
  // A config is only read here; the engine refuses it where it is
  // configured, naming the file and its line.
  assert.throws(() => new Database({ config: readConfigs(['standard', 'bad.cfg'], dir) }),
    { message: new RegExp(`^${path.join(dir, 'bad.cfg')}: Invalid interface dump, line 1: `) });
});

test('roots with settings of their own, and roots that are never roots', () => {
  const dir = fixtureDir({
    'server/a.as': '', 'server/api.d.as': '', 'client/b.as': '', 'client/ui.d.as': '', 'shared.as': '',
    'server.d.as': 'void serve();', 'client.d.as': 'void draw();',
  });
  const file = path.join(dir, 'tolvi.json');
  const write = (settings) => fs.writeFileSync(file, JSON.stringify(settings));
  write({
    roots: ['**/*.as', { files: ['server/*.as'], config: ['standard', 'server.d.as'], defines: ['SERVER'] },
      { files: ['client/*'], config: 'client.d.as' }],
    config: 'standard', defines: ['ALL'],
  });
  const project = loadProject(file);
  const standard = readConfigs('standard', dir);
  const named = (check) => ({ ...check, root: path.relative(dir, check.root),
    config: check.config.map((entry) => path.basename(entry.name)) });
  // Declaration files are never roots, whatever the globs say.
  assert.deepStrictEqual(project.checks.map(named), [
    { root: 'client/b.as', config: ['client.d.as'], defines: ['ALL'] },
    { root: 'server/a.as', config: ['standard.cfg', 'server.d.as'], defines: ['SERVER'] },
    { root: 'shared.as', config: ['standard.cfg'], defines: ['ALL'] },
  ]);
  assert.deepStrictEqual(project.config, standard);
  const cases = [
    [{ roots: [{ config: 'standard' }] }, /"roots"\[0\]: "files" is missing/],
    [{ roots: [{ files: ['*.as'], jobs: 2 }] }, /"roots"\[0\]: unknown key "jobs"/],
    [{ roots: [{ files: 'shared.as' }] }, /"roots"\[0\]: "files" must be a non-empty array of globs/],
    [{ roots: [{ files: ['shared.as'], config: 'none.d.as' }] }, /"roots"\[0\]: "config": .*none\.d\.as: cannot read/],
    [{ roots: [{ files: ['*.as'] }, { files: ['shared.as'], defines: ['B'] }] }, /"roots"\[1\]: .*shared\.as is a root of an earlier entry/],
    [{ roots: ['*.d.as'] }, /the root "\*\.d\.as" matches no file/],
    [{ roots: [3] }, /"roots" must be a non-empty array of globs and/],
  ];
  for (const [settings, message] of cases) {
    write(settings);
    assert.throws(() => loadProject(file), { name: 'ProjectError', message }, JSON.stringify(settings));
  }
});
