'use strict';
// The language server's model of the workspace, on its own: the projects it
// loads, the roots it checks and the checker options of each, on real
// project files and the real include graph.
const { describe, test } = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { IncludeGraph } = require('../lib/include-graph');
const { Projects } = require('../lib/lsp/projects');
const { RootSet } = require('../lib/lsp/root-set');
const { CheckerPools } = require('../lib/lsp/checker-pools');
const { rootKey, projectKey, unreachedKey } = require('../lib/lsp/keys');
const { fixtureDir } = require('./helpers');
const { FakeDocuments, FakeConnection } = require('./lsp-fakes');

// Records what is set and deleted under each key.
class RecordingPublisher {
  results = new Map();

  set(key, byFile) {
    this.results.set(key, byFile);
  }

  delete(key) {
    this.results.delete(key);
  }
}

// The client's settings (ClientSettings) as far as these units read them.
const clientSettings = (settings = {}, includes = {}) => ({
  settings, includes, config: () => settings.configEntries, prelude: () => undefined, usesConfig: () => false,
});

// The model over the files of `files` (see fixtureDir), with `open`
// documents: { dir, projects, roots, graph, documents, publisher, at(name) }.
function workspace(files, { open = [], settings = clientSettings() } = {}) {
  const dir = fixtureDir(files);
  const at = (name) => path.join(dir, name);
  const publisher = new RecordingPublisher();
  const connection = new FakeConnection();
  const projects = new Projects(publisher, settings, connection);
  const graph = new IncludeGraph({
    resolve: (include, from) => projects.resolver(projects.includeOptionsOf(from)).resolve(include, from),
  });
  for (const [name, text] of Object.entries(files)) if (name.endsWith('.as')) graph.set(at(name), text, 'disk');
  const documents = new FakeDocuments();
  for (const name of open) {
    documents.open.set(at(name), { text: files[name], version: 1 });
    graph.set(at(name), files[name], 'open');
  }
  const roots = new RootSet({ projects, documents, graph, settings, publisher });
  return { dir, at, projects, roots, graph, documents, publisher };
}

describe('projects', () => {
  test('a project file is loaded once for the folders below it; one that is not valid shows why', () => {
    const { at, projects, publisher } = workspace({
      'game/tolvi.json': '{ "roots": ["main.as"], "defines": ["GAME"] }',
      'game/main.as': 'void main() {}',
      'game/sub/more.as': '',
      'broken/tolvi.json': '{ "roots": ',
      'broken/a.as': '',
    });
    assert.strictEqual(projects.projectOf(at('game/sub/more.as')), at('game/tolvi.json'));
    const { project, roots } = projects.get(at('game/tolvi.json'));
    assert.deepStrictEqual([...roots], [at('game/main.as')]);
    assert.deepStrictEqual(projects.settingsOf({ project: at('game/tolvi.json'), path: at('game/main.as') }).defines,
      ['GAME']);
    assert.strictEqual(project.defines[0], 'GAME');
    assert.strictEqual(projects.projectOf(at('broken/a.as')), at('broken/tolvi.json'));
    assert.ok(projects.get(at('broken/tolvi.json')).error);
    const [shown] = publisher.results.get(projectKey(at('broken/tolvi.json'))).get(at('broken/tolvi.json'));
    assert.match(shown.message, /not valid JSON at line 1/);
    projects.delete(at('broken/tolvi.json'));
    assert.ok(!publisher.results.has(projectKey(at('broken/tolvi.json'))));
  });

  test('include options: a root\'s own, else its project\'s, else the client\'s', () => {
    const { at, projects } = workspace({
      'tolvi.json': JSON.stringify({ roots: ['a.as', { files: ['b.as'], includePaths: ['lib'] }], includeExtension: '.h' }),
      'a.as': '', 'b.as': '', 'lib/x.as': '',
    }, { settings: clientSettings({}, { includePaths: ['/client'] }) });
    assert.deepStrictEqual(projects.includeOptionsOf(at('a.as')), { includePaths: ['/client'], includeExtension: '.h' });
    assert.deepStrictEqual(projects.includeOptionsOf(at('b.as')), { includePaths: [at('lib')], includeExtension: '.h' });
    assert.strictEqual(projects.resolver({}), projects.resolver({}), 'a resolver is made once for its options');
    assert.ok(!projects.searches());
    projects.resolver({ includePaths: [at('lib')] });
    assert.ok(projects.searches());
  });
});

