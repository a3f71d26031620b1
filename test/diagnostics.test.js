'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { groupDiagnostics, uniqueDiagnostics, flattenDiagnostics } = require('tolvi/diagnostics');
const { check } = require('./helpers');

const d = (section, row, col, type, message) => ({ section, row, col, type, message });
const brief = (results) => results.map((r) => [r.type, r.message, r.related.map((m) => m.message)]);

test('information lines go with the result they introduce or explain', () => {
  const messages = check([['s', 'void f(int a) {}\nvoid f(float a) {}\nvoid g() { f(true); int x = 1.5; }\n' +
    'int h(float v) { return v; }\nint z = 1 / 0;']]);
  // Global variables are compiled first.
  assert.deepStrictEqual(brief(groupDiagnostics(messages)), [
    [0, 'Divide by zero', ['Compiling int z']],
    [0, "No matching signatures to 'f(const bool)'",
      ['Compiling void g()', 'Candidates are:', 'void f(int a)', 'void f(float a)']],
    [1, 'Implicit conversion of value is not exact', ['Compiling void g()']],
    [1, 'Float value truncated in implicit conversion to integer', ['Compiling int h(float)']],
  ]);
  const failed = check([['s', 'int f() { int z = 0; return 1 / z; }\nint x = f();']]);
  assert.deepStrictEqual(brief(groupDiagnostics(failed)),
    [[0, "Failed to initialize global variable 'x'", ["Exception 'Divide by zero' in 'int f()'"]]]);
  // Back to the engine's lines, each once.
  assert.deepStrictEqual(flattenDiagnostics(groupDiagnostics(messages)), messages);
  assert.deepStrictEqual(flattenDiagnostics(groupDiagnostics(failed)), failed);
});

test('information lines that introduce or explain nothing stay results of their own', () => {
  const cases = [
    [[d('a', 1, 1, 2, 'Compiling void f()'), d('a', 2, 1, 2, 'Compiling void g()'), d('a', 2, 5, 0, 'bad')],
      [[2, 'Compiling void f()', []], [0, 'bad', ['Compiling void g()']]]],
    [[d('a', 1, 1, 2, 'note'), d('a', 1, 2, 1, 'warned'), d('a', 1, 3, 2, 'why')],
      [[2, 'note', []], [1, 'warned', ['why']]]],
    // A heading is another section's: the error stands alone.
    [[d('a', 1, 1, 2, 'Compiling void f()'), d('', 0, 0, 0, 'Nothing was built in the module')],
      [[2, 'Compiling void f()', []], [0, 'Nothing was built in the module', []]]],
    [[d('a', 1, 1, 2, 'Compiling int x'), d('a', 1, 5, 0, 'e1'), d('a', 1, 6, 2, 'i1'),
      d('a', 1, 7, 0, 'e2'), d('a', 3, 1, 2, 'Compiling void g()')],
    [[0, 'e1', ['Compiling int x', 'i1']], [0, 'e2', ['Compiling int x']], [2, 'Compiling void g()', []]]],
  ];
  for (const [messages, expected] of cases) {
    const results = groupDiagnostics(messages);
    assert.deepStrictEqual(brief(results), expected);
    assert.deepStrictEqual(flattenDiagnostics(results), messages);
  }
});

test('uniqueDiagnostics drops exact repeats, related lines included, keeping the order', () => {
  const a = check([['/p/a.as', 'void f() { x; }\nvoid g() { y; }']]);
  const b = check([['/p/a.as', 'void f() { x; }\nvoid h() { y; }']]);
  const results = uniqueDiagnostics([...groupDiagnostics(a), ...groupDiagnostics(b)]);
  assert.deepStrictEqual(brief(results), [
    [0, "No matching symbol 'x'", ['Compiling void f()']],
    [0, "No matching symbol 'y'", ['Compiling void g()']],
    [0, "No matching symbol 'y'", ['Compiling void h()']],
  ]);
  assert.deepStrictEqual(uniqueDiagnostics([d('a', 1, 1, 0, 'x'), d('a', 1, 2, 0, 'x'), d('a', 1, 1, 0, 'x')]),
    [d('a', 1, 1, 0, 'x'), d('a', 1, 2, 0, 'x')]);
});
