'use strict';
// A mod's script tree (bench/inputs.js modTree: 520 small map scripts that
// share a library and a searched include folder, checked against the
// standard interface), measured side by side in one run:
//   (n) tolvi-check with its default settings, whole process, against the
//       engine alone without the speed patches checking the same roots one
//       after the other in one process (bench/driver.cpp `roots`);
//   (o) tolvi-check --jobs 1 to 16 against the default;
//   (p) the peak memory of a default run: every process of it together,
//       sampled every 10 ms, and the sum of each process's own peak.
//   node bench/tree.js [--roots N] [--rounds N] [n] [o] [p]
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { buildBaseline } = require('./baseline');
const { buildDriver } = require('./driver');
const { modTree } = require('./inputs');
const { descendants } = require('./processes');

const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const parts = process.argv.slice(2).filter((arg) => /^[nop]$/.test(arg));
const runs = (part) => parts.length === 0 || parts.includes(part);
const rounds = option('--rounds', 3);
const root = path.join(__dirname, '..');
const cli = path.join(root, 'bin', 'tolvi-check');
const MiB = 1 << 20;
const ms = (started) => Number(process.hrtime.bigint() - started) / 1e6;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-tree-'));
const tree = modTree(work, option('--roots', 520));
const list = path.join(work, 'roots.txt');
fs.writeFileSync(list, ['S', `I ${tree.includeFolder}/**`, ...tree.roots].join('\n'));

// Each command's fastest of `rounds`, the commands taking turns. Both
// sides are whole processes; tolvi-check exits 1 (the tree has errors).
function fastest(commands) {
  const best = commands.map(() => Infinity);
  for (let round = 0; round < rounds; round++) {
    commands.forEach((command, k) => {
      const started = process.hrtime.bigint();
      const { status, error } = spawnSync(command[0], command.slice(1),
        { cwd: work, stdio: ['ignore', 'ignore', 'inherit'] });
      if (error || status > 1) throw new Error(`${command.join(' ')} failed: ${error ? error.message : `status ${status}`}`);
      best[k] = Math.min(best[k], ms(started));
    });
  }
  return best;
}
const check = (...args) => [process.execPath, cli, ...args];

if (runs('n')) {
  const driver = buildDriver(buildBaseline(), 'driver-baseline');
  const [cliTime, engineAlone] = fastest([check(), [driver, 'roots', list]]);
  console.log(`tree, (n) ${tree.roots.length} roots: tolvi-check ${cliTime.toFixed(0)} ms, the engine alone without the ` +
    `speed patches ${engineAlone.toFixed(0)} ms: ratio ${(cliTime / engineAlone).toFixed(3)} (target <= 0.5)`);
}

if (runs('o')) {
  const jobs = [1, 2, 4, 6, 8, 12, 16];
  const times = fastest([check(), ...jobs.map((n) => check('--jobs', String(n)))]);
  const [byDefault, ...byJobs] = times;
  const best = Math.min(...byJobs);
  console.log(`tree, (o) default ${byDefault.toFixed(0)} ms; ` +
    jobs.map((n, i) => `--jobs ${n} ${byJobs[i].toFixed(0)} ms`).join(', ') +
    `; default / best ${(byDefault / best).toFixed(3)} (target <= 1.1); ${os.availableParallelism()} CPUs`);
}

(async () => {
  if (!runs('p')) return;
  const child = spawn(process.execPath, [cli], { cwd: work, stdio: ['ignore', 'ignore', 'inherit'] });
  let together = 0;
  const own = new Map();
  const sample = () => {
    const all = [{ pid: child.pid, ...memoryOf(child.pid) }, ...descendants(child.pid)];
    together = Math.max(together, all.reduce((sum, p) => sum + p.rss, 0));
    for (const p of all) own.set(p.pid, Math.max(own.get(p.pid) || 0, p.peak));
  };
  const timer = setInterval(sample, 10);
  await new Promise((resolve) => child.on('exit', resolve));
  clearInterval(timer);
  const peaks = [...own.values()];
  console.log(`tree, (p) peak memory of a default run: ${(together / MiB).toFixed(0)} MiB together (target <= 300); ` +
    `the sum of each process's own peak ${(peaks.reduce((a, b) => a + b, 0) / MiB).toFixed(0)} MiB over ` +
    `${peaks.length} processes, the largest ${(Math.max(...peaks) / MiB).toFixed(0)} MiB`);
})();

function memoryOf(pid) {
  try {
    const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
    const kib = (field) => Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(status)[1]) * 1024;
    return { rss: kib('VmRSS'), peak: kib('VmHWM') };
  } catch {
    return { rss: 0, peak: 0 };
  }
}
