'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { execFile } = require('child_process');
const { cases, sequences } = require('./fixtures/hostile');

const fixture = path.join(__dirname, 'fixtures', 'hostile.js');
const TOO_DEEP = 'Nesting too deep to check safely: more than 100000 levels; ' +
  'the section was not compiled';
const STOPPED = (what) => `The initialization was stopped after ${what}, ` +
  'the limit for script code run while checking';
const deep = (row, col) => ({ count: 1, first: [{ section: 's', row, col, type: 0, message: TOO_DEEP }] });
const stopped = (row, col, what) => ({
  count: 2,
  first: [
    { section: 's', row, col, type: 0, message: "Failed to initialize global variable 'g'" },
    { section: 's', row, col, type: 2, message: STOPPED(what) },
  ],
});
const clean = { count: 0, first: [] };
const parseError = (col) => ({ count: 1, first: [{ section: 's', row: 1, col, type: 0, message: "Unexpected token '!'" }] });

const expected = {
  'parentheses 20k': clean,
  'parentheses 1M': deep(1, 100018),
  'deep nesting in a dropped #if block': clean,
  'unclosed parentheses 1M': deep(1, 100018),
  'calls 20k': clean,
  'ternary chain 20k': parseError(260034),
  'ternary chain 1M': deep(1, 1300023),
  'else if 20k': {
    count: 2,
    first: [
      { section: 's', row: 1, col: 1, type: 2, message: 'Compiling void f(int)' },
      { section: 's', row: 1, col: 1, type: 0, message: 'The function has too many jump labels to handle. Split the function into smaller ones.' },
    ],
  },
  'else if 1M': deep(1, 1000000),
  'nested if 20k': parseError(220026),
  'nested if 1M': deep(1, 1099998),
  'assignment chain 20k': clean,
  'nested lambdas 1000': clean,
  'a 1.5 KiB declaration': clean,
  'endless loop in an initialiser': stopped(2, 5, '1000000 statements'),
  'endless recursion in an initialiser': stopped(2, 5, 'allocating 64 MiB'),
  'endless allocation in an initialiser': stopped(3, 4, 'creating 10000 objects'),
  'big objects in an initialiser': stopped(4, 4, 'allocating 64 MiB'),
  'endless destructor on reset': clean,
  'a 16 MiB section': {
    count: 2,
    first: [
      { section: 's', row: 1, col: 16777222, type: 2, message: 'Compiling void f()' },
      { section: 's', row: 1, col: 16777233, type: 0, message: "No matching symbol 'x'" },
    ],
  },
  'lone surrogates': {
    count: 3,
    first: [
      { section: '\uFFFDa\uFFFD', row: 1, col: 1, type: 2, message: 'Compiling void f()' },
      { section: '\uFFFDa\uFFFD', row: 1, col: 21, type: 0, message: 'Expected \';\'' },
      { section: '\uFFFDa\uFFFD', row: 1, col: 21, type: 0, message: "Instead found '<unrecognized token>'" },
    ],
  },
  '10,000 sections': clean,
};

function runCase(name) {
  return new Promise((resolve) => {
    execFile(process.execPath, [fixture, name], { maxBuffer: 64 << 20 },
      (error, stdout, stderr) => resolve({ error, stdout, stderr }));
  });
}

test('hostile scripts neither crash nor hang the process that checks them', { concurrency: true }, async (t) => {
  await Promise.all(Object.keys(cases).map((name) => t.test(name, async () => {
    const { error, stdout, stderr } = await runCase(name);
    assert.ifError(error, stderr);
    const result = JSON.parse(stdout);
    // The same object is usable afterwards.
    assert.deepStrictEqual(result.after, []);
    if (name === '40,000 diagnostics') {
      assert.strictEqual(result.count, 40001);
      assert.deepStrictEqual(result.last, { section: 's', row: 40001, col: 1, type: 0, message: "No matching symbol 'x'" });
      return;
    }
    assert.deepStrictEqual({ count: result.count, first: result.first }, expected[name]);
  })));
});

const sequenceResults = {
  'member metadata, built twice': { first: [], second: [] },
};

test('hostile sequences of calls neither crash nor hang the process', { concurrency: true }, async (t) => {
  await Promise.all(Object.keys(sequences).map((name) => t.test(name, async () => {
    const { error, stdout, stderr } = await runCase(name);
    assert.ifError(error, stderr);
    assert.deepStrictEqual(JSON.parse(stdout), sequenceResults[name]);
  })));
});
