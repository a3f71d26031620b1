'use strict';
// The fuzzer (`make fuzz`): mutated cases run through the module in a child
// process, and where that says something, through bench/driver.cpp on an
// ample stack. Crashes, hangs and differences are minimised and saved.
//   node fuzz/fuzz.js [--minutes N] [--seed N] [--out DIR] [--record] [--replay FILE...]
//   node fuzz/fuzz.js --grid [--forms] [--out DIR] [--module DIR] [--record]
//   node fuzz/fuzz.js --interfaces [--minutes N] [--seed N] [--out DIR] [--module DIR] [--engine V]
// --replay judges saved cases, or inputs that fuzz/coverage.sh saved.
// --grid runs the whole expression grid of fuzz/grid.js and the forms grid
// of fuzz/forms.js (with --forms, that alone) and saves every line that
// crashes or hangs the module; --module names another build of the package
// to run it against (the one here by default). --record makes every build
// of the module record symbols (the driver's builds do not: recording
// changes no diagnostic), so that what the recording leaves in an engine
// meets every build after it. --interfaces reads mutated standard
// interfaces (fuzz/interfaces.js) and checks scripts against those the
// engine accepts, saving what crashes or hangs the module.
const { execFile, spawn } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { driverFile, fromCoverageInput, includeDir, recording, toSaved, fromSaved } = require('./calls');
const { random, loadSeeds, makeCase } = require('./mutate');
const { gridLines, lineCalls } = require('./grid');
const { formLines } = require('./forms');
const { interfaceCase } = require('./interfaces');
const { buildDriver } = require('../bench/driver');

const root = path.join(__dirname, '..');
let modulePath = root;
const MODULE_TIMEOUT = 8000;
const INTERFACE_TIMEOUT = 30000;
const DRIVER_TIMEOUT = 20000;
// A case is a hang when the module takes this many times the driver's time.
const HANG_RATIO = 10;

// The module in one long-lived child, replaced when it dies or hangs.
class ModuleChild {
  constructor() {
    this.proc = null;
  }

  start() {
    const child = spawn(process.execPath, ['--expose-gc', path.join(__dirname, 'runner.js'), modulePath],
      { cwd: includeDir, stdio: ['pipe', 'pipe', 'pipe'] });
    const proc = { child, stdout: '', stderr: '', exit: null, cases: 0, wake: () => {} };
    // Decoded as a stream: a character may be split between two chunks.
    child.stdout.setEncoding('utf8');
    child.stderr.setEncoding('utf8');
    child.stdout.on('data', (d) => { proc.stdout += d; proc.wake(); });
    child.stderr.on('data', (d) => { proc.stderr = (proc.stderr + d).slice(-4000); });
    child.on('exit', (code, signal) => { proc.exit = { code, signal }; proc.wake(); });
    child.stdin.on('error', () => {});
    this.proc = proc;
  }

  stop() {
    if (this.proc && !this.proc.exit) this.proc.child.kill('SIGKILL');
    this.proc = null;
  }

  // { ms, result } | { ms, error } | { crash: { code, signal, stderr } } | { hang: true }
  // The timeout ends when the child says the case is done; passing its
  // messages through JSON and a pipe may take a while longer.
  run(calls, timeout = MODULE_TIMEOUT, config = undefined, engine = undefined) {
    // A fresh process now and then, so that no state builds up over a campaign.
    if (!this.proc || this.proc.exit || this.proc.cases >= 300) {
      this.stop();
      this.start();
    }
    const proc = this.proc;
    proc.cases++;
    proc.child.stdin.write(JSON.stringify({ calls, config, engine }) + '\n');
    return new Promise((resolve) => {
      let timer = setTimeout(() => { this.stop(); resolve({ hang: true }); }, timeout);
      let done = false;
      proc.wake = () => {
        let newline;
        while ((newline = proc.stdout.indexOf('\n')) >= 0) {
          const reply = JSON.parse(proc.stdout.slice(0, newline));
          proc.stdout = proc.stdout.slice(newline + 1);
          clearTimeout(timer);
          if (done) return resolve(reply);
          done = true;
          timer = setTimeout(() => { this.stop(); resolve({ hang: true }); }, 10 * timeout);
        }
        if (proc.exit) {
          clearTimeout(timer);
          resolve({ crash: { ...proc.exit, stderr: proc.stderr.slice(-1000) } });
        }
      };
    });
  }
}

let driver;
const driverCase = path.join(root, 'build-fuzz', 'case.calls');

