'use strict';
// The same checks on each system's own Node.js, side by side in one run: the
// module built here, the win32-x64 prebuild under wine's node.exe and the
// linux-arm64 prebuild under qemu-user (emulated: a floor, not a figure of
// arm64 hardware), and the WebAssembly build here (TOLVI_BACKEND=wasm).
// Each prints the fastest of a few runs and its ratio to native. Needs
// `make cross` and scripts/foreign-node.js --install.
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { foreignNode } = require('../scripts/foreign-node');

const root = path.join(__dirname, '..');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-bench-platforms-'));
const script = path.join(work, 'workload.js');
// A 300-function project in 30 files, checked 20 times on one Database; the
// time of the checks alone, in ms, on the system that runs it.
fs.writeFileSync(script, `
  const path = require('path');
  const { Database } = require(${JSON.stringify(root)});
  const files = Array.from({ length: 30 }, (_, f) => Array.from({ length: 10 }, (_, i) =>
    'int f' + f + '_' + i + '(int a) { int s = 0; for (int k = 0; k < a; k++) s += k * ' + i + '; return s; }').join('\\n'));
  const db = new Database();
  const runs = [];
  for (let run = 0; run < 20; run++) {
    const started = process.hrtime.bigint();
    db.reset();
    files.forEach((code, f) => db.loadScript(path.join(${JSON.stringify(work)}, 'f' + f + '.as'), code));
    db.build();
    runs.push(Number(process.hrtime.bigint() - started) / 1e6);
  }
  require('fs').writeFileSync(process.argv[2], String(Math.min(...runs)));
`);

function fastest(command, args, env) {
  const out = path.join(work, 'out.txt');
  const { NODE_TEST_CONTEXT, ...rest } = process.env;
  const result = spawnSync(command, [...args, script, out], {
    stdio: 'ignore', env: { ...rest, ...env, PREBUILDS_ONLY: env && !env.TOLVI_BACKEND ? '1' : '' }, timeout: 300000,
  });
  if (result.status !== 0) return null;
  return Number(fs.readFileSync(out, 'utf8'));
}

const native = fastest(process.execPath, [], null);
console.log(`platforms, native linux-x64: ${native.toFixed(1)} ms a check of 30 files`);
if (fs.existsSync(path.join(root, 'prebuilds', 'wasm32', 'tolvi.wasm'))) {
  const ms = fastest(process.execPath, [], { TOLVI_BACKEND: 'wasm' });
  console.log(`platforms, wasm32 on this Node.js: ${ms.toFixed(1)} ms, ${(ms / native).toFixed(2)}x native`);
}
for (const target of ['win32-x64', 'linux-arm64']) {
  const node = foreignNode(target);
  if (node.missing || !fs.existsSync(path.join(root, 'prebuilds', target, 'node.napi.node'))) {
    console.log(`platforms, ${target}: skipped (${node.missing || 'make cross'})`);
    continue;
  }
  const ms = fastest(node.command, node.args, node.env);
  console.log(ms === null ? `platforms, ${target}: failed`
    : `platforms, ${target}: ${ms.toFixed(1)} ms, ${(ms / native).toFixed(2)}x native`);
}
