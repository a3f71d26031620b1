'use strict';
// Runs two commands alternately, one process per run, and gives the ratio
// of their fastest times, the whole process's and what it printed as { ms }
// for its own work: on a shared machine noise only ever adds time.
const { execFileSync } = require('child_process');

function once([command, ...args]) {
  const started = process.hrtime.bigint();
  const out = JSON.parse(execFileSync(command, args, { encoding: 'utf8', maxBuffer: 1 << 20 }));
  return { whole: Number(process.hrtime.bigint() - started) / 1e6, work: out.ms, result: out.result };
}

function compare(a, b, rounds) {
  const runs = { a: [], b: [] };
  for (let i = 0; i < rounds; i++) {
    runs.a.push(once(a));
    runs.b.push(once(b));
  }
  const results = new Set([...runs.a, ...runs.b].map((run) => run.result));
  if (results.size !== 1) throw new Error(`the two sides disagree: ${[...results].join(', ')}`);
  const fastest = (side, key) => Math.min(...runs[side].map((run) => run[key]));
  const side = (key) => ({ a: fastest('a', key), b: fastest('b', key), ratio: fastest('a', key) / fastest('b', key) });
  return { whole: side('whole'), work: side('work') };
}

module.exports = { compare };
