'use strict';
// What handing the engine's work to the big-stack thread costs: the module
// as built, against a build that makes the same calls on the caller's stack.
const { execFileSync } = require('child_process');
const path = require('path');
const { compare } = require('./compare');

const root = path.join(__dirname, '..');
const direct = path.join(root, 'build-bench', 'direct');
execFileSync(path.join(root, 'scripts', 'build-variant.sh'), [direct, '-DTOLVI_BENCH_CALLER_STACK'],
  { stdio: 'inherit' });

const threaded = path.join(root, 'build', 'Release', 'tolvi-native.node');
const onCaller = path.join(direct, 'build', 'Release', 'tolvi-native.node');
for (const [workload, label, rounds] of [
  ['big', 'one 16 MiB section', 3],
  ['lines', '10,000 one-line checks', 7],
]) {
  const { a, b, ratio } = compare(workload, threaded, onCaller, rounds);
  console.log(`${label}: as built ${a.toFixed(0)} ms, all on the caller's stack ${b.toFixed(0)} ms, ` +
    `ratio ${ratio.toFixed(3)} (target < 1.02)`);
}
