'use strict';
// tolvi-lsp, driven over pipes as an editor drives it: the time from an edit
// to its diagnostics against the debounce plus the engine's own compile time
// of the roots the edit affects; CPU while idle; memory with 100 open
// documents; the start-up scan of a 2,000-file workspace.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Database } = require('..');
const { Client } = require('../test/lsp-client');
const { descendants } = require('./processes');
const { scanWorkspace } = require('../lib/lsp/workspace');
const { IncludeGraph } = require('../lib/lsp/include-graph');
const { DEBOUNCE } = require('../lib/lsp/server');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const CLOCK = 100; // clock ticks per second in /proc (USER_HZ)

function folder(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-bench-'));
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), text);
  }
  return dir;
}

// A library file of `count` ordinary functions.
function library(name, count) {
  let text = '';
  for (let i = 0; i < count; i++) {
    text += `int ${name}_${i}(int a, int b) {\n  int s = 0;\n` +
      `  for (int k = 0; k < a; k++) { s += k * b - ${i}; if (s > 1000) s -= a; }\n` +
      '  return s;\n}\n';
  }
  return text;
}

const cpuTicks = (pid) => {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);
};

// The engine alone on `roots`: each loaded with what it includes from disk
// and built in this process, one after the other, the fastest of `rounds`.
function engineTime(roots, rounds = 5) {
  const times = [];
  for (let r = 0; r < rounds; r++) {
    const started = process.hrtime.bigint();
    for (const root of roots) {
      const db = new Database();
      db.loadScript(root, fs.readFileSync(root, 'utf8'));
      db.build();
      db.messages();
    }
    times.push(Number(process.hrtime.bigint() - started) / 1e6);
  }
  return Math.min(...times);
}

async function latency(jobs) {
  // 20 files: 3 roots, 17 libraries; shared.as in two roots, the others in one.
  const files = { 'tolvi.json': JSON.stringify({ roots: ['roots/*.as'] }) };
  const libs = Array.from({ length: 17 }, (_, i) => `lib${i}`);
  libs.forEach((name) => { files[`lib/${name}.as`] = library(name, 300); });
  const parts = [libs.slice(1, 7), libs.slice(7, 12), libs.slice(12)];
  parts.forEach((part, i) => {
    const includes = (i < 2 ? ['lib0', ...part] : part).map((name) => `#include "../lib/${name}.as"\n`).join('');
    files[`roots/root${i}.as`] = `${includes}void main${i}() {}\n`;
  });
  const dir = folder(files);
  const shared = `${dir}/lib/lib0.as`;
  const affected = [`${dir}/roots/root0.as`, `${dir}/roots/root1.as`];
  const engine = engineTime(affected);

  const client = new Client();
  await client.initialize({ folder: dir, initializationOptions: jobs ? { jobs } : undefined });
  const text = fs.readFileSync(shared, 'utf8');
  await client.open(shared, text);
  await client.waitFor(shared, (d) => d.length === 0);
  // Each round breaks the file, then mends it: two edits, each timed until
  // its diagnostics arrive.
  const times = [];
  const timed = async (change, done) => {
    const started = process.hrtime.bigint();
    await client.change(shared, [change]);
    await client.waitFor(shared, done);
    times.push(Number(process.hrtime.bigint() - started) / 1e6);
  };
  for (let i = 0; i < 6; i++) {
    await timed({ range: { start: { line: 2, character: 0 }, end: { line: 2, character: 0 } }, text: `  nope${i};\n` },
      (d) => d.some((x) => x.message.includes(`nope${i}`)));
    await timed({ range: { start: { line: 2, character: 0 }, end: { line: 3, character: 0 } }, text: '' },
      (d) => d.length === 0);
  }
  await client.shutdown();
  const measured = median(times);
  const target = DEBOUNCE + 1.3 * engine;
  console.log(`lsp latency: an edit of a file 2 of 3 roots include (20 files, ${os.availableParallelism()} cores, ` +
    `${jobs ? `${jobs} checker process` : 'default checker processes'}): ` +
    `median ${measured.toFixed(0)} ms over ${times.length} edits; engine alone on those roots ${engine.toFixed(0)} ms; ` +
    `target <= debounce ${DEBOUNCE} + 1.3 x engine = ${target.toFixed(0)} ms; ` +
    `(latency - debounce) / engine = ${((measured - DEBOUNCE) / engine).toFixed(2)}`);
}

