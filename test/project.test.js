'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { Database } = require('tolvi');
const {
  findProject, loadProject, readConfig, readConfigs, ProjectError,
} = require('tolvi/project');
const { execFileSync } = require('child_process');
const { MAX_FILE_SIZE } = require('../lib/files');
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
  const config = [{ name: path.join(dir, 'host.cfg'), text: fs.readFileSync(runnerDump, 'utf8') }];
  // Sorted, each once.
  const roots = ['a/one.as', 'a/sub/three.as', 'b/two.as'].map((root) => path.join(dir, root));
  // Absolute, each once, a searched tree keeping its "/**".
  const settings = {
    config, prelude: undefined, defines: ['A'], includePaths: [path.join(dir, 'a'), path.join(dir, 'b', '**')], includeExtension: '.as',
    engine: undefined,
  };
  assert.deepStrictEqual(project, {
    file, dir, roots,
    rootFiles: roots,
    checks: roots.map((root) => ({ root, file: root, ...settings })),
    loops: [],
    includeWithin: undefined,
    ...settings, timeout: 500, jobs: 2,
  });
  assert.deepStrictEqual(readConfigs('host.cfg', dir), project.config);
  assert.deepStrictEqual(readConfig('host.cfg', dir), config[0].text);
  // The package's own standard interface.
  assert.strictEqual(readConfig('standard', '/nowhere'),
    fs.readFileSync(path.join(__dirname, '..', 'interfaces', 'standard.cfg'), 'utf8'));
  // Another engine's, of its own release's add-ons.
  assert.strictEqual(readConfig('standard', '/nowhere', '2.38'),
    fs.readFileSync(path.join(__dirname, '..', 'interfaces', '2.38.0', 'standard.cfg'), 'utf8'));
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

test('root globs read at most the entries a caller allows', () => {
  // The language server bounds them, so that a glob such as "../**/*.as"
  // cannot hold it while it walks the disk.
  const files = Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`sub/s${i}/f.as`, '']));
  const dir = fixtureDir({ ...files, 'p/tolvi.json': '{ "roots": ["../**/*.as"] }' });
  const file = path.join(dir, 'p', 'tolvi.json');
  assert.strictEqual(loadProject(file).roots.length, 12);
  assert.strictEqual(loadProject(file, { rootEntries: 100 }).roots.length, 12);
  assert.throws(() => loadProject(file, { rootEntries: 10 }), (error) => error instanceof ProjectError &&
    error.message === `${file}: the root globs reach more than 10 files and folders; narrow them`);
});

test('links that loop are skipped by the root globs and named where a glob matches them', () => {
  const dir = fixtureDir({ 's/a.as': '', 'tests/t.as': '' });
  const links = { 's/loop.as': 'loop.as', 's/self': 'self', 's/r1.as': 'r2.as', 's/r2.as': 'r1.as', 'tests/x.as': 'x.as' };
  for (const [link, target] of Object.entries(links)) fs.symlinkSync(target, path.join(dir, link));
  const file = path.join(dir, 'tolvi.json');
  const load = (roots) => {
    fs.writeFileSync(file, JSON.stringify({ roots }));
    const { roots: found, loops } = loadProject(file);
    return { roots: found.map((root) => path.relative(dir, root)), loops: loops.map((link) => path.relative(dir, link)) };
  };
  const cases = [
    [['**/*.as', '!tests/**'], { roots: ['s/a.as'], loops: ['s/loop.as', 's/r1.as', 's/r2.as'] }],
    [['s/*', 'tests/t.as'], { roots: ['s/a.as', 'tests/t.as'], loops: ['s/loop.as', 's/r1.as', 's/r2.as', 's/self'] }],
    [['**/a.as'], { roots: ['s/a.as'], loops: [] }],
  ];
  for (const [roots, expected] of cases) assert.deepStrictEqual(load(roots), expected, roots.join(' '));
  // Named alone, such a link is a root that cannot be read.
  assert.throws(() => load(['s/a.as', 's/loop.as']), (error) => error instanceof ProjectError &&
    error.message === `${file}: the root "s/loop.as" is a symbolic link that loops`);
});

