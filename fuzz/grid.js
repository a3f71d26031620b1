'use strict';
// The expression grid: every value under every operator in every context,
// each line a script of its own, bare and against the standard interface.
// Small scripts with one odd operand are where the compiler trusts a type
// that an operand does not have; random mutation rarely builds them.

// Declared before each line: a class with a property, a method, an index
// operator and constructors, and globals of each kind the values name.
const PRELUDE = 'class A { int p; A() {} A(int x) {} void m() {} int opIndex(int x) { return x; } }\n' +
  'A a; int i; void f() {} int h(int x) { return x; } funcdef void F();\n';

// Each stands for an operand; "this" means something inside a method only.
const VALUES = [
  'null', '{1}', '{}', '({1})', '1', '1.5', '"s"', 'true', 'i', 'a', 'a.p', 'a.m', 'f', 'h',
  'f()', 'this', 'true ? a : 1', 'true ? 1 : 2', 'cast<A>(a)', '@a', 'function() {}', 'A()',
  '-1', 'a[0]',
];

// The second operand of binary operators.
const SECONDS = ['1', 'null', '{1}', 'a', '1.5', '"s"', 'a.m'];

const UNARY = ['-X', '+X', '~X', '!X', '++X', '--X', 'X++', 'X--', '@X', '(X)', 'X.p', 'X.m()',
  'X.v', 'X[0]', 'X()', 'X(1)', 'cast<A>(X)', 'int(X)', 'A(X)', 'X ? 1 : 2', 'true ? X : X'];

const BINARY = ['X + Y', 'X - Y', 'X * Y', 'X / Y', 'X % Y', 'X ** Y', 'X == Y', 'X != Y', 'X < Y',
  'X >= Y', 'X && Y', 'X || Y', 'X ^^ Y', 'X & Y', 'X | Y', 'X << Y', 'X >>> Y', 'X is Y',
  'X !is Y', 'X = Y', '@X = Y', 'X += Y', 'X -= Y', 'X *= Y', 'X /= Y', 'X %= Y', 'X **= Y',
  'X &= Y', 'X <<= Y', 'X[Y]', 'X(Y)', 'h(X, Y)', 'true ? X : Y', 'X ? Y : 1', 'X = Y = Y'];

// E is the expression. The standard interface adds its container types.
const CONTEXTS = [
  'void t() { E; }',
  'void t() { int x = E; }',
  'void t() { auto x = E; }',
  'int g = E;',
  'auto g = E;',
  'void t(int p = E) {} void u() { t(); }',
  'void t() { if (E) {} while (E) {} }',
  'int t() { return E; }',
  'void t() { switch (1) { case E: break; } switch (E) { default: } }',
  'class C { int m = E; }',
  'class C { int n; void t() { E; } }',
  'void t() { F@ l = function() { E; }; }',
  'void t() { h(E); }',
];
const STANDARD_CONTEXTS = [
  'dictionary d = {{"k", E}};',
  'void t() { dictionary d = {{"k", E}, {"j", 1}}; }',
  'array<int> l = {E};',
  'void t() { array<A@> l = {E, null}; }',
  'void t() { string s = E; }',
];

function expressions() {
  const out = [];
  for (const x of VALUES) {
    for (const op of UNARY) out.push(op.replace(/X/g, x));
    for (const op of BINARY) for (const y of SECONDS) out.push(op.replace(/X/g, x).replace(/Y/g, y));
  }
  return out;
}

// Every line of the grid, as { config, code }.
function gridLines() {
  const lines = [];
  const exprs = expressions();
  for (const config of [undefined, 'standard']) {
    const contexts = config ? [...CONTEXTS, ...STANDARD_CONTEXTS] : CONTEXTS;
    for (const context of contexts) {
      for (const e of exprs) lines.push({ config, code: PRELUDE + context.replace(/E/g, e) });
    }
  }
  return lines;
}

// One line as a fuzz case.
const lineCalls = (code) => [['load', 's', code], ['build'], ['messages']];

module.exports = { gridLines, lineCalls };
