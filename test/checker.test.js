'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFile } = require('child_process');
const { Checker } = require('tolvi/checker');
const { check, childPids } = require('./helpers');

// Compiles for minutes: the engine's time grows steeply with such chains.
const SLOW = { name: 'slow', code: `int a = 1; int f() { return ${'a == 1 ? 1 : '.repeat(3000)}0; }` };
const project = [
  { name: 'a.as', code: 'int twice(int x) { return x * 2; }' },
  { name: 'b.as', code: 'void f() { int y = twice(1.5); z; }' },
];

test('a check gives exactly what a fresh Database gives', async () => {
  const checker = new Checker();
  try {
    const expected = check(project.map(({ name, code }) => [name, code]));
    assert.ok(expected.length >= 3);
    assert.deepStrictEqual(await checker.check(project), expected);
    assert.deepStrictEqual(await checker.check([]), []);
    // Nothing carries over from one check to the next.
    assert.deepStrictEqual(await checker.check(project), expected);
  } finally {
    checker.close();
  }
});

test('a check past its timeout is stopped, and the next one works', async () => {
  const checker = new Checker({ timeout: 300 });
  try {
    let ticks = 0;
    const ticker = setInterval(() => ticks++, 20);
    const started = Date.now();
    assert.deepStrictEqual(await checker.check([SLOW]), [{ section: '', row: 0, col: 0, type: 0,
      message: 'The check was stopped after 300 ms: the scripts took too long to compile' }]);
    clearInterval(ticker);
    assert.ok(Date.now() - started < 5000);
    assert.ok(ticks >= 5, 'the event loop kept running during the check');
    assert.deepStrictEqual(await checker.check(project), check(project.map(({ name, code }) => [name, code])));
  } finally {
    checker.close();
  }
});

test('a child that dies is reported and replaced', async () => {
  const checker = new Checker({ timeout: 20000 });
  try {
    await checker.check([]); // the child is up
    const pending = checker.check([SLOW]);
    await new Promise((resolve) => setTimeout(resolve, 200));
    for (const pid of childPids()) process.kill(pid, 'SIGKILL');
    assert.deepStrictEqual(await pending, [{ section: '', row: 0, col: 0, type: 0,
      message: 'The checker process was killed by SIGKILL while checking' }]);
    assert.strictEqual((await checker.check(project)).length > 0, true);
  } finally {
    checker.close();
  }
});

test('concurrent checks are queued and each gets its own answer', async () => {
  const checker = new Checker();
  try {
    const names = Array.from({ length: 8 }, (_, i) => `s${i}`);
    const results = await Promise.all(names.map((name) =>
      checker.check([{ name, code: `void f() { ${name}; }` }])));
    results.forEach((messages, i) => {
      assert.deepStrictEqual(messages.map((m) => m.message), ['Compiling void f()', `No matching symbol 's${i}'`]);
      assert.ok(messages.every((m) => m.section === `s${i}`));
    });
  } finally {
    checker.close();
  }
});

test('close rejects unfinished checks and later ones', async () => {
  const checker = new Checker();
  const running = checker.check([SLOW]);
  const queued = checker.check(project);
  await new Promise((resolve) => setTimeout(resolve, 100));
  checker.close();
  await assert.rejects(running, { message: 'The checker is closed' });
  await assert.rejects(queued, { message: 'The checker is closed' });
  await assert.rejects(checker.check(project), { message: 'The checker is closed' });
});

test('bad arguments are refused', async () => {
  for (const timeout of [0, -1, NaN, 'soon', 2 ** 31]) {
    assert.throws(() => new Checker({ timeout }), RangeError, String(timeout));
  }
  for (const jobs of [0, 1.5, '2']) assert.throws(() => new Checker({ jobs }), RangeError, String(jobs));
  for (const options of [{ config: 1 }, { defines: 'A' }, { defines: [1] }]) {
    assert.throws(() => new Checker(options), TypeError, JSON.stringify(options));
  }
  const checker = new Checker();
  try {
    for (const sections of [undefined, 'code', [null], [{ name: 'a' }], [{ name: 1, code: '' }]]) {
      await assert.rejects(checker.check(sections), TypeError, JSON.stringify(sections));
    }
  } finally {
    checker.close();
  }
});