test('roots with settings of their own, and roots that are never roots', () => {
  const dir = fixtureDir({
    'server/a.as': '', 'server/api.d.as': '', 'client/b.as': '', 'client/ui.d.as': '', 'shared.as': '',
    'server.d.as': 'void serve();', 'client.d.as': 'void draw();', 'host/base.as': 'class Base {}',
  });
  const file = path.join(dir, 'tolvi.json');
  const write = (settings) => fs.writeFileSync(file, JSON.stringify(settings));
  write({
    roots: ['**/*.as', { files: ['server/*.as'], config: ['standard', 'server.d.as'], defines: ['SERVER'] },
      { files: ['client/*'], config: 'client.d.as', prelude: [] }],
    config: 'standard', defines: ['ALL'], prelude: 'host/base.as',
  });
  const project = loadProject(file);
  const standard = readConfigs('standard', dir);
  const named = ({ root, config, defines, prelude }) => ({ root: path.relative(dir, root),
    config: config.map((entry) => path.basename(entry.name)), defines, prelude: prelude.map((p) => path.relative(dir, p.name)) });
  // Declaration files and preludes are never roots, whatever the globs say.
  assert.deepStrictEqual(project.checks.map(named), [
    { root: 'client/b.as', config: ['client.d.as'], defines: ['ALL'], prelude: [] },
    { root: 'server/a.as', config: ['standard.cfg', 'server.d.as'], defines: ['SERVER'], prelude: ['host/base.as'] },
    { root: 'shared.as', config: ['standard.cfg'], defines: ['ALL'], prelude: ['host/base.as'] },
  ]);
  assert.deepStrictEqual(project.prelude[0].code, Buffer.from('class Base {}'));
  assert.deepStrictEqual(project.config, standard);
  const cases = [
    [{ roots: [{ config: 'standard' }] }, /"roots"\[0\]: "files" is missing/],
    [{ roots: [{ files: ['*.as'], jobs: 2 }] }, /"roots"\[0\]: unknown key "jobs"/],
    [{ roots: [{ files: 'shared.as' }] }, /"roots"\[0\]: "files" must be a non-empty array of globs/],
    [{ roots: [{ files: ['shared.as'], config: 'none.d.as' }] }, /"roots"\[0\]: "config": .*none\.d\.as: cannot read/],
    [{ roots: [{ files: ['*.as'] }, { files: ['shared.as'], defines: ['B'] }] }, /"roots"\[1\]: .*shared\.as is a root of an earlier entry/],
    [{ roots: ['*.d.as'] }, /every root is left out by a "!" glob or is a declaration file/],
    [{ roots: [3] }, /"roots" must be a non-empty array of globs$/],
    [{ roots: ['*.as'], prelude: 'none.as' }, /"prelude": .*none\.as: cannot read the prelude: ENOENT/],
    [{ roots: [{ files: ['shared.as'], prelude: [''] }] }, /"roots"\[0\]: "prelude" must be a path of a script, or a list of them/],
    [{ roots: ['shared.as'], prelude: 'shared.as' }, /every root is a prelude/],
  ];
  for (const [settings, message] of cases) {
    write(settings);
    assert.throws(() => loadProject(file), { name: 'ProjectError', message }, JSON.stringify(settings));
  }
});

test('the shipped schema and loadProject agree on project files', () => {
  const Ajv = require('ajv');
  const validate = new Ajv({ allErrors: true }).compile(require('tolvi/tolvi.schema.json'));
  const readme = fs.readFileSync(path.join(__dirname, '..', 'README.md'), 'utf8');
  const documented = [...readme.matchAll(/```json\n([^]*?)```/g)].map((m) => JSON.parse(m[1]))
    .filter((settings) => settings.roots);
  assert.ok(documented.length > 0);
  const examples = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'examples', 'tolvi.json'), 'utf8'));
  for (const settings of [...documented, examples]) {
    assert.ok(validate(settings), JSON.stringify(validate.errors));
  }
  const dir = fixtureDir({ 'a.as': '' });
  const file = path.join(dir, 'tolvi.json');
  const good = [
    { roots: ['*.as'] },
    { $schema: './node_modules/tolvi/tolvi.schema.json', roots: ['*.as', '!b.as'], defines: ['A'], timeout: 1, jobs: 3 },
    { roots: ['*.as'], includePaths: ['.', '**'], includeExtension: '.as' },
    { roots: ['*.as'], includePaths: [], includeExtension: 'as' },
    { roots: ['*.as'], includePaths: ['.', './**'], includeExtension: '.as' },
    { roots: ['*.as', { files: ['a.as'], prelude: [] }], prelude: [] },
  ];
  const bad = [
    {}, [], 'roots', { roots: [] }, { roots: [''] }, { roots: '*.as' }, { roots: ['*.as'], root: [] },
    { roots: ['*.as'], $schema: 1 }, { roots: ['*.as'], config: '' }, { roots: ['*.as'], defines: ['two words'] },
    { roots: ['*.as'], defines: [1] }, { roots: ['*.as'], timeout: 0 }, { roots: ['*.as'], timeout: 2 ** 31 },
    { roots: ['*.as'], jobs: 1.5 },
    { roots: ['*.as'], includePaths: '.' }, { roots: ['*.as'], includePaths: [''] },
    { roots: ['*.as'], includeExtension: '' }, { roots: ['*.as'], includeExtension: '.' },
    { roots: ['*.as'], includeExtension: 'a/b' }, { roots: ['*.as'], includeExtension: 1 },
    { roots: ['*.as'], prelude: '' }, { roots: ['*.as'], prelude: [1] },
  ];
  for (const settings of good) {
    fs.writeFileSync(file, JSON.stringify(settings));
    assert.ok(validate(settings), JSON.stringify(settings));
    assert.deepStrictEqual(loadProject(file).roots, [path.join(dir, 'a.as')]);
  }
  for (const settings of bad) {
    fs.writeFileSync(file, JSON.stringify(settings));
    assert.strictEqual(validate(settings), false, JSON.stringify(settings));
    assert.throws(() => loadProject(file), ProjectError, JSON.stringify(settings));
  }
});

