'use strict';
// How the engine's cost grows with the input, with the patches that only
// make it faster (0020 to 0029) and without (bench/baseline.js), measured
// side by side in one run:
//   (g) one project of N files, main.as including the others, through
//       bench/driver.cpp: the cost per file at each size;
//   (h) the 2,000-file project through `tolvi-check --jobs 1`, whole
//       process, against the engine alone without the patches;
//   (i) one section of N lines;
//   (j) a checker process's 63rd distinct root against the same root in a
//       fresh one;
//   (k) one root checked again and again through one checker process,
//       recording symbols as the language server asks: the 150th check
//       against the second;
//   (l) one large root checked again and again on one engine, against a
//       fresh engine's check of it;
//   (m) uses of enum values by name, in enums of N values: the cost per
//       use as N grows.
//   node bench/scale.js [--quick] [--against DIR] [g] [h] [i] [j] [k] [l] [m]
// (the parts named; all by default). --against names another built tree
// of the package (an earlier commit's) to run (j) to (m) against as well.
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { buildBaseline } = require('./baseline');
const { buildDriver } = require('./driver');
const { scaledProject, lines, unit, enumUses } = require('./inputs');

const quick = process.argv.includes('--quick');
const parts = process.argv.slice(2).filter((arg) => /^[ghijklm]$/.test(arg));
const runs = (part) => parts.length === 0 || parts.includes(part);
const root = path.join(__dirname, '..');
const baselineBuild = buildBaseline();
const drivers = { patched: buildDriver(), baseline: buildDriver(baselineBuild, 'driver-baseline') };
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-scale-'));
const ms = (started) => Number(process.hrtime.bigint() - started) / 1e6;

// The fastest of `rounds` runs of each command, run alternately.
function fastest(commands, rounds) {
  const best = commands.map(() => Infinity);
  for (let i = 0; i < rounds; i++) {
    commands.forEach((command, k) => {
      if (command === null) return;
      const started = process.hrtime.bigint();
      const { status, error } = spawnSync(command[0], command.slice(1), { stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 1 << 28 });
      // tolvi-check exits 1: the projects have errors. No shell stands
      // between, so that each side's time is its own process's.
      if (error || !(status === 0 || (status === 1 && command[0] === process.execPath))) {
        throw new Error(`${command.join(' ')} failed: ${error ? error.message : `status ${status}`}`);
      }
      best[k] = Math.min(best[k], ms(started));
    });
  }
  return best;
}
const once = (driver, file) => [driver, 'once', file];

// (g)
const perFile = {};
for (const files of !runs('g') ? [] : quick ? [100, 1000, 5000] : [100, 500, 1000, 2000, 5000]) {
  const main = scaledProject(path.join(work, `project${files}`), files);
  const [patched, baseline] = fastest([once(drivers.patched, main), once(drivers.baseline, main)], files > 2000 ? 2 : 3);
  perFile[files] = { patched: patched / files, baseline: baseline / files };
  console.log(`scale, (g) ${files} files: patched ${patched.toFixed(0)} ms (${perFile[files].patched.toFixed(3)} ms a file), ` +
    `without the patches ${baseline.toFixed(0)} ms (${perFile[files].baseline.toFixed(3)} ms a file), ratio ${(patched / baseline).toFixed(3)}`);
}
const sizes = Object.keys(perFile).map(Number);
const [small, large] = [Math.min(...sizes), Math.max(...sizes)];
for (const side of runs('g') ? ['patched', 'baseline'] : []) {
  console.log(`scale, (g) ${side}: cost per file at ${large} files / at ${small} files: ` +
    `${(perFile[large][side] / perFile[small][side]).toFixed(2)}${side === 'patched' ? ' (target <= 1.5)' : ''}`);
}

// (h)
if (runs('h')) {
  const main = path.join(work, 'project2000', 'main.as');
  if (!fs.existsSync(main)) scaledProject(path.dirname(main), 2000);
  const check = (cli) => [process.execPath, cli, '--jobs', '1', main];
  const [cli, engineAlone, cliBefore] = fastest([check(path.join(root, 'bin', 'tolvi-check')),
    once(drivers.baseline, main), check(path.join(baselineBuild, '..', 'bin', 'tolvi-check'))], 3);
  console.log(`scale, (h) 2,000 files, tolvi-check --jobs 1 ${cli.toFixed(0)} ms, the engine alone without the patches ` +
    `${engineAlone.toFixed(0)} ms: ratio ${(cli / engineAlone).toFixed(3)} (target <= 0.5); tolvi-check without them ` +
    `${cliBefore.toFixed(0)} ms`);
}