describe('root set', () => {
  test('each project\'s roots, and the tops above each open document outside every project', () => {
    const { at, roots, documents } = workspace({
      'game/tolvi.json': '{ "roots": ["main.as"] }',
      'game/main.as': '#include "util.as"',
      'game/util.as': '',
      'loose/top.as': '#include "mid.as"',
      'loose/mid.as': '#include "leaf.as"',
      'loose/leaf.as': '',
      'loose/alone.as': '',
    }, { open: ['loose/leaf.as'] });
    const game = rootKey(at('game/tolvi.json'), at('game/main.as'));
    const top = rootKey(null, at('loose/top.as'));
    assert.deepStrictEqual(roots.refresh(), { removed: [], added: [game, top] });
    assert.deepStrictEqual(roots.refresh(), { removed: [], added: [] }, 'nothing changed, nothing comes or goes');
    documents.open.set(at('loose/alone.as'), { text: '', version: 1 });
    assert.deepStrictEqual(roots.refresh().added, [rootKey(null, at('loose/alone.as'))],
      'a document nothing includes is its own root');
    assert.deepStrictEqual(roots.readersOf(at('game/util.as')), [game]);
    assert.deepStrictEqual(roots.readersOf(at('loose/leaf.as')), [top]);
    documents.open.delete(at('loose/leaf.as'));
    assert.deepStrictEqual(roots.refresh().removed, [top]);
  });

  test('an open document of a project that no root reaches gets a note, gone once a root includes it', () => {
    const files = { 'tolvi.json': '{ "roots": ["main.as"] }', 'main.as': '', 'stray.as': '' };
    const { at, roots, graph, publisher } = workspace(files, { open: ['stray.as'] });
    roots.refresh();
    roots.refreshUnreached();
    const [note] = publisher.results.get(unreachedKey(at('stray.as'))).get(at('stray.as'));
    assert.deepStrictEqual([note.type, note.row], [2, 0]);
    assert.match(note.message, /not a root of .*tolvi\.json, and no root includes it/);
    graph.set(at('main.as'), '#include "stray.as"', 'disk');
    roots.refreshUnreached();
    assert.ok(!publisher.results.has(unreachedKey(at('stray.as'))));
  });

  test('a root with include options of its own reads the files they find', () => {
    const { at, roots } = workspace({
      'tolvi.json': JSON.stringify({ roots: ['a.as', { files: ['b.as'], includePaths: ['lib'] }] }),
      'a.as': '#include "y.as"', 'b.as': '#include "y.as"', 'lib/y.as': '',
    });
    const [a, b] = roots.refresh().added;
    assert.deepStrictEqual(roots.readersOf(at('lib/y.as')), [b]);
    assert.deepStrictEqual(roots.readersOf(at('y.as')), [a], 'the include that finds nothing is an edge still');
    assert.ok(roots.filesOf(roots.get(b)).has(at('lib/y.as')));
    assert.strictEqual(roots.resolveOf(roots.get(a)), null);
    assert.strictEqual(roots.resolveOf(roots.get(b))('y.as', at('b.as')), at('lib/y.as'));
  });
});

describe('checker pools', () => {
  test('a root\'s options: its own, its project\'s, the client\'s; one pool for each set', () => {
    const { at, projects } = workspace({
      'tolvi.json': JSON.stringify({ roots: ['a.as', { files: ['b.as'], defines: ['B'] }], jobs: 2 }),
      'a.as': '', 'b.as': '',
    });
    projects.projectOf(at('a.as'));
    const pools = new CheckerPools(projects, clientSettings({ defines: ['CLIENT'], timeout: 900 }));
    const project = at('tolvi.json');
    const a = pools.settingsFor({ project, path: at('a.as') });
    const b = pools.settingsFor({ project, path: at('b.as') });
    const loose = pools.settingsFor({ project: null, path: '/elsewhere/c.as' });
    assert.deepStrictEqual([a.defines, a.jobs, a.timeout], [['CLIENT'], 2, 900]);
    assert.deepStrictEqual(b.defines, ['B']);
    assert.deepStrictEqual([loose.defines, loose.jobs], [['CLIENT'], 4]);
    assert.notStrictEqual(a.key, b.key);
    assert.strictEqual(pools.poolFor(a), pools.poolFor(pools.settingsFor({ project, path: at('a.as') })));
    assert.notStrictEqual(pools.poolFor(a), pools.poolFor(b));
    // A declaration file that changed needs engines configured afresh.
    pools.declarationsChanged();
    assert.notStrictEqual(pools.settingsFor({ project, path: at('a.as') }).key, a.key);
    pools.close();
  });

  test('the pools no root uses are closed', async () => {
    const { at, projects } = workspace({ 'tolvi.json': '{ "roots": ["a.as"], "jobs": 1 }', 'a.as': 'void f() {}' });
    projects.projectOf(at('a.as'));
    const pools = new CheckerPools(projects, clientSettings());
    const root = { project: at('tolvi.json'), path: at('a.as') };
    const kept = pools.poolFor(pools.settingsFor(root));
    const dropped = pools.poolFor(pools.settingsFor({ project: null, path: '/x.as' }));
    pools.prune([root]);
    await assert.rejects(dropped.check([{ name: 'x.as', code: 'void g() {}' }]));
    assert.deepStrictEqual(await kept.check([{ name: at('a.as'), code: 'void f() {}' }]), []);
    pools.close();
  });
});