test('JSON that does not parse is reported at its line and column', () => {
  const dir = fixtureDir();
  const file = path.join(dir, 'tolvi.json');
  const cases = [
    ['{\n  "roots": ["a.as"],\n}\n', 3, 1],
    ['{ "roots": ["a.as",] }', 1, 20],
    ['{ "roots"\r\n  ["a.as"] }', 2, 3],
    ['{ "roots": [\n', 2, 1],
    ['{ "roots": ["a.as"] } x', 1, 23],
    ['', 1, 1],
    // Columns count bytes, as the engine's do.
    ['{ "roots": ["\u00e9.as"] x }', 1, 22],
  ];
  for (const [text, line, column] of cases) {
    fs.writeFileSync(file, text);
    assert.throws(() => loadProject(file), (error) => error instanceof ProjectError &&
      error.message.startsWith(`${file}: not valid JSON at line ${line}, column ${column}: `) &&
      !/position|is not valid JSON/.test(error.message), JSON.stringify(text));
  }
  // A byte order mark, as some editors write, is not an error.
  fs.writeFileSync(path.join(dir, 'a.as'), '');
  fs.writeFileSync(file, '\ufeff{ "roots": ["a.as"] }');
  assert.deepStrictEqual(loadProject(file).roots, [path.join(dir, 'a.as')]);
});

test('project files and dumps that are not regular files, or far too large, are refused unread', () => {
  const dir = fixtureDir({ 'a.as': '' });
  execFileSync('mkfifo', [path.join(dir, 'pipe')]);
  fs.symlinkSync('pipe', path.join(dir, 'link.cfg'));
  // A sparse file: large on paper, nothing on disk.
  fs.writeFileSync(path.join(dir, 'huge.cfg'), '');
  fs.truncateSync(path.join(dir, 'huge.cfg'), MAX_FILE_SIZE + 1);
  const cases = [
    ['pipe', /pipe: cannot read the interface: is a FIFO, not a regular file$/],
    ['link.cfg', /link\.cfg: cannot read the interface: is a FIFO, not a regular file$/],
    ['/dev/zero', /^\/dev\/zero: cannot read the interface: is a device, not a regular file$/],
    ['huge.cfg', /huge\.cfg: cannot read the interface: is larger than 256 MiB/],
    ['.', /cannot read the interface: is a directory$/],
  ];
  for (const [spec, reason] of cases) {
    assert.throws(() => readConfig(spec, dir), (error) => error instanceof ProjectError && reason.test(error.message), spec);
  }
  fs.symlinkSync('pipe', path.join(dir, 'tolvi.json'));
  assert.throws(() => loadProject(path.join(dir, 'tolvi.json')),
    { message: `${path.join(dir, 'tolvi.json')}: cannot read: is a FIFO, not a regular file` });
});