function runDriver(calls, timeout = DRIVER_TIMEOUT) {
  fs.writeFileSync(driverCase, driverFile(calls));
  return new Promise((resolve) => {
    execFile(driver, ['calls', driverCase], { cwd: includeDir, timeout, killSignal: 'SIGKILL', maxBuffer: 1 << 30 },
      (error, stdout) => {
        if (error && error.killed) resolve({ hang: true });
        else if (error) resolve({ crash: { code: error.code, signal: error.signal } });
        else resolve(JSON.parse(stdout));
      });
  });
}

// What the module does on purpose and the driver does not: sections refused
// for their nesting, initialisers stopped by the budget, and an include
// that names a directory or a device failing (the builder reads a directory
// as empty, and a device as what it gives).
const ON_PURPOSE = /^Nesting too deep to check safely|the limit for script code run while checking$/;
const notRegular = (file) => fs.statSync(file, { throwIfNoEntry: false })?.isFile() === false;
const onPurpose = (result) => result.some((read) => read.some((m) => ON_PURPOSE.test(m[4]) ||
  (m[4].startsWith('Failed to load script file') && notRegular(m[0]))));

const moduleChild = new ModuleChild();
let compared = 0;

// What one case shows: null when module and driver agree, else a finding.
async function judge(calls) {
  let got = await moduleChild.run(calls);
  // Confirmed in a fresh process, which both a crash and a hang leave.
  if (got.crash || got.hang) {
    got = await moduleChild.run(calls);
    if (!got.crash && !got.hang) return { kind: 'unconfirmed' };
  }
  if (got.crash) {
    return { kind: 'crash', detail: `${got.crash.signal || `exit ${got.crash.code}`}: ${got.crash.stderr.trim().split('\n').pop() || ''}` };
  }
  if (got.error) return null;  // a call refused its arguments, as documented
  if (got.hang) {
    const want = await runDriver(calls, MODULE_TIMEOUT);
    // As slow or as fatal for the engine itself: kept for a look, not minimised.
    if (want.hang || want.crash) return { kind: 'slow', detail: `module over ${MODULE_TIMEOUT} ms, driver ${want.hang ? 'too' : 'crashed'}` };
    return { kind: 'hang', detail: `module over ${MODULE_TIMEOUT} ms, driver ${want.ms.toFixed(0)} ms` };
  }
  if (onPurpose(got.result)) return null;
  const want = await runDriver(calls);
  if (want.hang || want.crash) return null;
  if (got.ms > HANG_RATIO * want.ms + 2000) {
    return { kind: 'hang', detail: `module ${got.ms.toFixed(0)} ms, driver ${want.ms.toFixed(0)} ms` };
  }
  compared++;
  if (JSON.stringify(got.result) !== JSON.stringify(want.result)) {
    return { kind: 'difference', detail: 'module and driver read different messages', module: got.result, driver: want.result };
  }
  return null;
}

// Smaller cases of the same kind: calls first, then each script by lines,
// then by tokens-sized chunks, halving the pieces while anything goes.
async function minimise(calls, kind, deadline) {
  const still = async (candidate) => (await judge(candidate))?.kind === kind;
  const late = () => Date.now() > deadline;
  let best = calls;
  for (let i = best.length - 1; i >= 0; i--) {
    const candidate = best.filter((_, j) => j !== i);
    if (late()) return best;
    if (candidate.length && await still(candidate)) best = candidate;
  }
  for (const split of [/(?<=\n)/, /(?<=[;{}])/, /(?=\W)|(?<=\W)/]) {
    for (let c = 0; c < best.length; c++) {
      if (best[c][0] !== 'load') continue;
      let pieces = best[c][2].split(split);
      for (let size = Math.max(1, pieces.length >> 1); size >= 1; size = size === 1 ? 0 : size >> 1) {
        for (let at = 0; at < pieces.length;) {
          if (late()) return best;
          const fewer = [...pieces.slice(0, at), ...pieces.slice(at + size)];
          const candidate = best.map((call, j) => (j === c ? ['load', call[1], fewer.join('')] : call));
          if (await still(candidate)) {
            pieces = fewer;
            best = candidate;
          } else {
            at += size;
          }
        }
      }
    }
  }
  return best;
}

function save(outDir, finding, calls, seed, config) {
  const text = JSON.stringify(config ? { config, calls } : calls);
  const id = crypto.createHash('sha1').update(text).digest('hex').slice(0, 10);
  const file = path.join(outDir, `${finding.kind}-${id}.json`);
  fs.writeFileSync(file, toSaved({ kind: finding.kind, detail: finding.detail, seed, config, calls,
    module: finding.module, driver: finding.driver }) + '\n');
  return file;
}

