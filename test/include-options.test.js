'use strict';
// Where includes are looked for under a host's conventions: include folders,
// searched trees, a default extension; in the module, its resolver and the
// checker alike.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { Database, IncludeResolver } = require('..');
const { Checker } = require('../lib/checker');
const { fixtureDir, errors } = require('./helpers');

const project = path.join(__dirname, 'fixtures', 'includes');
const projectOptions = {
  includePaths: [path.join(project, 'data'), path.join(project, 'mod', '**')], includeExtension: '.as',
};
const projectMain = path.join(project, 'main.as');

// The sections an include of `include` in `from` gives on a Database: each
// fixture file holds an error, and a failed include names its path.
function sectionsOf(include, from, options) {
  const db = new Database(options);
  db.loadScript(from, `#include "${include}"\n`);
  const loading = db.messages();
  db.build();
  return errors([...loading, ...db.messages()]).map((m) => m.section).filter((section) => section !== '');
}

test('each convention resolves to one file, the same in the module and its resolver', () => {
  const bad = 'void f() { nope; }\n';
  const dir = fixtureDir(Object.fromEntries([
    'beside.as', 'README', 'data/Scripts/Utilities/Sample.as', 'data/beside.as',
    'more/Scripts/Utilities/Sample.as', 'more/only.as', 'mod/README.as',
    'mod/Entities/Common/Attacks/Hitters.as', 'mod/z/Attacks/Hitters.as',
    'mod/Entities/Characters/Knight.as', 'mod/c/Knight.as', 'mod/b/Knight.as',
    // A folder of that name is no file, however shallow.
    'mod/a/Knight.as/keep.as', 'mod/plugins/proj_blaster.as',
  ].map((file) => [file, bad])));
  // A link back up the tree is not followed.
  fs.symlinkSync('..', `${dir}/mod/Entities/up`);
  const from = `${dir}/main.as`;
  const all = {
    includePaths: [`${dir}/data`, `${dir}/more`, `${dir}/mod/**`], includeExtension: '.as',
  };
  const cases = [
    // Without options, beside the including file, as written.
    ['Scripts/Utilities/Sample.as', {}, 'Scripts/Utilities/Sample.as'],
    ['/Entities/Common/Attacks/Hitters.as', {}, '/Entities/Common/Attacks/Hitters.as'],
    ['proj_blaster', {}, 'proj_blaster'],
    // From a resource root: the first folder that has it.
    ['Scripts/Utilities/Sample.as', all, 'data/Scripts/Utilities/Sample.as'],
    ['only.as', all, 'more/only.as'],
    // Beside the including file first.
    ['beside.as', all, 'beside.as'],
    // A leading '/' from each folder, then as written.
    ['/Entities/Common/Attacks/Hitters.as', all, 'mod/Entities/Common/Attacks/Hitters.as'],
    [`${dir}/beside.as`, all, 'beside.as'],
    ['/nowhere.as', all, '/nowhere.as'],
    // In a tree, by the name's last segments: the fewest folders deep, then
    // the first in byte order.
    ['Knight.as', all, 'mod/b/Knight.as'],
    ['Characters/Knight.as', all, 'mod/Entities/Characters/Knight.as'],
    ['./Characters\\Knight.as', all, 'mod/Entities/Characters/Knight.as'],
    ['Attacks/Hitters.as', all, 'mod/z/Attacks/Hitters.as'],
    ['aracters/Knight.as', all, 'aracters/Knight.as'],
    ['../plugins/proj_blaster.as', all, '../plugins/proj_blaster.as'],
    // The extension, to a name without one that names no file.
    ['proj_blaster', all, 'mod/plugins/proj_blaster.as'],
    ['beside', { includeExtension: 'as' }, 'beside.as'],
    ['README', all, 'README'],
    ['proj_blaster', { includeExtension: '.as' }, 'proj_blaster'],
    // Found nowhere: the path beside the including file, named by the failure.
    ['missing.as', all, 'missing.as'],
  ];
  for (const [include, options, expected] of cases) {
    const file = path.resolve(dir, expected);
    const what = `${include} ${JSON.stringify(options)}`;
    assert.strictEqual(new IncludeResolver(options).resolve(include, from), file, what);
    assert.deepStrictEqual(sectionsOf(include, from, options), [file], what);
  }
});

test('a host project fails without its options and checks clean with them', () => {
  const code = fs.readFileSync(projectMain);
  const db = new Database();
  db.loadScript(projectMain, code);
  assert.deepStrictEqual(db.messages().map((m) => m.message),
    [`Failed to open script file '${project}/Scripts/Utilities/Sample.as'`]);
  db.build();
  assert.strictEqual(errors(db.messages()).length, 4);

  // Knight.as includes the file that main.as names from the root: one section.
  const configured = new Database(projectOptions);
  configured.loadScript(projectMain, code);
  configured.build();
  assert.deepStrictEqual(configured.messages(), []);
});

