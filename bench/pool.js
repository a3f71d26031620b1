'use strict';
// The checker pool:
//   (d) a project of 16 roots of about 0.4 MB each through tolvi-check,
//       --jobs 8 against --jobs 1, and the processes' memory;
//   (e) 200 checks of the 20-file project through a Checker against the
//       same checks in this process;
//   (f) checks against the standard interface against a bare engine.
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Checker } = require('../lib/checker');
const { Database } = require('..');
const { prepareInputs } = require('./inputs');
const { descendants } = require('./processes');

const root = path.join(__dirname, '..');
const cli = path.join(root, 'bin', 'tolvi-check');
const cores = os.availableParallelism ? os.availableParallelism() : os.cpus().length;
const ms = (started) => Number(process.hrtime.bigint() - started) / 1e6;
const MiB = 1 << 20;

function writeRoots(dir) {
  fs.writeFileSync(path.join(dir, 'tolvi.json'), JSON.stringify({ roots: ['roots/*.as'] }));
  fs.mkdirSync(path.join(dir, 'roots'));
  const body = Array.from({ length: 400 }, (_, j) => `    total += (i * ${j} + 3) % 7;`).join('\n');
  for (let r = 0; r < 16; r++) {
    const parts = [];
    for (let i = 0, size = 0; size < 400 * 1024; i++) {
      const f = `int r${r}f${i}(int i)\n{\n    int total = 0;\n${body}\n    return total;\n}\n`;
      parts.push(f);
      size += f.length;
    }
    fs.writeFileSync(path.join(dir, 'roots', `root${String(r).padStart(2, '0')}.as`), parts.join(''));
  }
}

async function projectRoots() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-roots-'));
  writeRoots(dir);
  const size = fs.readdirSync(path.join(dir, 'roots'))
    .reduce((sum, file) => sum + fs.statSync(path.join(dir, 'roots', file)).size, 0);
  const time = (jobs) => {
    const started = process.hrtime.bigint();
    execFileSync(process.execPath, [cli, '--jobs', String(jobs)], { cwd: dir });
    return ms(started);
  };
  const runs = { 1: [], 8: [] };
  for (let round = 0; round < 3; round++) {
    for (const jobs of [1, 8]) runs[jobs].push(time(jobs));
  }
  const [one, eight] = [Math.min(...runs[1]), Math.min(...runs[8])];
  console.log(`pool, (d) 16 roots of ${(size / 16 / 1024).toFixed(0)} KiB on ${cores} cores: --jobs 1 ` +
    `${one.toFixed(0)} ms, --jobs 8 ${eight.toFixed(0)} ms, ratio ${(eight / one).toFixed(3)} (target <= 0.35)`);

  // Memory: the checker's processes sampled while the check runs.
  const checker = new Checker({ jobs: 8 });
  const roots = fs.readdirSync(path.join(dir, 'roots')).map((file) => path.join(dir, 'roots', file));
  await Promise.all(roots.map((file) => checker.check([{ name: file, code: fs.readFileSync(file) }])));
  const sampled = descendants(process.pid).map((child) => child.peak);
  checker.close();
  const total = sampled.reduce((a, b) => a + b, 0);
  console.log(`pool, (d) memory with 8 processes: peak RSS each ${sampled.map((b) => (b / MiB).toFixed(0)).join(', ')} MiB ` +
    `(${(total / MiB).toFixed(0)} MiB in all; this process ${(process.memoryUsage.rss() / MiB).toFixed(0)} MiB)`);
  fs.rmSync(dir, { recursive: true });
}

// What the child does for each check.
function inProcess(db, sections) {
  db.reset();
  db.build();
  for (const { name, code } of sections) db.loadScript(name, code);
  const loading = db.messages();
  db.build();
  return loading.concat(db.messages());
}

async function alternate(label, sideA, sideB, rounds, target) {
  const best = { a: Infinity, b: Infinity };
  for (let round = 0; round < rounds; round++) {
    for (const [side, run] of [['a', sideA], ['b', sideB]]) {
      const started = process.hrtime.bigint();
      await run();
      best[side] = Math.min(best[side], ms(started));
    }
  }
  console.log(`pool, ${label}: ${best.a.toFixed(0)} ms against ${best.b.toFixed(0)} ms, ` +
    `ratio ${(best.a / best.b).toFixed(3)} (target <= ${target})`);
}

async function overhead() {
  const inputs = prepareInputs();
  const main = path.join(inputs, 'project', 'main.as');
  const sections = () => [{ name: main, code: fs.readFileSync(main) }];
  const checker = new Checker();
  await checker.check(sections()); // the child is up
  const db = new Database();
  await alternate('(e) 200 checks of a 20-file project, through a Checker / in this process',
    async () => { for (let i = 0; i < 200; i++) await checker.check(sections()); },
    () => { for (let i = 0; i < 200; i++) inProcess(db, sections()); }, 7, 1.1);
  checker.close();
  fs.rmSync(inputs, { recursive: true });
}

async function standardInterface() {
  const standard = path.join(root, 'interfaces', 'standard.cfg');
  const file = fs.existsSync(standard) ? standard
    : path.join(root, 'deps', 'angelscript', 'sdk', 'samples', 'asbuild', 'bin', 'config.txt');
  const config = fs.readFileSync(file, 'utf8');
  const code = 'class Point { int x; int y; int sum() const { return x + y; } }\n' +
    'int f(int n) { Point p; int total = 0; for (int i = 0; i < n; i++) total += p.sum() + i; return total; }\n';
  const sections = [{ name: 'a.as', code }];
  const configured = new Checker({ config });
  const bare = new Checker();
  await configured.check(sections);
  await bare.check(sections);
  await alternate(`(f) 500 checks with ${path.basename(file)} / on a bare engine, through a Checker`,
    async () => { for (let i = 0; i < 500; i++) await configured.check(sections); },
    async () => { for (let i = 0; i < 500; i++) await bare.check(sections); }, 15, 1.2);
  configured.close();
  bare.close();
  const withConfig = new Database({ config });
  const without = new Database();
  await alternate(`(f) 500 checks with ${path.basename(file)} / on a bare engine, in this process`,
    () => { for (let i = 0; i < 500; i++) inProcess(withConfig, sections); },
    () => { for (let i = 0; i < 500; i++) inProcess(without, sections); }, 15, 1.2);
  const started = process.hrtime.bigint();
  for (let i = 0; i < 20; i++) new Database({ config });
  console.log(`pool, (f) configuring an engine from ${path.basename(file)}: ${(ms(started) / 20).toFixed(2)} ms`);
}

// `node bench/pool.js [d|e|f]...` runs some parts alone.
(async () => {
  const parts = { d: projectRoots, e: overhead, f: standardInterface };
  for (const part of process.argv.length > 2 ? process.argv.slice(2) : Object.keys(parts)) await parts[part]();
})();
