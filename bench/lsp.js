'use strict';
// tolvi-lsp, driven over pipes as an editor drives it: the time from an edit
// to its diagnostics against the debounce plus the engine's own compile time
// of the roots the edit affects; CPU while idle; memory with 100 open
// documents; the start-up scan of a 2,000-file workspace; 1,000 open
// documents that include each other, with and without a project file; the
// server's own work per edit of a 501-file root, before any request and
// once a request made its checks record the symbols, and as a root with
// include options of its own; a workspace of 5,000 files in 101 roots: the
// first workspace-symbols answer, the time until every root is in it, and
// the memory then.
//
// node bench/lsp.js [PART...] [--server PATH]: the parts named (all by
// default), against the server script PATH (this tree's by default, another
// tree's bin/tolvi-lsp for figures before a change).
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Database } = require('..');
const { Client, uri } = require('../test/lsp-client');
const { descendants } = require('./processes');
const { scanWorkspace } = require('../lib/lsp/workspace');
const { IncludeGraph } = require('../lib/include-graph');
const { DEBOUNCE } = require('../lib/lsp/server');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const CLOCK = 100; // clock ticks per second in /proc (USER_HZ)
const serverAt = process.argv.indexOf('--server');
const server = serverAt > 0 ? path.resolve(process.argv[serverAt + 1]) : undefined;
const newClient = (options = {}) => new Client({ ...options, server });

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

  const client = newClient();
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
  const client = newClient();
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
    const client = newClient();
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

// 250 to 1,000 documents, each including the one before, opened one after
// the other: the time until every one has its diagnostics, loose and with a
// project file whose root is the last of them.
async function looseDocuments() {
  for (const count of [250, 500, 1000]) await looseChain(count);
}

async function looseChain(count) {
  const files = {};
  for (let i = 0; i < count; i++) {
    files[`doc${i}.as`] = `${i ? `#include "doc${i - 1}.as"\n` : ''}int d${i}(int a) { return a + ${i}; }\n`;
  }
  const time = async (project) => {
    const dir = folder(project ? { ...files, 'tolvi.json': JSON.stringify({ roots: [`doc${count - 1}.as`] }) } : files);
    const client = newClient();
    const started = process.hrtime.bigint();
    await client.initialize({ folder: dir });
    for (let i = 0; i < count; i++) await client.open(`${dir}/doc${i}.as`, files[`doc${i}.as`]);
    for (let i = 0; i < count; i++) await client.waitFor(`${dir}/doc${i}.as`, () => true);
    const ms = Number(process.hrtime.bigint() - started) / 1e6;
    await client.shutdown();
    return ms;
  };
  const withProject = Math.min(await time(true), await time(true));
  const loose = Math.min(await time(false), await time(false));
  console.log(`lsp loose documents: ${count} open documents, each including the one before, all published in ` +
    `${loose.toFixed(0)} ms without a project file, ${withProject.toFixed(0)} ms with one (fastest of 2); ` +
    `loose / project = ${(loose / withProject).toFixed(2)}, target <= 1.5`);
}

// A root that includes 500 files, open, edited 20 times (adding an error,
// then taking it out): the server's own CPU per edit, and the latency less
// the debounce against the engine alone on the root.
// With `asked`, a hover first: the root's checks then record its symbols.
// With `own`, the root is a project's root with include options of its own,
// which the server follows through its files apart from the graph's.
async function perEdit({ asked = false, own = false } = {}) {
  const files = {};
  for (let i = 0; i < 500; i++) files[`lib/lib${i}.as`] = library(`l${i}`, 3);
  files['root.as'] = `${Object.keys(files).map((name) => `#include "${name}"\n`).join('')}void main() {}\n`;
  if (own) files['tolvi.json'] = JSON.stringify({ roots: [{ files: ['root.as'], includePaths: ['lib'] }] });
  const dir = folder(files);
  const root = `${dir}/root.as`;
  // The engine's time is taken between the edits, so that both see the
  // same load on a shared machine.
  const engineTimes = [engineTime([root], 1)];
  const client = newClient();
  await client.initialize({ folder: dir });
  await client.open(root, files['root.as']);
  await client.waitFor(root, (d) => d.length === 0);
  const lines = files['root.as'].split('\n').length - 1;
  if (asked) {
    await client.connection.sendRequest('textDocument/hover',
      { textDocument: { uri: uri(root) }, position: { line: lines - 1, character: 6 } });
  }
  await sleep(500);
  const times = [];
  const ticks = cpuTicks(client.process.pid);
  for (let i = 0; i < 10; i++) {
    for (const [text, done] of [[`nope${i};\n`, (d) => d.some((x) => x.message.includes(`nope${i}`))],
      ['', (d) => d.length === 0]]) {
      const started = process.hrtime.bigint();
      const range = text
        ? { start: { line: lines - 1, character: 13 }, end: { line: lines - 1, character: 13 } }
        : { start: { line: lines - 1, character: 13 }, end: { line: lines, character: 0 } };
      await client.change(root, [{ range, text }]);
      await client.waitFor(root, done);
      times.push(Number(process.hrtime.bigint() - started) / 1e6);
    }
    engineTimes.push(engineTime([root], 1));
  }
  const cpu = ((cpuTicks(client.process.pid) - ticks) / CLOCK) * 1000 / times.length;
  await client.shutdown();
  const measured = median(times);
  const engine = median(engineTimes);
  const label = `${asked ? ', a request asked before' : ''}${own ? ' with include options of its own' : ''}`;
  console.log(`lsp per edit: a 501-file root${label}, ${times.length} edits: server CPU ${cpu.toFixed(1)} ms an edit ` +
    `(clock tick ${1000 / CLOCK} ms); median latency ${measured.toFixed(0)} ms, engine alone on the root (median) ` +
    `${engine.toFixed(0)} ms; (latency - debounce ${DEBOUNCE}) / engine = ${((measured - DEBOUNCE) / engine).toFixed(2)}, ` +
    'target <= 1.2');
}