test('relative folders are taken from the current directory', async () => {
  const cwd = process.cwd();
  let checker;
  try {
    process.chdir(project);
    // The checker's, when it is made.
    checker = new Checker({ includePaths: ['data', 'mod/**'], includeExtension: '.as' });
    process.chdir(cwd);
    assert.deepStrictEqual(await checker.check([{ name: projectMain, code: fs.readFileSync(projectMain) }]), []);
    process.chdir(project);
    const db = new Database({ includePaths: ['data/**'] });
    db.loadScript('/nowhere/main.as', '#include "Sample.as"\nvoid main() { sample(); }\n');
    db.build();
    assert.deepStrictEqual(db.messages(), []);
    assert.strictEqual(new IncludeResolver({ includePaths: ['**'] }).resolve('Knight.as', '/nowhere/main.as'),
      `${project}/mod/Entities/Characters/Knight.as`);
  } finally {
    process.chdir(cwd);
    if (checker) checker.close();
  }
});

test('a file made after a tree was searched is found after a reset', () => {
  const dir = fixtureDir({ 'mod/.keep': '' });
  const db = new Database({ includePaths: [`${dir}/mod/**`] });
  const resolver = new IncludeResolver({ includePaths: [`${dir}/mod/**`] });
  const main = `${dir}/main.as`;
  db.loadScript(main, '#include "late.as"\nvoid main() { late(); }\n');
  assert.strictEqual(resolver.resolve('late.as', main), `${dir}/late.as`);
  fs.mkdirSync(`${dir}/mod/deep`);
  fs.writeFileSync(`${dir}/mod/deep/late.as`, 'void late() {}\n');
  // The trees listed so far stand until then.
  assert.strictEqual(resolver.resolve('late.as', main), `${dir}/late.as`);
  resolver.forget();
  assert.strictEqual(resolver.resolve('late.as', main), `${dir}/mod/deep/late.as`);
  db.reset();
  db.loadScript(main, '#include "late.as"\nvoid main() { late(); }\n');
  db.build();
  assert.deepStrictEqual(db.messages(), []);
});

test('include options of the wrong type are refused, naming the option', () => {
  const cases = [
    [{ includePaths: 'data' }, "The option 'includePaths' must be an array of strings"],
    [{ includePaths: ['data', 1] }, "The option 'includePaths' must be an array of strings"],
    [{ includeExtension: 1 }, "The option 'includeExtension' must be a string"],
    [{ includeWithin: '.' }, "The option 'includeWithin' must be an array of strings"],
  ];
  for (const [options, message] of cases) {
    assert.throws(() => new Database(options), { name: 'TypeError', message });
    assert.throws(() => new IncludeResolver(options), { name: 'TypeError', message });
    assert.throws(() => new Checker(options), TypeError);
  }
  assert.throws(() => new IncludeResolver().resolve('a.as'), TypeError);
});

test('the checker takes the include options to its processes', async () => {
  const checker = new Checker(projectOptions);
  const plain = new Checker();
  try {
    const sections = [{ name: projectMain, code: fs.readFileSync(projectMain) }];
    assert.deepStrictEqual(await checker.check(sections), []);
    const [failure] = await plain.check(sections);
    assert.strictEqual(failure.message, `Failed to open script file '${project}/Scripts/Utilities/Sample.as'`);
  } finally {
    checker.close();
    plain.close();
  }
});