// (i)
for (const count of !runs('i') ? [] : quick ? [1000, 100000] : [1000, 10000, 100000, 1000000]) {
  const file = path.join(work, `lines${count}.as`);
  fs.writeFileSync(file, lines(count));
  // Without the patches a million lines take many minutes: not measured.
  const big = count >= 1000000;
  const [patched, baseline] = fastest([once(drivers.patched, file), big ? null : once(drivers.baseline, file)], big ? 1 : 3);
  console.log(`scale, (i) ${count} lines: patched ${patched.toFixed(0)} ms` + (big ? ', without the patches not measured'
    : `, without the patches ${baseline.toFixed(0)} ms, ratio ${(patched / baseline).toFixed(3)}`));
}

// (j) Roots of 100 files each, all names distinct, through one checker
// process; then the 63rd again in fresh processes, after a one-line check
// that boots them.
async function roots(lib) {
  const { Checker } = require(path.join(lib, 'checker'));
  const made = [];
  for (let r = 0; r < 63; r++) {
    const dir = path.join(work, 'roots', `root${r}`);
    fs.mkdirSync(dir, { recursive: true });
    const includes = [];
    for (let i = 0; i < 100; i++) {
      fs.writeFileSync(path.join(dir, `r${r}u${i}.as`), unit(r * 100 + i));
      includes.push(`#include "r${r}u${i}.as"`);
    }
    const name = path.join(dir, 'main.as');
    fs.writeFileSync(name, includes.join('\n'));
    made.push([{ name, code: fs.readFileSync(name, 'utf8') }]);
  }
  const timed = async (checker, sections) => {
    const started = process.hrtime.bigint();
    await checker.check(sections);
    return ms(started);
  };
  let reused = Infinity;
  let first = Infinity;
  let fresh = Infinity;
  for (let round = 0; round < 3; round++) {
    const checker = new Checker();
    await checker.check([{ name: 'boot.as', code: '' }]);
    first = Math.min(first, await timed(checker, made[0]));
    for (let r = 1; r < 62; r++) await checker.check(made[r]);
    reused = Math.min(reused, await timed(checker, made[62]));
    checker.close();
    const another = new Checker();
    await another.check([{ name: 'boot.as', code: '' }]);
    fresh = Math.min(fresh, await timed(another, made[62]));
    another.close();
  }
  return { first, reused, fresh };
}

// (k) A root of 224 files of the kinds of code a game's scripts hold
// (enums, classes, arrays of them), checked 150 times through one checker
// process with { symbols: true, packed: true }; each check there ends with
// a reset and an empty build. The fastest of the checks around the 2nd and
// the 150th, three checks each, to take the machine's noise out of either.
async function rechecks(lib) {
  const { Checker } = require(path.join(lib, 'checker'));
  const dir = path.join(work, 'recorded');
  fs.mkdirSync(dir, { recursive: true });
  const includes = [];
  for (let i = 0; i < 224; i++) {
    fs.writeFileSync(path.join(dir, `f${i}.as`), `namespace n${i} {\n  enum Mode${i} { Off, On, Auto }\n` +
      `  class Thing${i} {\n    Mode${i} mode = On;\n    array<int> values;\n    int get() const { return int(mode) + values.length(); }\n  }\n` +
      `  int use${i}() { Thing${i} t; array<Mode${i}> modes = { Off, Auto }; return t.get() + int(modes[1]); }\n}\n${unit(i)}`);
    includes.push(`#include "f${i}.as"`);
  }
  const name = path.join(dir, 'main.as');
  fs.writeFileSync(name, `${includes.join('\n')}\nvoid main() {}\n`);
  const sections = [{ name, code: fs.readFileSync(name, 'utf8') }];
  const checker = new Checker({ config: fs.readFileSync(path.join(root, 'interfaces', 'standard.cfg'), 'utf8') });
  const times = [];
  for (let n = 1; n <= 152; n++) {
    const started = process.hrtime.bigint();
    const { messages } = await checker.check(sections, { symbols: true, packed: true });
    times.push(ms(started));
    if (messages.some((m) => m.type === 0 && !/missing/.test(m.message))) throw new Error(`(k): ${messages[0].message}`);
  }
  checker.close();
  return { second: Math.min(...times.slice(0, 3)), last: Math.min(...times.slice(148, 151)), first: times[0] };
}

