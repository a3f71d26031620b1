'use strict';
// Start-up: `tolvi-check` on a one-line file against `node -e 0`, whole
// processes run alternately, the fastest of each compared.
//   node bench/startup.js [ROUNDS]
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const cli = path.join(__dirname, '..', 'bin', 'tolvi-check');
const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-startup-')), 'one.as');
fs.writeFileSync(file, 'int f() { return 1; }\n');
const rounds = Number(process.argv[2] || 21);

const time = (args) => {
  const started = process.hrtime.bigint();
  execFileSync(process.execPath, args, { stdio: 'ignore' });
  return Number(process.hrtime.bigint() - started) / 1e6;
};
const runs = { node: [], check: [] };
for (let i = 0; i < rounds; i++) {
  runs.node.push(time(['-e', '0']));
  runs.check.push(time([cli, file]));
}
const [node, check] = [Math.min(...runs.node), Math.min(...runs.check)];
const median = (list) => [...list].sort((a, b) => a - b)[list.length >> 1];
console.log(`start-up, tolvi-check on a one-line file: ${check.toFixed(0)} ms (median ` +
  `${median(runs.check).toFixed(0)}), node -e 0: ${node.toFixed(0)} ms (median ${median(runs.node).toFixed(0)}), ` +
  `ratio ${(check / node).toFixed(2)} (target <= 1.5)`);