// A chain of 5,000 files, every 17th of them open (295): 50 keystrokes in
// the first open one, then the time until a request is answered.
async function keystrokes() {
  const count = 5000;
  const files = {};
  for (let i = 0; i < count; i++) {
    files[`chain/f${i}.as`] = `${i ? `#include "f${i - 1}.as"\n` : ''}int f${i}() { return ${i}; }\n`;
  }
  const dir = folder(files);
  const client = newClient();
  await client.initialize({ folder: dir });
  const open = Object.keys(files).filter((_, i) => i % 17 === 0);
  for (const name of open) await client.open(`${dir}/${name}`, files[name]);
  await client.waitFor(`${dir}/${open[0]}`, () => true);
  const started = process.hrtime.bigint();
  for (let i = 0; i < 50; i++) {
    await client.change(`${dir}/${open[0]}`, [{ range: { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } },
      text: ' ' }]);
  }
  await client.connection.sendRequest('tolvi/unknown', {}).catch(() => {});
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  await client.shutdown();
  console.log(`lsp keystrokes: ${open.length} files of a ${count}-file chain open, 50 keystrokes, then a request: ` +
    `answered after ${ms.toFixed(0)} ms`);
}

// 101 roots (roots/rN.as), each including 49 files of its own, about 5,000
// files of ordinary declarations: the first workspace/symbol answer, asked
// at once after start-up; asked again every 500 ms until no root is left
// out (the server says so in its log); the memory of the server and its
// checker processes then.
async function workspaceSymbols() {
  const { unit } = require('./inputs');
  const files = { 'tolvi.json': JSON.stringify({ roots: ['roots/*.as'] }) };
  for (let r = 0; r < 101; r++) {
    const includes = [];
    for (let f = 0; f < 49; f++) {
      files[`lib/r${r}/f${f}.as`] = unit(r * 100 + f);
      includes.push(`#include "../lib/r${r}/f${f}.as"`);
    }
    files[`roots/r${r}.as`] = `${includes.join('\n')}\nvoid main${r}() {}\n`;
  }
  const dir = folder(files);
  const client = newClient();
  const started = process.hrtime.bigint();
  await client.initialize({ folder: dir });
  const since = () => Number(process.hrtime.bigint() - started) / 1e6;
  const ask = async () => {
    const logged = client.log.length;
    const asked = process.hrtime.bigint();
    const found = await client.connection.sendRequest('workspace/symbol', { query: 'shape' });
    const partial = client.log.slice(logged).some((line) => /answered from the/.test(line));
    return { found, partial, ms: Number(process.hrtime.bigint() - asked) / 1e6 };
  };
  const first = await ask();
  let last = first;
  while (last.partial && since() < 120000) {
    await sleep(500);
    last = await ask();
  }
  const memory = [client.process.pid, ...descendants(client.process.pid).map((p) => p.pid)].map((pid) => {
    const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
    return Number(/^VmRSS:\s+(\d+)/m.exec(status)[1]) / 1024;
  });
  console.log(`lsp workspace symbols, 101 roots of 50 files: the first answer ${first.ms.toFixed(0)} ms after asking ` +
    `(${first.found.length} symbols${first.partial ? ', from the roots recorded by then' : ', every root'}); ` +
    `every root in the answer ${(since() / 1000).toFixed(1)} s after start (${last.found.length} symbols); ` +
    `memory then: server ${memory[0].toFixed(0)} MiB, ${memory.length - 1} checker processes ` +
    `${memory.slice(1).reduce((a, b) => a + b, 0).toFixed(0)} MiB, together ` +
    `${memory.reduce((a, b) => a + b, 0).toFixed(0)} MiB`);
  await client.shutdown();
}

const parts = {
  latency: async () => {
    await latency();
    await latency(1);
  },
  idle: idleAndMemory,
  startup,
  loose: looseDocuments,
  edit: () => perEdit(),
  'edit-asked': () => perEdit({ asked: true }),
  own: () => perEdit({ own: true }),
  keystrokes,
  workspace: workspaceSymbols,
};
const named = process.argv.slice(2).filter((arg, i, all) => arg !== '--server' && all[i - 1] !== '--server');

(async () => {
  for (const part of named.length ? named : Object.keys(parts)) await parts[part]();
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