// The grid's lines go in batches, one Database reset between lines; the
// lines of a batch that crashed or hung are run again one by one, and what
// fails alone once more in a fresh process. A batch in which no line fails
// alone is saved whole: a line there harmed what came after it.
const GRID_BATCH = 200;

async function runGrid(outDir, formsOnly) {
  const lines = [...(formsOnly ? [] : gridLines()), ...formLines()];
  const started = Date.now();
  const stats = { lines: lines.length, crash: 0, hang: 0, batches: 0, saved: [] };
  const batchCalls = (batch) => batch.flatMap(({ code }) => [['reset'], ...maybeRecording(lineCalls(code))]);
  const runLines = (batch) => moduleChild.run(batchCalls(batch), MODULE_TIMEOUT, batch[0].config);
  const failed = (got) => got.crash || got.hang;
  const record = (kind, got, calls, config, what) => {
    const detail = got.crash ? got.crash.signal || `exit ${got.crash.code}` : `over ${MODULE_TIMEOUT} ms`;
    const file = save(outDir, { kind: `grid-${kind}`, detail }, calls, undefined, config);
    stats.saved.push(path.basename(file));
    console.log(`${kind} (${detail}${config ? `, ${config} interface` : ''}): ${what}`);
  };
  let lastReport = started;
  for (let at = 0; at < lines.length;) {
    let end = Math.min(at + GRID_BATCH, lines.length);
    while (lines[end - 1].config !== lines[at].config) end--;
    const batch = lines.slice(at, end);
    at = end;
    const got = await runLines(batch);
    if (!failed(got)) continue;
    let alone = 0;
    for (const line of batch) {
      if (!failed(await runLines([line]))) continue;
      moduleChild.stop();
      const again = await runLines([line]);
      if (!failed(again)) continue;
      alone++;
      stats[again.crash ? 'crash' : 'hang']++;
      record(again.crash ? 'crash' : 'hang', again, maybeRecording(lineCalls(line.code)), line.config, JSON.stringify(line.code.split('\n').pop()));
    }
    if (!alone) {
      stats.batches++;
      record('batch', got, batchCalls(batch), batch[0].config, `the ${batch.length} lines from ${JSON.stringify(batch[0].code.split('\n').pop())}`);
    }
    if (Date.now() - lastReport > 60000) {
      lastReport = Date.now();
      console.log(`${new Date().toISOString()} ${at} of ${lines.length} lines: ${stats.crash} crashes, ${stats.hang} hangs, ${stats.batches} batches`);
    }
  }
  moduleChild.stop();
  const summary = { ...stats, saved: stats.saved.length, minutes: (Date.now() - started) / 60000 };
  fs.writeFileSync(path.join(outDir, 'grid.json'), JSON.stringify(summary, null, 1) + '\n');
  console.log(`grid done: ${JSON.stringify(summary)}`);
}

// Mutated interfaces, each read by a fresh Database and, where the engine
// accepts it, checking real scripts; a case that crashes or hangs the module
// is confirmed in a fresh process and saved as it is.
async function runInterfaces(outDir, minutes, firstSeed, engine) {
  const started = Date.now();
  const stats = { cases: 0, accepted: 0, crash: 0, hang: 0, saved: [] };
  let lastReport = started;
  let seed = firstSeed;
  for (; Date.now() < started + minutes * 60000; seed++) {
    const { config, calls } = interfaceCase(random(seed), engine);
    // Reading an interface is bounded by 10 seconds of its own.
    let got = await moduleChild.run(calls, INTERFACE_TIMEOUT, config, engine);
    if (got.crash || got.hang) got = await moduleChild.run(calls, INTERFACE_TIMEOUT, config, engine);
    stats.cases++;
    if (got.result) stats.accepted++;
    if (got.crash || got.hang) {
      const kind = got.crash ? 'crash' : 'hang';
      stats[kind]++;
      const detail = got.crash ? `${got.crash.signal || `exit ${got.crash.code}`}: ${got.crash.stderr.trim().split('\n').pop() || ''}`
        : `over ${INTERFACE_TIMEOUT} ms`;
      const file = save(outDir, { kind: `interface-${kind}`, detail: `${detail}${engine ? ` (engine ${engine})` : ''}` }, calls, seed, config);
      stats.saved.push(path.basename(file));
      console.log(`${new Date().toISOString()} seed ${seed}: ${kind} (${detail}) -> ${file}`);
    }
    if (Date.now() - lastReport > 60000) {
      lastReport = Date.now();
      console.log(`${new Date().toISOString()} ${JSON.stringify({ ...stats, saved: stats.saved.length })}`);
    }
  }
  moduleChild.stop();
  const summary = { ...stats, saved: stats.saved.length, seeds: [firstSeed, seed - 1], minutes: (Date.now() - started) / 60000 };
  fs.writeFileSync(path.join(outDir, `interfaces-${firstSeed}.json`), JSON.stringify(summary, null, 1) + '\n');
  console.log(`interfaces done: ${JSON.stringify(summary)}`);
}