test('an open checker does not keep Node from exiting', async () => {
  const script = `
    const { Checker } = require(${JSON.stringify(path.join(__dirname, '..', 'lib', 'checker.js'))});
    const checker = new Checker();
    checker.check([{ name: 'a', code: 'void f() {}' }]).then((m) => console.log(JSON.stringify(m)));`;
  const started = Date.now();
  const stdout = await new Promise((resolve, reject) => {
    execFile(process.execPath, ['-e', script], { timeout: 10000 }, (error, out) =>
      (error ? reject(error) : resolve(out)));
  });
  assert.strictEqual(stdout.trim(), '[]');
  assert.ok(Date.now() - started < 5000);
});

test('checks work in a process whose folder was removed, or removed and made again', async () => {
  const dir = fs.mkdtempSync(path.join(require('os').tmpdir(), 'tolvi-cwd-'));
  // Relative names still mean the folder of that name, while there is one.
  const script = `
    const fs = require('fs');
    const { Checker } = require(${JSON.stringify(path.join(__dirname, '..', 'lib', 'checker.js'))});
    const sections = [{ name: 'main.as', code: '#include "lib.as"\\nvoid f() { g(); }' }];
    (async () => {
      const dir = process.cwd();
      fs.rmSync(dir, { recursive: true });
      const gone = await new Checker().check(sections);
      fs.mkdirSync(dir);
      fs.writeFileSync('${dir}/lib.as', 'void g() {}');
      const back = await new Checker().check(sections);
      console.log(JSON.stringify([gone.map((m) => m.message), back]));
      fs.rmSync(dir, { recursive: true });
    })();`;
  const stdout = await new Promise((resolve, reject) => {
    execFile(process.execPath, ['-e', script], { cwd: dir, timeout: 20000 }, (error, out) =>
      (error ? reject(error) : resolve(out)));
  });
  const [gone, back] = JSON.parse(stdout);
  assert.match(gone[0], /^Failed to open script file '.*lib\.as'$/);
  assert.deepStrictEqual(back, []);
});

test('the child ends when its parent dies in the middle of a check', async () => {
  const script = `
    const { Checker } = require(${JSON.stringify(path.join(__dirname, '..', 'lib', 'checker.js'))});
    const checker = new Checker({ timeout: 600000 });
    checker.check([]).then(() => {
      checker.check([${JSON.stringify(SLOW)}]);
      setTimeout(() => console.log('checking'), 300);
    });
    setInterval(() => {}, 1000);`;
  const parent = require('child_process').spawn(process.execPath, ['-e', script], { stdio: ['ignore', 'pipe', 'ignore'] });
  await new Promise((resolve) => parent.stdout.once('data', resolve));
  const [child] = childPids(parent.pid);
  assert.ok(child, 'the checker child is running');
  parent.kill('SIGKILL');
  const alive = () => { try { process.kill(child, 0); return true; } catch { return false; } };
  const deadline = Date.now() + 5000;
  while (alive() && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 100));
  const orphaned = alive();
  if (orphaned) process.kill(child, 'SIGKILL');
  assert.strictEqual(orphaned, false, 'the orphaned child was ended');
});

test('a child whose parent died before its answer ends quietly', async () => {
  // The check outlasts the parent but ends before the watchdog looks again.
  const script = `
    const { Checker } = require(${JSON.stringify(path.join(__dirname, '..', 'lib', 'checker.js'))});
    const checker = new Checker();
    checker.check([]).then(() => {
      checker.check([{ name: 'a', code: 'int a = 1; int f() { return ${'a == 1 ? 1 : '.repeat(200)}0; }' }]);
      setTimeout(() => process.kill(process.pid, 'SIGKILL'), 20);
    });`;
  const parent = require('child_process').spawn(process.execPath, ['-e', script],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  parent.stderr.on('data', (data) => { stderr += data; });
  // The pipe closes once the child, which shares it, has ended too.
  await new Promise((resolve) => parent.stderr.on('close', resolve));
  assert.strictEqual(stderr, '');
});

const samples = path.join(require('./helpers').sdkDir(), 'samples');
const runnerDump = fs.readFileSync(path.join(samples, 'asbuild', 'bin', 'config.txt'), 'utf8');
const DEEP = `int f() { return ${'('.repeat(100001)}1${')'.repeat(100001)}; }`;
const waitFor = async (condition) => {
  const deadline = Date.now() + 10000;
  while (!condition() && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 20));
};

