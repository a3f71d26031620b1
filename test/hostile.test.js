'use strict';
const test = require('node:test');
const assert = require('node:assert');
const util = require('util');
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
  // Stopped by its depth; on a machine slow enough, by the time bound,
  // which then comes first: either is a bound's answer.
  'endless recursion in an initialiser': [stopped(2, 5, 'nesting 20000 calls'), stopped(2, 5, '5 seconds')],
  'endless allocation in an initialiser': stopped(3, 4, 'creating 10000 objects'),
  'big objects in an initialiser': stopped(4, 4, 'allocating 64 MiB'),
  'slow statements in an initialiser': stopped(3, 5, '5 seconds'),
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
  'default-arg chain 5000': clean,
  'default-arg chain through methods 2000': clean,
  'default args doubling 15 deep, from two globals': clean,
  // Stopped at the limit; each function on the way fails in turn, f0 at
  // the call in x.
  'default args doubling 30 deep': {
    count: 32,
    first: [
      { section: 's', row: 3, col: 5, type: 2, message: 'Compiling int x' },
      { section: 'default arg', row: 1, col: 1, type: 0, message: 'Too many default args expanded in one function: more than 100000' },
      { section: 'default arg', row: 1, col: 1, type: 0, message: "Failed while compiling default arg for parameter 0 in function 'int f29(int = f30 ( ) + f30 ( ))'" },
    ],
  },
  'value members 3000 deep': clean,
  'much allocated, little held': clean,
  'a default arg that depends on itself': {
    count: 3,
    first: [
      { section: 's', row: 2, col: 5, type: 2, message: 'Compiling int x' },
      { section: 'default arg', row: 1, col: 1, type: 0, message: "The default arg for parameter 0 in function 'int f(int = f ( ))' depends on itself" },
      { section: 's', row: 2, col: 9, type: 0, message: "Failed while compiling default arg for parameter 0 in function 'int f(int = f ( ))'" },
    ],
  },
  'default args that depend on each other': {
    count: 4,
    first: [
      { section: 's', row: 3, col: 5, type: 2, message: 'Compiling int x' },
      { section: 'default arg', row: 1, col: 1, type: 0, message: "The default arg for parameter 0 in function 'int f(int = g ( ))' depends on itself" },
      { section: 'default arg', row: 1, col: 1, type: 0, message: "Failed while compiling default arg for parameter 0 in function 'int g(int = f ( ))'" },
    ],
  },
  // Compiles; running it recurses until the budget stops it.
  'a default arg calling a function that calls its own': stopped(3, 5, 'nesting 20000 calls'),
  'a constructor default that constructs its class': {
    count: 3,
    first: [
      { section: 's', row: 2, col: 3, type: 2, message: 'Compiling A g' },
      { section: 'default arg', row: 1, col: 1, type: 0, message: "The default arg for parameter 0 in function 'A@ A(int = A ( ) . v)' depends on itself" },
      { section: 's', row: 2, col: 3, type: 0, message: "Failed while compiling default arg for parameter 0 in function 'A@ A(int = A ( ) . v)'" },
    ],
  },
  'a default constructor with a faulty default arg': {
    count: 3,
    first: [
      { section: 's', row: 2, col: 1, type: 2, message: 'Compiling void f()' },
      { section: 'default arg', row: 1, col: 1, type: 0, message: "No matching symbol 'x'" },
      { section: 's', row: 2, col: 14, type: 0, message: "Failed while compiling default arg for parameter 0 in function 'A@ A(int = x)'" },
    ],
  },
  'a default arg calling its function with that argument': clean,
  '10,000 sections': clean,
};

// A case still running after this long hangs (the slowest take a few
// seconds on a busy machine): it is killed and fails.
const HANG = 30000;

function runCase(name) {
  return new Promise((resolve) => {
    execFile(process.execPath, [fixture, name], { maxBuffer: 64 << 20, timeout: HANG },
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
    const found = { count: result.count, first: result.first };
    const [likely, ...others] = [].concat(expected[name]);
    if (others.some((other) => util.isDeepStrictEqual(found, other))) return;
    assert.deepStrictEqual(found, likely);
  })));
});

const sequenceResults = {
  'member metadata, built twice': { first: [], second: [] },
  // A terminated worker ends with code 1.
  'workers terminated in their calls': { exitCodes: [1, 1, 1, 1] },
  // Tearing the environment down runs every destructor on one budget.
  'exit with 3000 endless destructors': { built: 3000 },
  'collected with endless destructors': { collected: true },
};

test('hostile sequences of calls neither crash nor hang the process', { concurrency: true }, async (t) => {
  await Promise.all(Object.keys(sequences).map((name) => t.test(name, async () => {
    const { error, stdout, stderr } = await runCase(name);
    assert.ifError(error, stderr);
    assert.deepStrictEqual(JSON.parse(stdout), sequenceResults[name]);
  })));
});