test('confined includes reach their folders and the include paths only, and nothing else is read', async () => {
  const dir = fixtureDir({
    'proj/lib/ok.as': 'int ok = 1;\n', 'proj/main.as': '', 'data/d.as': 'int d = 1;\n',
    'outside/secret.as': 'void f() { hunter2; }\n',
  });
  fs.symlinkSync(path.join(dir, 'outside', 'secret.as'), path.join(dir, 'proj', 'lib', 'link.as'));
  fs.symlinkSync(path.join(dir, 'outside'), path.join(dir, 'proj', 'out'));
  const main = path.join(dir, 'proj', 'main.as');
  const refused = (file) => [`Failed to open script file '${file}': it lies outside the folders that includes are confined to`];
  const proj = [path.join(dir, 'proj')];
  const cases = [
    // options, include, what loading it reports
    [{}, '../outside/secret.as', []],
    [{ includeWithin: proj }, 'lib/ok.as', []],
    [{ includeWithin: proj }, '../outside/secret.as', refused(path.join(dir, 'outside', 'secret.as'))],
    // Links inside that lead outside reach outside.
    [{ includeWithin: proj }, 'lib/link.as', refused(path.join(dir, 'proj', 'lib', 'link.as'))],
    [{ includeWithin: proj }, 'out/secret.as', refused(path.join(dir, 'proj', 'out', 'secret.as'))],
    [{ includeWithin: proj, includePaths: [path.join(dir, 'data')] }, 'd.as', []],
    [{ includeWithin: proj, includePaths: [path.join(dir, 'data')] }, '../data/d.as', []],
    [{ includeWithin: [] }, 'lib/ok.as', refused(path.join(dir, 'proj', 'lib', 'ok.as'))],
    [{ includeWithin: ['/'] }, '../outside/secret.as', []],
    // What is not there fails as it would.
    [{ includeWithin: proj }, '../outside/none.as', [`Failed to open script file '${path.join(dir, 'outside', 'none.as')}'`]],
  ];
  for (const [options, include, expected] of cases) {
    const db = new Database(options);
    db.loadScript(main, `#include "${include}"\n`);
    assert.deepStrictEqual(db.messages().map((m) => m.message), expected, `${JSON.stringify(options)} ${include}`);
    db.build();
    if (expected.length) assert.ok(!db.messages().some((m) => m.message.includes('hunter2')), include);
    // The resolver the tools follow includes with agrees, and so reads
    // nothing the module refuses.
    const resolver = new IncludeResolver(options);
    assert.strictEqual(resolver.reaches(resolver.resolve(include, main)), !/confined/.test(expected.join()), include);
  }
  // What a declaration file of the config includes is bound alike.
  const config = (include) => [{ name: path.join(dir, 'proj', 'api.d.as'), text: `#include "${include}"\n` }];
  fs.writeFileSync(path.join(dir, 'outside', 'api.d.as'), 'void f();\n');
  fs.writeFileSync(path.join(dir, 'proj', 'lib', 'api.d.as'), 'void g();\n');
  assert.throws(() => new Database({ config: config('../outside/api.d.as'), includeWithin: proj }), {
    message: `${dir}/proj/api.d.as:1:1: Failed to open declaration file '${dir}/outside/api.d.as': ` +
      'it lies outside the folders that includes are confined to',
  });
  assert.ok(new Database({ config: config('lib/api.d.as'), includeWithin: proj }));
  assert.ok(new Database({ config: config('../outside/api.d.as') }));
  // The checker takes the bound to its processes, its folders from this
  // process's current directory.
  const checker = new Checker({ includeWithin: [path.relative(process.cwd(), proj[0])] });
  try {
    const [failure] = await checker.check([{ name: main, code: '#include "lib/link.as"\n' }]);
    assert.strictEqual(failure.message, refused(path.join(dir, 'proj', 'lib', 'link.as'))[0]);
  } finally {
    checker.close();
  }
});

// Every file and folder of `dir` made an hour old, so that its stamp is one
// a Database trusts to change with the next change.
function age(dir, hoursAgo = 1) {
  const when = new Date(Date.now() - hoursAgo * 3600000);
  const walk = (at) => {
    for (const entry of fs.readdirSync(at, { withFileTypes: true })) {
      if (entry.isDirectory()) walk(path.join(at, entry.name));
      fs.utimesSync(path.join(at, entry.name), when, when);
    }
  };
  walk(dir);
  fs.utimesSync(dir, when, when);
}

test('what a Database read or listed before a reset is read again once it changed, and only then', async (t) => {
  const cases = {
    'a file added to a searched tree': (dir) => fs.writeFileSync(`${dir}/mod/deep/b.as`, 'int b = missingB;\n'),
    'a file added to the top of a searched tree, nearer than the one found':
      (dir) => fs.writeFileSync(`${dir}/mod/a.as`, 'int a = nearerA;\n'),
    'an included file changed, its size and time kept': (dir) => {
      const file = `${dir}/mod/deep/a.as`;
      const { atime, mtime } = fs.statSync(file);
      fs.writeFileSync(file, 'int a = otherA;\n');
      fs.utimesSync(file, atime, mtime);
    },
    'an included file removed': (dir) => fs.rmSync(`${dir}/mod/deep/a.as`),
    'nothing changed': () => {},
  };
  for (const [name, change] of Object.entries(cases)) {
    await t.test(name, () => {
      const dir = fixtureDir({ 'mod/deep/a.as': 'int a = firstA;\n', 'mod/deep/b.as.txt': '' });
      age(dir);
      const db = new Database({ includePaths: [`${dir}/mod/**`] });
      const main = `${dir}/main.as`;
      const check = (on) => {
        on.loadScript(main, '#include "a.as"\n#include "b.as"\n');
        on.build();
        return errors(on.messages()).map((m) => `${path.relative(dir, m.section)}: ${m.message}`);
      };
      check(db);
      change(dir);
      db.reset();
      assert.deepStrictEqual(check(db), check(new Database({ includePaths: [`${dir}/mod/**`] })));
    });
  }
});
