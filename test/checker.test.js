'use strict';
const test = require('node:test');
const assert = require('node:assert');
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