async function idleAndMemory() {
  const files = {};
  for (let i = 0; i < 100; i++) files[`doc${i}.as`] = `${library(`d${i}`, 20)}void bad${i}() { nope; }\n`;
  const dir = folder(files);
  const client = new Client();
  await client.initialize({ folder: dir });
  // This process's own: the server, and below it its checker processes.
  const serverRss = () => descendants(process.pid).find((p) => p.pid === client.process.pid).rss / 1024;
  const before = serverRss();
  for (let i = 0; i < 100; i++) await client.open(`${dir}/doc${i}.as`, files[`doc${i}.as`]);
  for (let i = 0; i < 100; i++) await client.waitFor(`${dir}/doc${i}.as`, (d) => d.length > 0);
  await sleep(1000);
  const server = serverRss();
  const children = descendants(client.process.pid).map((p) => p.rss / 1024);
  const pids = [client.process.pid, ...descendants(client.process.pid).map((p) => p.pid)];
  console.log(`lsp memory: server RSS ${(before / 1024).toFixed(1)} MiB with nothing open, ` +
    `${(server / 1024).toFixed(1)} MiB with 100 open documents checked ` +
    `(${((server - before) / 100).toFixed(0)} KiB a document); ` +
    `${children.length} checker processes, ${(children.reduce((a, b) => a + b, 0) / 1024).toFixed(1)} MiB together`);

  const seconds = 10;
  const start = pids.map(cpuTicks);
  await sleep(seconds * 1000);
  const spent = pids.map(cpuTicks).map((ticks, i) => ticks - start[i]);
  console.log(`lsp idle: ${((spent[0] / CLOCK) * 1000 / seconds).toFixed(1)} ms of CPU a second in the server, ` +
    `${((spent.slice(1).reduce((a, b) => a + b, 0) / CLOCK) * 1000 / seconds).toFixed(1)} ms in its checker processes, ` +
    `over ${seconds} s idle with 100 documents open (clock tick ${1000 / CLOCK} ms)`);
  await client.shutdown();
}

async function startup() {
  // 2,000 files in 40 folders, each including two others.
  const files = {};
  for (let i = 0; i < 2000; i++) {
    files[`part${i % 40}/file${i}.as`] = `#include "../part${(i + 1) % 40}/file${(i + 1) % 2000}.as"\n` +
      `#include "../part${(i + 7) % 40}/file${(i + 7) % 2000}.as"\n${library(`f${i}`, 3)}`;
  }
  const dir = folder(files);
  const scans = [];
  for (let r = 0; r < 3; r++) {
    const graph = new IncludeGraph();
    const started = process.hrtime.bigint();
    await scanWorkspace([dir], { onScript: (file, text, stamp) => graph.set(file, text, stamp), onProject() {} });
    scans.push(Number(process.hrtime.bigint() - started) / 1e6);
  }
  const bytes = Object.values(files).reduce((n, text) => n + text.length, 0);

  // From `initialized` to the first diagnostics of a file opened at once, in
  // that workspace and in an empty one.
  const firstDiagnostics = async (workspace) => {
    const file = `${workspace}/opened-${Date.now()}.as`;
    const client = new Client();
    await client.initialize({ folder: workspace });
    const started = process.hrtime.bigint();
    await client.open(file, 'void f() { nope; }\n');
    await client.waitFor(file, (d) => d.length > 0);
    const ms = Number(process.hrtime.bigint() - started) / 1e6;
    await client.shutdown();
    return ms;
  };
  const empty = folder({});
  const withScan = Math.min(
    await firstDiagnostics(dir), await firstDiagnostics(dir), await firstDiagnostics(dir));
  const without = Math.min(await firstDiagnostics(empty), await firstDiagnostics(empty), await firstDiagnostics(empty));
  console.log(`lsp start-up: scanning 2,000 files (${(bytes / 1048576).toFixed(1)} MiB) into the include graph ` +
    `takes ${Math.min(...scans).toFixed(0)} ms (fastest of 3); first diagnostics of a file opened at start ` +
    `${withScan.toFixed(0)} ms in that workspace, ${without.toFixed(0)} ms in an empty one`);
}

(async () => {
  await latency();
  await latency(1);
  await idleAndMemory();
  await startup();
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