test('root globs: "!" leaves out, node_modules only when named, each file once, any file name', () => {
  const dir = fixtureDir({
    'maps/a.as': '', 'maps/b.as': '', 'maps/test/t.as': '', 'node_modules/dep/x.as': '', '.hidden/h.as': '',
    'lib/real/r.as': '',
  });
  // The same file through two symlinked folders, and a folder linked to its parent.
  fs.symlinkSync('real', path.join(dir, 'lib', 'alias'));
  fs.symlinkSync(path.join(dir, 'lib'), path.join(dir, 'maps', 'lib'));
  fs.symlinkSync('.', path.join(dir, 'lib', 'real', 'again'));
  // A name that is not UTF-8.
  const latin1 = Buffer.concat([Buffer.from(`${dir}/maps/caf`), Buffer.from([0xe9]), Buffer.from('.as')]);
  fs.writeFileSync(latin1, 'void f() {}');
  const file = path.join(dir, 'tolvi.json');
  const rootsOf = (roots) => {
    fs.writeFileSync(file, JSON.stringify({ roots }));
    return loadProject(file).roots.map((root) => path.relative(dir, root));
  };
  const cases = [
    [['**/*.as'], ['lib/real/r.as', 'maps/a.as', 'maps/b.as', 'maps/caf\ufffd.as', 'maps/test/t.as']],
    [['**/*.as', '!maps/test/**', '!**/b.as'], ['lib/real/r.as', 'maps/a.as', 'maps/caf\ufffd.as']],
    [['node_modules/**/*.as'], ['node_modules/dep/x.as']],
    [['**/*.as', '!**/*.as', 'maps/a.as'], null],
    [['lib/alias/*.as'], ['lib/alias/r.as']],
    [['.hidden/*.as', 'maps/a.as'], ['.hidden/h.as', 'maps/a.as']],
  ];
  for (const [roots, expected] of cases) {
    if (expected) assert.deepStrictEqual(rootsOf(roots), expected, roots.join(' '));
    else assert.throws(() => rootsOf(roots), /every root is left out by a "!" glob/);
  }
  // A web of links, two from each folder to the next: each folder is read
  // once (2^30 paths lead to the last one), under its own path.
  for (let i = 0; i <= 30; i++) fs.mkdirSync(path.join(dir, 'web', `d${i}`), { recursive: true });
  for (let i = 0; i < 30; i++) {
    for (const name of ['a', 'b']) fs.symlinkSync(`../d${i + 1}`, path.join(dir, 'web', `d${i}`, name));
  }
  fs.writeFileSync(path.join(dir, 'web', 'd30', 'end.as'), '');
  assert.deepStrictEqual(rootsOf(['web/d0/**/*.as']), ['web/d0/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/end.as']);
  assert.deepStrictEqual(rootsOf(['web/**/*.as']), ['web/d30/end.as']);
  // The file whose name is not UTF-8 is read by its bytes.
  const project = loadProject(file);
  fs.writeFileSync(file, JSON.stringify({ roots: ['maps/caf*.as'] }));
  assert.deepStrictEqual(loadProject(file).rootFiles, [latin1]);
  assert.ok(project);

  // Below a folder whose name is not UTF-8, by bytes too; a name that is
  // U+FFFD itself, by its name.
  const folder = Buffer.concat([Buffer.from(`${dir}/bytes/d`), Buffer.from([0xff])]);
  fs.mkdirSync(folder, { recursive: true });
  const inside = Buffer.concat([folder, Buffer.from('/in.as')]);
  fs.writeFileSync(inside, '');
  fs.writeFileSync(path.join(dir, 'bytes', '\ufffd.as'), '');
  fs.writeFileSync(file, JSON.stringify({ roots: ['bytes/**/*.as'] }));
  const { roots, rootFiles } = loadProject(file);
  assert.deepStrictEqual(roots.map((root) => path.relative(dir, root)), ['bytes/d\ufffd/in.as', 'bytes/\ufffd.as']);
  assert.deepStrictEqual(rootFiles, [inside, path.join(dir, 'bytes', '\ufffd.as')]);
  // A folder only links reach is found under the first link in the order
  // of the names' bytes, where U+E000 comes before U+1F600 (in UTF-16, after).
  fs.mkdirSync(path.join(dir, 'elsewhere'));
  fs.writeFileSync(path.join(dir, 'elsewhere', 'x.as'), '');
  fs.mkdirSync(path.join(dir, 'order'));
  for (const name of ['\u{1F600}', '\ue000']) fs.symlinkSync('../elsewhere', path.join(dir, 'order', name));
  assert.deepStrictEqual(rootsOf(['order/**/*.as']), ['order/\ue000/x.as']);
});
