'use strict';
// Runs a workload with two builds, alternating, one process per run, and
// gives the ratio of their median times.
const { execFileSync } = require('child_process');
const path = require('path');

const workloads = path.join(__dirname, 'workloads.js');

function once(modulePath, workload) {
  return JSON.parse(execFileSync(process.execPath, [workloads, modulePath, workload],
    { encoding: 'utf8', maxBuffer: 1 << 20 })).ms;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function compare(workload, a, b, rounds) {
  const times = { a: [], b: [] };
  for (let i = 0; i < rounds; i++) {
    times.a.push(once(a, workload));
    times.b.push(once(b, workload));
  }
  return { a: median(times.a), b: median(times.b), ratio: median(times.a) / median(times.b) };
}

module.exports = { compare, once };
