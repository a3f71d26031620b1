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

test('what a default argument reports is placed at the call that expanded it', () => {
  const where = (results) => flattenDiagnostics(results).map((m) => `${m.section}:${m.row}:${m.col} ${m.message}`);
  const cases = [
    ['void h(int a = undefinedX) {}\nvoid k() { h(); }', [
      's:2:1 Compiling void k()',
      "s:2:12 No matching symbol 'undefinedX'",
      "s:2:12 Failed while compiling default arg for parameter 0 in function 'void h(int = undefinedX)'",
    ]],
    // Through a default argument that calls a function with one of its own.
    ['void g(int b = undefinedY) {}\nvoid h(int a = g()) {}\nvoid k() {\n  h();\n}', [
      's:3:1 Compiling void k()',
      "s:4:3 No matching symbol 'undefinedY'",
      "s:4:3 Failed while compiling default arg for parameter 0 in function 'void g(int = undefinedY)'",
      "s:4:3 Failed while compiling default arg for parameter 0 in function 'void h(int = g ( ))'",
    ]],
    // A global initialiser; text that does not parse.
    ['int h(int a = 1 +) { return a; }\nint g = h();', [
      's:2:5 Compiling int g',
      's:2:9 Expected expression value',
      "s:2:9 Instead found '<end of file>'",
      "s:2:9 Failed while compiling default arg for parameter 0 in function 'int h(int = 1 +)'",
    ]],
    // A warning fails nothing: it goes to the function that makes the call.
    ['int z;\nvoid h(int a = (z = 1.5)) {}\nvoid k() { h(); }', [
      's:3:1 Compiling void k()',
      's:3:1 Implicit conversion of value is not exact',
    ]],
  ];
  for (const [code, expected] of cases) {
    const messages = check([['s', code]]);
    assert.ok(messages.some((m) => m.section === 'default arg'), code);
    const results = groupDiagnostics(messages);
    assert.deepStrictEqual(where(results), expected, code);
    // Each placed line is a result with the heading of the function it is in.
    assert.ok(results.filter((r) => r.type < 2).every((r) => r.related[0]?.message.startsWith('Compiling')), code);
  }
});