test('one child serves every check, each as on a fresh Database', async () => {
  // Each check after one that could leave something behind in the engine:
  // shared entities, objects in cycles, a failed or refused section.
  const { Database } = require('..');
  const scripts = [
    [{}, 'shared class S { int a; S@ me; } S g; void init() { @g.me = g; }'],
    [{}, 'external shared class S;\nvoid f() { S s; }'],
    [{}, 'shared class S { float b; }\nvoid f() { S s; s.a = 1; }'],
    [{}, 'shared enum E { A, B }\nshared funcdef void F();\nshared void h() {}'],
    [{}, 'external shared void h();\nexternal shared enum E;\nvoid f() { E e = A; h(); }'],
    [{}, 'class N { N@ n; } N@ make() { N a; N b; @a.n = b; @b.n = a; return a; } N@ g = make();'],
    [{}, 'class N { N@ n; }\nvoid f() { N n; n.m; }'],
    [{}, 'int f() { int z = 0; return 1 / z; } int x = f();'],
    [{}, DEEP],
    [{}, '#pragma once\nvoid g() {}'],
    [{}, 'void g() { x; }'],
    [{ config: runnerDump, defines: ['A'] }, 'shared class T { string s; }\nT t;\n#if A\nvoid f() { t.s = 1; }\n#endif'],
    [{ config: runnerDump, defines: ['A'] }, 'external shared class T;\nvoid f() { array<T@> a; a[0].s = "x"; }'],
    [{ config: runnerDump, defines: ['A'] }, 'class T { int s; }\nvoid f() { T t; t.s = "x"; }'],
  ];
  // A fresh Database's load-time messages, then the build's without the
  // nesting refusals it repeats.
  const fresh = (options, code) => {
    const db = new Database(options);
    db.loadScript('s', code);
    const loading = db.messages();
    db.build();
    return loading.concat(db.messages().filter((m) => !m.message.startsWith('Nesting too deep')));
  };
  const checkers = new Map();
  try {
    for (const [options, code] of scripts) {
      const key = JSON.stringify(options);
      if (!checkers.has(key)) checkers.set(key, new Checker(options));
      assert.deepStrictEqual(await checkers.get(key).check([{ name: 's', code }]), fresh(options, code), code);
    }
  } finally {
    for (const checker of checkers.values()) checker.close();
  }
});

test('a check gives what loading reported, then what the build reported, each once', async () => {
  const dir = require('./helpers').fixtureDir({ 'once.as': '#pragma once\nvoid o() {}' });
  const main = path.join(dir, 'main.as');
  const checker = new Checker();
  try {
    const cases = [
      [[{ name: main, code: '#include "missing.as"\nvoid f() { x; }' }], [
        [path.join(dir, 'missing.as'), 0, 0, 0, `Failed to open script file '${path.join(dir, 'missing.as')}'`],
        [main, 2, 1, 2, 'Compiling void f()'],
        [main, 2, 12, 0, "No matching symbol 'x'"],
      ]],
      [[{ name: main, code: '#include "once.as"\nvoid f() {}' }], [
        [path.join(dir, 'once.as'), 0, 0, 0, 'Invalid #pragma directive'],
      ]],
      [[{ name: 'deep', code: DEEP }, { name: 'next', code: 'void g() { y; }' }], [
        ['deep', 1, 100017, 0, 'Nesting too deep to check safely: more than 100000 levels; the section was not compiled'],
        ['next', 1, 1, 2, 'Compiling void g()'],
        ['next', 1, 12, 0, "No matching symbol 'y'"],
      ]],
    ];
    for (const [sections, expected] of cases) {
      const messages = await checker.check(sections);
      assert.deepStrictEqual(messages.map((m) => [m.section, m.row, m.col, m.type, m.message]), expected);
    }
  } finally {
    checker.close();
  }
});

