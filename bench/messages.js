'use strict';
// "messages" against the path a user would otherwise take: C++ writes the
// diagnostics as JSON, JavaScript parses it. Both sides hold the same
// 100,000 diagnostics; times are medians of alternating runs.
const { Database } = require('..');

const COUNT = 100000;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
function time(fn) {
  const started = process.hrtime.bigint();
  fn();
  return Number(process.hrtime.bigint() - started) / 1e6;
}

// One text repeated, as compilers' messages mostly are, and every text
// different, the worst case for sharing strings.
const scripts = {
  'repeated texts': `void f() {\n${'undefinedName;\n'.repeat(COUNT - 1)}}`,
  'distinct texts': `void f() {\n${Array.from({ length: COUNT - 1 }, (_, i) => `name${i};`).join('\n')}\n}`,
};
for (const [label, code] of Object.entries(scripts)) {
  const db = new Database();
  db.loadScript('bench/diagnostics.as', code);
  db.build();
  const json = JSON.stringify(db.messages());
  const native = [];
  const parsed = [];
  for (let i = 0; i < 15; i++) {
    native.push(time(() => db.messages()));
    parsed.push(time(() => JSON.parse(json)));
  }
  const ratio = median(parsed) / median(native);
  console.log(`messages() of ${db.messages().length} diagnostics, ${label}: ` +
    `${median(native).toFixed(1)} ms, JSON.parse of the same: ${median(parsed).toFixed(1)} ms, ` +
    `${ratio.toFixed(2)}x faster (target >= 1.5)`);
}
