'use strict';
// The module against the engine alone: bench/driver.cpp, linked with the
// same static engine and the same flags, does what the module does. Each
// side's whole process is timed, run alternately.
const { execFileSync } = require('child_process');
const path = require('path');
const { compare } = require('./compare');
const { buildDriver } = require('./driver');
const { prepareInputs } = require('./inputs');

const root = path.join(__dirname, '..');
const driver = buildDriver();

const inputs = prepareInputs();
// What Node alone takes to start and stop, which the driver does not pay.
const nodeAlone = Math.min(...Array.from({ length: 5 }, () => {
  const started = process.hrtime.bigint();
  execFileSync(process.execPath, ['-e', '0']);
  return Number(process.hrtime.bigint() - started) / 1e6;
}));
console.log(`overhead: node -e 0 takes ${nodeAlone.toFixed(0)} ms here`);
const nativeModule = path.join(root, 'build', 'Release', 'tolvi-native.node');
const workloads = path.join(__dirname, 'workloads.js');
for (const [workload, label, rounds, target] of [
  ['big', '(a) one 16 MiB section', 3, 1.05],
  ['lines', '(b) 10,000 one-function checks', 9, 1.15],
  ['project', '(c) a 20-file project checked 200 times', 7, 1.05],
]) {
  const { whole, work } = compare([process.execPath, workloads, nativeModule, workload, inputs],
    [driver, workload, inputs], rounds);
  console.log(`overhead, ${label}: whole process: module ${whole.a.toFixed(0)} ms, driver ` +
    `${whole.b.toFixed(0)} ms, ratio ${whole.ratio.toFixed(3)} (target <= ${target}); ` +
    `the work alone: ${work.a.toFixed(0)} ms against ${work.b.toFixed(0)} ms, ratio ${work.ratio.toFixed(3)}`);
}