test('the checker takes a dump, #if words and a file\'s raw bytes', async () => {
  const code = '#if EXTRA\nvoid extra() { string s = nothing; }\n#endif\nvoid main() { string s = "a"; print(s); }';
  const bare = new Checker();
  const configured = new Checker({ config: runnerDump, defines: ['EXTRA'] });
  try {
    assert.ok((await bare.check([{ name: 'a', code }])).some((m) => /'string' is not a data type/.test(m.message)));
    assert.deepStrictEqual((await configured.check([{ name: 'a', code }])).filter((m) => m.type === 0)
      .map((m) => [m.row, m.message]), [[2, "No matching symbol 'nothing'"]]);
    // Latin-1 bytes keep their byte columns.
    const latin1 = Buffer.from('void f() { /*\xe9\xe9*/ x; }', 'latin1');
    assert.strictEqual((await bare.check([{ name: 'l', code: latin1 }]))[1].col, 19);
    assert.strictEqual((await bare.check([{ name: 'l', code: new Uint8Array(latin1) }]))[1].col, 19);
  } finally {
    bare.close();
    configured.close();
  }
  // A config the engine refuses fails each check with the engine's reason
  // and where it is.
  for (const [config, refusal] of [
    ['func "void f("', { message: /^Invalid interface dump, line 1: /, section: '', row: 1, col: 0 }],
    [[{ name: '/host/api.d.as', text: 'void f();\nVec3 g();' }],
      { message: /^\/host\/api\.d\.as:2:1: .*'Vec3' is not a data type/, section: '/host/api.d.as', row: 2, col: 1 }],
  ]) {
    const invalid = new Checker({ config, jobs: 4 });
    try {
      const failed = await Promise.allSettled(Array.from({ length: 8 }, () => invalid.check([])));
      for (const { reason } of failed) {
        const { message, ...where } = refusal;
        assert.deepStrictEqual({ name: reason.name, section: reason.section, row: reason.row, col: reason.col },
          { name: 'ConfigError', ...where });
        assert.match(reason.message, message);
      }
      await assert.rejects(invalid.check([]), { name: 'ConfigError', ...refusal });
      // Once refused, a config is not tried again: later checks fail alike at once.
      const later = await invalid.check([]).catch((error) => error);
      assert.strictEqual(later, await invalid.check([]).catch((error) => error));
    } finally {
      invalid.close();
    }
  }
});

test('printInterface writes the config\'s interface in a checker\'s process, as Database does', async () => {
  const { Database } = require('..');
  const config = [fs.readFileSync(require.resolve('tolvi/interfaces/standard.cfg'), 'utf8'),
    { name: '/host/api.d.as', text: '// Says hello.\nvoid hello(const string &in to);\n' }];
  const checker = new Checker({ config });
  try {
    const printed = await checker.printInterface();
    assert.strictEqual(printed, new Database({ config }).printInterface());
    assert.match(printed, /^\/\/ Says hello\.\nvoid hello\(const string&in to\);$/m);
    // Checks go on as before on the same process.
    assert.deepStrictEqual(await checker.check([{ name: 'a.as', code: 'void f() { hello("x"); }' }]), []);
  } finally {
    checker.close();
  }
});

test('a pool runs up to `jobs` checks at once, each in a process of its own', async () => {
  const checker = new Checker({ jobs: 3, timeout: 600000 });
  try {
    const slow = [1, 2, 3, 4].map(() => checker.check([SLOW]));
    await waitFor(() => childPids().length === 3);
    assert.strictEqual(childPids().length, 3);
    // The answers go to the checks that asked, whichever process ran them.
    const names = Array.from({ length: 6 }, (_, i) => `p${i}`);
    const quick = new Checker({ jobs: 3 });
    try {
      const results = await Promise.all(names.map((name) => quick.check([{ name, code: `void f() { ${name}; }` }])));
      results.forEach((messages, i) => assert.strictEqual(messages[1].message, `No matching symbol 'p${i}'`));
    } finally {
      quick.close();
    }
    checker.close();
    for (const pending of slow) await assert.rejects(pending, { message: 'The checker is closed' });
  } finally {
    checker.close();
  }
});

