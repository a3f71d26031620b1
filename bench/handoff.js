'use strict';
// What the big-stack thread costs: the module as built, which hands every
// build, reset and shutdown to it, against a build that makes every engine
// call on the caller's stack; and, on one CPU, the module against the engine
// alone.
const { execFileSync } = require('child_process');
const path = require('path');
const { compare } = require('./compare');
const { prepareInputs } = require('./inputs');

const root = path.join(__dirname, '..');
const direct = path.join(root, 'build-bench', 'direct');
execFileSync(path.join(root, 'scripts', 'build-variant.sh'), [direct, '-DTOLVI_BENCH_CALLER_STACK'],
  { stdio: 'inherit' });

const inputs = prepareInputs();
const workloads = path.join(__dirname, 'workloads.js');
const run = (module, workload) => [process.execPath, workloads, module, workload, inputs];
const asBuilt = path.join(root, 'build', 'Release', 'tolvi-native.node');
const onCaller = path.join(direct, 'build', 'Release', 'tolvi-native.node');
// Each workload with the number of hand-offs it makes: one per build and
// one per reset.
for (const [workload, label, rounds, handoffs] of [
  ['big', 'one 16 MiB section', 3, 1],
  ['lines', '10,000 one-line checks', 9, 20000],
  ['project', '20-file project checked 200 times', 5, 400],
]) {
  const { a, b, ratio } = compare(run(asBuilt, workload), run(onCaller, workload), rounds).work;
  console.log(`hand-off, ${label}: as built ${a.toFixed(0)} ms, all on the caller's stack ` +
    `${b.toFixed(0)} ms, ratio ${ratio.toFixed(3)}, ${((a - b) * 1000 / handoffs).toFixed(2)} µs a hand-off`);
}

// On one CPU, where a side that spins only keeps the other from running:
// the module as built against the engine alone (bench/driver.cpp), each
// pinned to the same CPU.
const { buildDriver } = require('./driver');
const driver = buildDriver();
const cpu = String(require('os').cpus().length - 1);
const pinned = (command) => ['taskset', '-c', cpu, ...command];
const { a, b, ratio } = compare(pinned(run(asBuilt, 'project')), pinned([driver, 'project', inputs]), 7).work;
console.log(`hand-off on one CPU (taskset -c ${cpu}), 20-file project checked 200 times: module ` +
  `${a.toFixed(0)} ms, engine alone ${b.toFixed(0)} ms, ratio ${ratio.toFixed(3)} (target <= 1.3)`);
// While one side works the other sleeps, and a process that waits uses no
// CPU: the CPU time of the 16 MiB section (one long build) against its
// time, and over half a second after the work.
const big = JSON.parse(execFileSync(run(asBuilt, 'big')[0], run(asBuilt, 'big').slice(1), { encoding: 'utf8' }));
console.log(`hand-off, one 16 MiB section: ${big.ms.toFixed(0)} ms, CPU ${big.cpu.toFixed(0)} ms ` +
  `(${(big.cpu / big.ms).toFixed(2)} of one CPU); waiting 500 ms after it: CPU ${big.idleCpu.toFixed(1)} ms`);
