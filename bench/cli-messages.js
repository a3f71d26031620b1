'use strict';
// tolvi-check on a file with 100,000 diagnostics, as a whole process,
// against a script that does only the necessary: builds the file on a
// Database, calls messages() and prints the lines. Runs alternate, one
// process each; the fastest of each side is compared.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

const COUNT = 100000;
const RUNS = Number(process.env.RUNS || 7);
const root = path.join(__dirname, '..');
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-bench-'));
const file = path.join(dir, 'many.as');
// One heading and 99,999 errors.
fs.writeFileSync(file, `void f() {\n${'undefinedName;\n'.repeat(COUNT - 1)}}\n`);

const script = `
const { Database } = require(${JSON.stringify(root)});
const file = ${JSON.stringify(file)};
const db = new Database();
db.loadScript(file, require('fs').readFileSync(file));
db.build();
const kinds = ['error', 'warning', 'info'];
process.stdout.write(db.messages().map((d) => \`\${d.section}:\${d.row}:\${d.col}: \${kinds[d.type]}: \${d.message}\\n\`).join(''));
`;
const sides = {
  script: [process.execPath, ['-e', script]],
  text: [process.execPath, [path.join(root, 'bin', 'tolvi-check'), '--no-project', file]],
  json: [process.execPath, [path.join(root, 'bin', 'tolvi-check'), '--no-project', '--format', 'json', file]],
};

function time([command, args]) {
  const started = process.hrtime.bigint();
  const { stdout, status } = spawnSync(command, args, { cwd: dir, maxBuffer: 1 << 30 });
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  if (status > 1 || stdout.length < COUNT) throw new Error(`${args.join(' ')}: status ${status}`);
  return ms;
}

const best = Object.fromEntries(Object.keys(sides).map((side) => [side, Infinity]));
for (let i = 0; i < RUNS; i++) {
  for (const [side, run] of Object.entries(sides)) best[side] = Math.min(best[side], time(run));
}
console.log(`100,000 diagnostics, fastest of ${RUNS}: script ${best.script.toFixed(0)} ms, ` +
  `tolvi-check ${best.text.toFixed(0)} ms (text), ${best.json.toFixed(0)} ms (json)`);
console.log(`tolvi-check / script: text ${(best.text / best.script).toFixed(2)}, json ${(best.json / best.script).toFixed(2)} (target <= 1.5)`);
fs.rmSync(dir, { recursive: true });