test('an aborted check is dropped when queued and given up when running', async () => {
  const checker = new Checker({ timeout: 600000 });
  try {
    await checker.check([]);
    const [child] = childPids();
    const running = new AbortController();
    const queued = new AbortController();
    const first = checker.check([SLOW], { signal: running.signal });
    const second = checker.check([SLOW], { signal: queued.signal });
    const third = checker.check(project);
    queued.abort();
    await assert.rejects(second, { name: 'AbortError' });
    running.abort();
    await assert.rejects(first, { name: 'AbortError' });
    // The running check's process is gone; the queued one never started.
    const alive = () => { try { process.kill(child, 0); return true; } catch { return false; } };
    await waitFor(() => !alive());
    assert.strictEqual(alive(), false);
    assert.deepStrictEqual(await third, check(project.map(({ name, code }) => [name, code])));
    // A signal aborted beforehand, and one aborted after the check is done.
    await assert.rejects(checker.check(project, { signal: AbortSignal.abort() }), { name: 'AbortError' });
    const late = new AbortController();
    assert.ok((await checker.check(project, { signal: late.signal })).length > 0);
    late.abort();
  } finally {
    checker.close();
  }
});

test('template types nested 40 deep are checked, where each level once doubled the parse', async () => {
  const standard = fs.readFileSync(require.resolve('tolvi/interfaces/standard.cfg'), 'utf8');
  // The point is that the check ends at all: 40 levels took hours.
  const checker = new Checker({ config: standard, timeout: 600000 });
  const deep = `${'array<'.repeat(40)}int${'>'.repeat(40)}`;
  try {
    const cases = [
      [`${deep} a;`, []],
      [`${deep}@ f(${deep} p) { return ${deep}(); }`, []],
      [`void f() { ${deep} a; auto b = cast<${deep}>(null); ${deep}[] c; }`, []],
      [`class C { ${deep} m; }`, []],
      // Taken as a declaration of a variable of type x, in the scope of the template type.
      [`void f() { ${deep}::x = 1; }`, [[1, 297, 0, "Identifier 'x' is not a data type"]]],
    ];
    for (const [code, expected] of cases) {
      const messages = (await checker.check([{ name: 's', code }])).filter((m) => m.type !== 2);
      assert.deepStrictEqual(messages.map((m) => [m.row, m.col, m.type, m.message]), expected, code);
    }
  } finally {
    checker.close();
  }
});

test('a process started ahead is the one the first Checker takes, and unused it ends with its parent', async () => {
  const checkerPath = JSON.stringify(path.join(__dirname, '..', 'lib', 'checker.js'));
  const run = (body) => new Promise((resolve) => {
    const parent = require('child_process').spawn(process.execPath, ['-e', `
      const { Checker, prestart } = require(${checkerPath});
      const children = () => require('fs').readdirSync('/proc').filter((entry) => {
        try {
          const stat = require('fs').readFileSync('/proc/' + entry + '/stat', 'utf8');
          return stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1] === String(process.pid);
        } catch { return false; }
      });
      prestart();
      prestart();
      ${body}`], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    parent.stdout.on('data', (data) => { out += data; });
    parent.on('exit', (code) => resolve({ code, out, pid: parent.pid }));
  });

  const used = await run(`
    const before = children();
    new Checker().check([{ name: 'a.as', code: 'int x = 2.5;' }]).then((messages) => {
      console.log(JSON.stringify({ before, after: children(), messages: messages.map((m) => m.message) }));
    });`);
  assert.strictEqual(used.code, 0);
  const { before, after, messages } = JSON.parse(used.out);
  assert.strictEqual(before.length, 1);
  assert.deepStrictEqual(after, before);
  assert.ok(messages.some((m) => /^Implicit conversion/.test(m)), JSON.stringify(messages));

  // Nothing keeps the parent running, and the child it started goes too.
  const unused = await run('console.log(children()[0]);');
  assert.strictEqual(unused.code, 0);
  const child = Number(unused.out);
  const alive = () => { try { process.kill(child, 0); return true; } catch { return false; } };
  const deadline = Date.now() + 5000;
  while (alive() && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 50));
  assert.strictEqual(alive(), false, 'the unused child ended');
});
