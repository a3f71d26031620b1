'use strict';
// Runs two commands alternately, one process per run, and gives the ratio
// of their median times: the whole process's, or what it printed as { ms }.
const { execFileSync } = require('child_process');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function once([command, ...args], measure) {
  const started = process.hrtime.bigint();
  const out = execFileSync(command, args, { encoding: 'utf8', maxBuffer: 1 << 20 });
  const whole = Number(process.hrtime.bigint() - started) / 1e6;
  return { ms: measure === 'whole' ? whole : JSON.parse(out).ms, result: JSON.parse(out).result };
}

function compare(a, b, rounds, measure) {
  const times = { a: [], b: [] };
  const results = new Set();
  for (let i = 0; i < rounds; i++) {
    for (const [key, command] of [['a', a], ['b', b]]) {
      const { ms, result } = once(command, measure);
      times[key].push(ms);
      results.add(result);
    }
  }
  if (results.size !== 1) throw new Error(`the two sides disagree: ${[...results].join(', ')}`);
  return { a: median(times.a), b: median(times.b), ratio: median(times.a) / median(times.b) };
}

module.exports = { compare, median };