const args = process.argv.slice(2);
const maybeRecording = (calls) => (args.includes('--record') ? recording(calls) : calls);

async function main() {
  const option = (name, fallback) => {
    const i = args.indexOf(name);
    return i >= 0 ? args[i + 1] : fallback;
  };
  const minutes = Number(option('--minutes', 10));
  const firstSeed = Number(option('--seed', Date.now() % 1000000));
  const outDir = path.resolve(option('--out', path.join(root, 'build-fuzz', 'findings')));
  fs.mkdirSync(outDir, { recursive: true });
  if (args.includes('--interfaces')) {
    modulePath = path.resolve(option('--module', root));
    await runInterfaces(outDir, minutes, firstSeed, option('--engine', undefined));
    return;
  }
  if (args.includes('--grid')) {
    modulePath = path.resolve(option('--module', root));
    await runGrid(outDir, args.includes('--forms'));
    return;
  }
  fs.mkdirSync(path.dirname(driverCase), { recursive: true });
  driver = buildDriver();

  const replay = args.indexOf('--replay');
  if (replay >= 0) {
    for (const file of args.slice(replay + 1)) {
      // A saved case, or an input saved by fuzz/coverage.sh.
      const data = fs.readFileSync(file);
      const calls = file.endsWith('.json') ? fromSaved(data.toString('utf8')).calls : fromCoverageInput(data);
      console.log(file, JSON.stringify(await judge(calls)));
    }
    moduleChild.stop();
    return;
  }

  const seeds = loadSeeds();
  const stats = { cases: 0, crash: 0, hang: 0, difference: 0, slow: 0, unconfirmed: 0, saved: [] };
  const started = Date.now();
  const end = started + minutes * 60000;
  const seen = new Set();
  let lastReport = started;
  for (let seed = firstSeed; Date.now() < end; seed++) {
    const calls = maybeRecording(makeCase(random(seed), seeds));
    const finding = await judge(calls);
    stats.cases++;
    if (finding?.kind === 'unconfirmed') {
      stats.unconfirmed++;
    } else if (finding?.kind === 'slow') {
      if (stats.slow++ < 20) save(outDir, finding, calls, seed);
    } else if (finding) {
      stats[finding.kind]++;
      console.log(`${new Date().toISOString()} seed ${seed}: ${finding.kind} (${finding.detail}), minimising`);
      const small = await minimise(calls, finding.kind, Date.now() + 120000);
      const again = await judge(small);
      const final = again?.kind === finding.kind ? again : { ...finding, detail: `${finding.detail} (before minimising)` };
      const key = `${final.kind} ${final.detail}`.replace(/\d+ ms/g, '');
      if (!seen.has(key + JSON.stringify(small).length)) {
        seen.add(key + JSON.stringify(small).length);
        const file = save(outDir, final, small, seed);
        stats.saved.push(path.basename(file));
        console.log(`${new Date().toISOString()} seed ${seed}: ${final.kind} (${final.detail}) -> ${file}`);
      }
    }
    if (Date.now() - lastReport > 60000) {
      lastReport = Date.now();
      console.log(`${new Date().toISOString()} ${stats.cases} cases in ${((Date.now() - started) / 60000).toFixed(1)} min, ` +
        `seeds ${firstSeed}..${seed}, ${compared} compared with the driver: ${JSON.stringify({ ...stats, saved: stats.saved.length })}`);
    }
  }
  moduleChild.stop();
  const summary = { ...stats, compared, seeds: [firstSeed, firstSeed + stats.cases - 1], minutes: (Date.now() - started) / 60000 };
  fs.writeFileSync(path.join(outDir, `campaign-${firstSeed}.json`), JSON.stringify(summary, null, 1) + '\n');
  console.log(`done: ${JSON.stringify(summary)}`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
