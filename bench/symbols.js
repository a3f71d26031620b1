'use strict';
// What recording the compiler's resolutions costs: (g) a 50-file root
// checked with build({ symbols: true }) and symbols() against build(),
// alternately in one process, against the standard interface; (h) through
// the checker, packed, as the language server asks; (j) what completion does on
// code being typed (a check that records, its index, the members listed)
// against the root's plain check; (i) the memory of the symbols of a
// 500-file root as the language server keeps them.
// Run with --expose-gc.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Database } = require('..');
const { Checker } = require('../lib/checker');
const { SymbolIndex } = require('../lib/lsp/symbol-index');

const standard = fs.readFileSync(path.join(__dirname, '..', 'interfaces', 'standard.cfg'), 'utf8');

// A root including `count` files of ordinary code: classes with methods
// and properties, functions calling each other, locals, auto, enums.
function makeRoot(count) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-symbols-'));
  const includes = [];
  for (let i = 0; i < count; i++) {
    const prev = i > 0 ? `lib${i - 1}::Thing${i - 1}` : null;
    fs.writeFileSync(path.join(dir, `lib${i}.as`), `namespace lib${i} {
  enum Mode${i} { Off, On, Auto }
  // A thing of file ${i}
  class Thing${i} {
    float x = 0, y = 0;
    array<int> values;
    Mode${i} mode = On;
    float length() const { return x * x + y * y; }
    void add(int v) { values.insertLast(v); x += v; }
    string describe() const { return "thing " + formatFloat(length()) + " " + values.length(); }
  }
  float total(const array<Thing${i}@>@ things) {
    float sum = 0;
    for (uint n = 0; n < things.length(); n++) {
      auto t = things[n];
      sum += t.length();
      t.add(int(n));
    }
    return sum;
  }
  void run() {
    array<Thing${i}@> list;
    for (int n = 0; n < 20; n++) { Thing${i} t; t.add(n); list.insertLast(t); }
    float s = total(list);
    ${prev ? `${prev} other; other.add(1); s += other.length();` : ''}
    print(list[0].describe() + s);
  }
}
`);
    includes.push(`#include "lib${i}.as"`);
  }
  const main = path.join(dir, 'main.as');
  fs.writeFileSync(main, `${includes.join('\n')}\nvoid main() { lib0::run(); }\n`);
  return main;
}

// The fastest of the rounds: on a shared machine noise only ever adds time.
const fastest = (list) => Math.min(...list);

function timeChecks(main, rounds) {
  const db = new Database({ config: standard });
  const code = fs.readFileSync(main);
  const check = (symbols) => {
    const started = process.hrtime.bigint();
    db.reset();
    db.loadScript(main, code);
    db.build(symbols ? { symbols: true } : undefined);
    db.messages();
    if (symbols) db.symbols();
    return Number(process.hrtime.bigint() - started) / 1e6;
  };
  check(false);
  check(true);
  const off = [];
  const on = [];
  for (let i = 0; i < rounds; i++) {
    off.push(check(false));
    on.push(check(true));
  }
  return { off: fastest(off), on: fastest(on) };
}

// The symbols come packed, as the language server asks for them. With
// `complete`, what completion after `.` does on top: index the recorded
// check (which unpacks it) and list the members of the object before a dot.
async function timeChecker(main, rounds, complete = false) {
  const checker = new Checker({ config: standard });
  const sections = [{ name: main, code: fs.readFileSync(main) }];
  // `t.length()` in the first file: where completion would ask.
  const lib = path.join(path.dirname(main), 'lib0.as');
  const lines = fs.readFileSync(lib, 'utf8').split('\n');
  const row = lines.findIndex((line) => line.includes('t.length()')) + 1;
  const col = Buffer.byteLength(lines[row - 1].slice(0, lines[row - 1].indexOf('t.length()') + 2)) + 1;
  const check = async (symbols) => {
    const started = process.hrtime.bigint();
    const result = await checker.check(sections, symbols ? { symbols: true, packed: true } : {});
    if (symbols && complete) {
      const index = new SymbolIndex(result.symbols);
      if (!index.members(index.accessAt(lib, row, col)).length) throw new Error('no members found');
    }
    return Number(process.hrtime.bigint() - started) / 1e6;
  };
  await check(false);
  await check(true);
  const off = [];
  const on = [];
  for (let i = 0; i < rounds; i++) {
    off.push(await check(false));
    on.push(await check(true));
  }
  checker.close();
  return { off: fastest(off), on: fastest(on) };
}

function symbolMemory(main) {
  const db = new Database({ config: standard });
  db.loadScript(main, fs.readFileSync(main));
  db.build({ symbols: true });
  const json = JSON.stringify(db.symbols()).length;
  global.gc();
  // Everything the server keeps of a check once asked: the records and their index.
  const before = process.memoryUsage().heapUsed;
  const recorded = db.symbols();
  const index = new SymbolIndex(recorded);
  // The names by file are made by the first request that needs them.
  index.nameAt(main, 1, 1);
  global.gc();
  const heap = process.memoryUsage().heapUsed - before;
  // What the server keeps until a request asks: the packed records.
  const { strings, bounds, symbols, bases, uses, accesses } = db.symbols({ packed: true });
  const packed = [bounds, symbols, bases, uses, accesses].reduce((n, a) => n + a.byteLength, 0) +
    (typeof strings === 'string' ? strings.length * 2 : 0);
  return { symbols: index.symbols.length, uses: recorded.uses.length, json, packed, index: heap };
}

(async () => {
  if (!global.gc) throw new Error('run with --expose-gc');
  const fifty = makeRoot(50);
  const direct = timeChecks(fifty, 30);
  console.log(`symbols, (g) a 50-file root, in-process: ${direct.off.toFixed(1)} ms without recording, ` +
    `${direct.on.toFixed(1)} ms with it and symbols(), ratio ${(direct.on / direct.off).toFixed(3)} (target <= 1.3)`);
  const pooled = await timeChecker(fifty, 30);
  console.log(`symbols, (h) the same through the checker: ${pooled.off.toFixed(1)} ms against ` +
    `${pooled.on.toFixed(1)} ms, ratio ${(pooled.on / pooled.off).toFixed(3)} (target <= 1.3)`);
  const completing = await timeChecker(fifty, 30, true);
  console.log(`symbols, (j) completion's work on the same root against its plain check: ${completing.off.toFixed(1)} ms ` +
    `against ${completing.on.toFixed(1)} ms, ratio ${(completing.on / completing.off).toFixed(3)} (target <= 1.5)`);
  const memory = symbolMemory(makeRoot(500));
  console.log(`symbols, (i) a 500-file root: ${memory.symbols} symbols, ${memory.uses} uses, ` +
    `${(memory.json / 2 ** 20).toFixed(1)} MiB as JSON, ${(memory.packed / 2 ** 20).toFixed(1)} MiB packed as the server ` +
    `keeps them until asked, ${(memory.index / 2 ** 20).toFixed(1)} MiB of heap as its index once asked`);
})();