// (l) The 2,401-file project of (g)'s kind, checked 12 times on one
// Database, each turn beside the first check on a fresh one; the fastest
// of the odd and of the even re-checks apart, as every other re-check was
// the slow one.
function largeRechecks(lib) {
  const main = path.join(work, 'project2401', 'main.as');
  if (!fs.existsSync(main)) scaledProject(path.dirname(main), 2401);
  const { Database } = require(path.join(lib, 'index'));
  const code = fs.readFileSync(main);
  const check = (db) => {
    const started = process.hrtime.bigint();
    db.reset();
    db.loadScript(main, code);
    db.build();
    db.messages();
    return ms(started);
  };
  const fresh = [];
  const reused = [];
  const db = new Database();
  check(db);
  for (let round = 0; round < 12; round++) {
    fresh.push(check(new Database()));
    reused.push(check(db));
  }
  const fastestOf = (parity) => Math.min(...reused.filter((_, i) => i % 2 === parity));
  return { fresh: Math.min(...fresh), odd: fastestOf(0), even: fastestOf(1), reused };
}

// (m) One enum of N values and a function using each value by name,
// unqualified and through its enum; in process, the fastest of 3.
function enumLookups(lib) {
  const { Database } = require(path.join(lib, 'index'));
  const perUse = {};
  for (const count of quick ? [1000, 8000] : [1000, 4000, 16000]) {
    const code = enumUses(count);
    let best = Infinity;
    for (let round = 0; round < 3; round++) {
      const db = new Database();
      const started = process.hrtime.bigint();
      db.loadScript('enum.as', code);
      db.build();
      best = Math.min(best, ms(started));
      if (db.messages().some((m) => m.type === 0)) throw new Error('the enum script has errors');
    }
    perUse[count] = best / count;
  }
  return perUse;
}

(async () => {
  const sides = [['patched', path.join(root, 'lib')], ['without the patches', path.join(baselineBuild, '..', 'lib')]];
  const against = process.argv.indexOf('--against');
  if (against > 0) sides.push([`the tree at ${process.argv[against + 1]}`, path.resolve(process.argv[against + 1], 'lib')]);
  for (const [label, lib] of runs('j') ? sides : []) {
    const { first, reused, fresh } = await roots(lib);
    console.log(`scale, (j) ${label}: a checker process's 63rd distinct root ${reused.toFixed(0)} ms, the same root in a ` +
      `fresh one ${fresh.toFixed(0)} ms, ratio ${(reused / fresh).toFixed(3)}${label === 'patched' ? ' (target <= 1.1)' : ''}; ` +
      `its first root ${first.toFixed(0)} ms`);
  }
  for (const [label, lib] of runs('k') ? sides : []) {
    const { first, second, last } = await rechecks(lib);
    console.log(`scale, (k) ${label}: the 150th recording check of a 224-file root ${last.toFixed(0)} ms, its second ` +
      `${second.toFixed(0)} ms, ratio ${(last / second).toFixed(3)}${label === 'patched' ? ' (target <= 1.1)' : ''}; ` +
      `the first ${first.toFixed(0)} ms`);
  }
  for (const [label, lib] of runs('l') ? sides : []) {
    const { fresh, odd, even, reused } = largeRechecks(lib);
    console.log(`scale, (l) ${label}: a 2,401-file root re-checked on one engine, the fastest of the 2nd, 4th, ... ` +
      `${odd.toFixed(0)} ms and of the 3rd, 5th, ... ${even.toFixed(0)} ms; fresh ${fresh.toFixed(0)} ms: ratios ` +
      `${(odd / fresh).toFixed(3)} and ${(even / fresh).toFixed(3)}${label === 'patched' ? ' (target <= 1.1)' : ''} ` +
      `(all: ${reused.map((t) => t.toFixed(0)).join(' ')})`);
  }
  for (const [label, lib] of runs('m') ? sides : []) {
    const perUse = enumLookups(lib);
    const counts = Object.keys(perUse).map(Number);
    const [small, large] = [Math.min(...counts), Math.max(...counts)];
    console.log(`scale, (m) ${label}: enum values by name, ` +
      counts.map((n) => `${n} values ${(perUse[n] * 1000).toFixed(1)} µs a use`).join(', ') +
      `; per use at ${large} / at ${small}: ${(perUse[large] / perUse[small]).toFixed(2)}`);
  }
})();
