'use strict';
// What the big-stack thread costs: the module as built, against a build that
// makes every engine call on the caller's stack.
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
for (const [workload, label, rounds] of [
  ['big', 'one 16 MiB section', 3],
  ['lines', '10,000 one-line checks', 9],
]) {
  const { a, b, ratio } = compare(run(asBuilt, workload), run(onCaller, workload), rounds).work;
  console.log(`hand-off, ${label}: as built ${a.toFixed(0)} ms, all on the caller's stack ` +
    `${b.toFixed(0)} ms, ratio ${ratio.toFixed(3)} (target < 1.02)`);
}

// Instructions counted by callgrind do not depend on what else the machine
// is doing: the same 10,000 checks, counted inside the module's calls.
function instructions(module) {
  const out = path.join(require('os').tmpdir(), `tolvi-callgrind-${process.pid}`);
  const { stderr } = require('child_process').spawnSync('valgrind', ['--tool=callgrind',
    `--callgrind-out-file=${out}`, '--toggle-collect=Napi::InstanceWrap<Database>::InstanceMethodCallbackWrapper*',
    ...run(module, 'lines')], { encoding: 'utf8' });
  require('fs').rmSync(out, { force: true });
  const collected = /Collected : (\d+)/.exec(stderr);
  return collected ? Number(collected[1]) : NaN;
}
const counted = [instructions(asBuilt), instructions(onCaller)];
if (counted.every(Number.isFinite)) {
  console.log(`hand-off, 10,000 one-line checks, instructions in the module's calls: as built ` +
    `${(counted[0] / 1e6).toFixed(1)} M, all on the caller's stack ${(counted[1] / 1e6).toFixed(1)} M, ` +
    `ratio ${(counted[0] / counted[1]).toFixed(4)} (target < 1.02)`);
}
