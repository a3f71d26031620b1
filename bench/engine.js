'use strict';
// Costs that are the engine's own, reported as found: how compile time grows
// when the input doubles, for a few shapes of script.
const { Database } = require('..');

function compileMs(code) {
  const started = process.hrtime.bigint();
  const db = new Database();
  db.loadScript('engine.as', code);
  db.build();
  return Number(process.hrtime.bigint() - started) / 1e6;
}

const shapes = [
  ['global functions', [2000, 4000], (n) => Array.from({ length: n }, (_, i) => `int f${i}() { return ${i}; }`).join('\n')],
  ['statements in one function', [100000, 200000], (n) => `void f() { int a = 0;\n${'a += 1;\n'.repeat(n)}}`],
  ['chained ?:', [200, 400], (n) => `int a = 1; int f() { return ${'a == 1 ? 1 : '.repeat(n)}0; }`],
  ['nested namespaces', [500, 1000], (n) => `${'namespace a { '.repeat(n)}void f() {}${' }'.repeat(n)}`],
];
for (const [label, [small, large], make] of shapes) {
  const a = compileMs(make(small));
  const b = compileMs(make(large));
  console.log(`engine, ${label}: ${small} take ${a.toFixed(0)} ms, ${large} take ${b.toFixed(0)} ms, ` +
    `doubling costs ${(b / a).toFixed(1)}x`);
}

// Default args that each call the next function twice: a chain n deep is
// compiled 2^(n+1) - 1 times, until the compiler's limit of 100,000 in one
// function stops it (from 16 deep).
const doubling = (n) => `${Array.from({ length: n }, (_, i) => `int f${i}(int a = f${i + 1}() + f${i + 1}()) { return a; }`).join('\n')}\nint f${n}(int a = 1) { return a; }\nint x = f0();`;
for (const n of [14, 15, 16, 30]) {
  console.log(`engine, default args doubling ${n} deep: ${compileMs(doubling(n)).toFixed(0)} ms`);
}
