'use strict';
// What an interface dump costs in process: constructing a Database bare
// and with the standard interface; a check on one Database reused with
// reset against a check on a fresh one; and the memory of a loop that makes
// a new Database per check without yielding, against one reused. Then the
// same interfaces as declaration files against their dumps, and how the
// time of a dump grows with its size.
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { Database } = require('..');

const standard = fs.readFileSync(path.join(__dirname, '..', 'interfaces', 'standard.cfg'), 'utf8');
const standardDeclarations = fs.readFileSync(path.join(__dirname, '..', 'interfaces', 'standard.d.as'), 'utf8');
const script = 'class Point { int x; int y; }\nint f(Point p) { return p.x + q; }\nPoint origin;\n';
const withString = 'void main() { string s = "a,b"; array<string>@ parts = s.split(","); print(parts[0]); }\n';

function check(db, code) {
  db.loadScript('check.as', code);
  db.build();
  return db.messages();
}

// Microseconds per call of each of `works`, the fastest of `runs` runs of
// `count` calls; the works take turns, so that noise hits them alike.
function timeEach(works, count, runs = 7) {
  const best = works.map(() => Infinity);
  for (let run = 0; run < runs; run++) {
    works.forEach((work, i) => {
      const started = process.hrtime.bigint();
      for (let n = 0; n < count; n++) work();
      best[i] = Math.min(best[i], Number(process.hrtime.bigint() - started) / 1e3 / count);
    });
  }
  return best;
}

function construction() {
  const [bare, configured] = timeEach([() => new Database(),
    () => new Database({ config: standard })], 200);
  console.log(`construction: bare ${bare.toFixed(1)} µs, standard interface ${configured.toFixed(0)} µs, ` +
    `ratio ${(configured / bare).toFixed(1)}x`);
}

function reuse() {
  for (const [label, options, code] of [['bare', undefined, script],
    ['standard', { config: standard }, withString]]) {
    const db = new Database(options);
    const [reused, fresh] = timeEach([() => { db.reset(); check(db, code); },
      () => check(new Database(options), code)], 200);
    console.log(`check, ${label}: reused with reset ${reused.toFixed(1)} µs, fresh Database ` +
      `${fresh.toFixed(1)} µs, fresh / reused ${(fresh / reused).toFixed(1)}x`);
  }
  const bare = new Database();
  const configured = new Database({ config: standard });
  for (const [label, code] of [['one-class script with an error', script],
    ['one function', 'void f() { int a = 1; a += 2; }']]) {
    const [onBare, onStandard] = timeEach([() => { bare.reset(); check(bare, code); },
      () => { configured.reset(); check(configured, code); }], 2000, 11);
    console.log(`check of a ${label}, reused: bare ${onBare.toFixed(1)} µs, standard ` +
      `${onStandard.toFixed(1)} µs, standard / bare ${(onStandard / onBare).toFixed(2)}x`);
  }
}

// One child per loop, so each starts from the same heap.
function loopChild(mode, count) {
  const options = mode.endsWith('standard') ? { config: standard } : undefined;
  const reused = mode.startsWith('reuse') ? new Database(options) : null;
  for (let i = 0; i < count; i++) {
    const db = reused || new Database(options);
    db.reset();
    check(db, script);
  }
  process.stdout.write(String(process.memoryUsage.rss()));
}

function loops() {
  for (const [mode, count] of [['fresh', 20000], ['reuse', 20000],
    ['fresh-standard', 2000], ['reuse-standard', 20000]]) {
    const rss = Number(execFileSync(process.execPath, [__filename, mode, String(count)],
      { encoding: 'utf8' }));
    console.log(`synchronous loop, ${mode}: RSS ${(rss / 2 ** 20).toFixed(0)} MiB after ${count} checks`);
  }
}

// A host's interface of `types` classes with methods, properties and
// constructors, and as many global functions, as a dump.
function generatedDump(types) {
  const lines = ['objtype "string" 1'];
  for (let t = 0; t < types; t++) lines.push(`objtype "T${t}" 1`);
  for (let t = 0; t < types; t++) {
    lines.push(`objbeh "T${t}" 3 "T${t}@ f(int, const string&in)"`, `objbeh "T${t}" 5 "void f()"`,
      `objbeh "T${t}" 6 "void f()"`);
    for (let m = 0; m < 10; m++) lines.push(`objmthd "T${t}" "T${(t + m) % types}@ m${m}(int, float = 1) const"`);
    for (let p = 0; p < 5; p++) lines.push(`objprop "T${t}" "int p${p}" 0 0`);
    lines.push(`func "T${t}@ make${t}(const string&in, T${t}@ = null)"`, `prop "T${t}@ the${t}"`);
  }
  return `${lines.join('\n')}\n`;
}

// Configuring from declarations against configuring from the equivalent
// dump, taking turns.
function declarations() {
  for (const [label, dump, text, count] of [
    ['standard interface', standard, standardDeclarations, 100],
    ['generated, 300 types', generatedDump(300), null, 10],
    ['generated, 3000 types', generatedDump(3000), null, 2],
  ]) {
    const printed = text || new Database({ config: dump }).printInterface();
    const entry = [{ name: 'host.d.as', text: printed }];
    const [fromDump, fromDeclarations] = timeEach([() => new Database({ config: dump }),
      () => new Database({ config: entry })], count, 5);
    console.log(`configure, ${label}: dump ${(fromDump / 1e3).toFixed(2)} ms, declarations ` +
      `${(fromDeclarations / 1e3).toFixed(2)} ms, declarations / dump ${(fromDeclarations / fromDump).toFixed(2)}x`);
  }
}

// The time per entry of dumps of 10,000 to 200,000 global functions and
// properties: the same for all when configuring is linear.
function growth() {
  const dumpOf = (n) => Array.from({ length: n }, (_, i) => (i % 2 ? `func "void f${i}(int)"` : `prop "int p${i}"`))
    .join('\n');
  const sizes = [10000, 40000, 200000];
  const dumps = sizes.map(dumpOf);
  const times = timeEach(dumps.map((dump) => () => new Database({ config: dump })), 1, 3);
  console.log(`configure a dump of n functions and properties: ${sizes.map((n, i) =>
    `n=${n} ${(times[i] / 1e3).toFixed(0)} ms (${(times[i] / n).toFixed(2)} µs each)`).join(', ')}; ` +
    `per entry, largest / smallest ${((times[2] / sizes[2]) / (times[0] / sizes[0])).toFixed(2)}x`);
}

// Dumps that register n entries of one kind into one type or one list:
// methods, overloads, properties and factories of one type, overloads of one
// global function, values of one enum, funcdefs, typedefs, template instances. Configuring is linear when
// each kind's time per entry does not grow with n.
const types = (n) => Array.from({ length: n }, (_, i) => `objtype "A${i}" 1`);
const memberKinds = {
  methods: (n) => ['objtype "T" 1', ...Array.from({ length: n }, (_, i) => `objmthd "T" "void m${i}(int)"`)],
  overloads: (n) => ['objtype "T" 1', ...types(n), ...Array.from({ length: n }, (_, i) => `objmthd "T" "void m(A${i}@)"`)],
  'global overloads': (n) => [...types(n), ...Array.from({ length: n }, (_, i) => `func "void g(A${i}@)"`)],
  accessors: (n) => ['objtype "T" 1', ...Array.from({ length: n }, (_, i) => `objmthd "T" "int get_p${i}() const property"`)],
  properties: (n) => ['objtype "T" 1', ...Array.from({ length: n }, (_, i) => `objprop "T" "int p${i}" 0 0`)],
  factories: (n) => ['objtype "T" 1', ...types(n), ...Array.from({ length: n }, (_, i) => `objbeh "T" 3 "T@ f(A${i}@)"`)],
  'enum values': (n) => ['enum E', ...Array.from({ length: n }, (_, i) => `enumval E v${i} ${i}`)],
  funcdefs: (n) => Array.from({ length: n }, (_, i) => `funcdef "void F${i}(int)"`),
  typedefs: (n) => Array.from({ length: n }, (_, i) => `typedef t${i} "int"`),
  'template instances': (n) => [standard.trimEnd(), ...types(n), ...Array.from({ length: n }, (_, i) => `prop "array<A${i}@>@ g${i}"`)],
};

// Properties stop at 30,000, as the engine takes at most 32,767 of them in
// a type.
function members() {
  const sizesOf = (kind) => (process.env.SIZES ||
    (kind === 'properties' ? '1000,10000,30000' : '1000,10000,100000')).split(',').map(Number);
  const only = process.env.KINDS && process.env.KINDS.split(',');
  for (const [kind, dumpOf] of Object.entries(memberKinds)) {
    if (only && !only.includes(kind)) continue;
    const sizes = sizesOf(kind);
    const dumps = sizes.map((n) => `${dumpOf(n).join('\n')}\n`);
    const times = timeEach(dumps.map((dump) => () => new Database({ config: dump })), 1, 3);
    console.log(`configure ${kind}: ${sizes.map((n, i) => `n=${n} ${(times[i] / 1e3).toFixed(0)} ms ` +
      `(${(times[i] / n).toFixed(2)} µs each)`).join(', ')}; per entry, largest / smallest ` +
      `${((times.at(-1) / sizes.at(-1)) / (times[0] / sizes[0])).toFixed(2)}x`);
  }
}

if (process.argv[2] === 'members') {
  members(); // node bench/config.js members: only these; KINDS=methods,... SIZES=1000,10000 to choose
} else if (process.argv[2]) {
  loopChild(process.argv[2], Number(process.argv[3]));
} else {
  construction();
  reuse();
  loops();
  declarations();
  growth();
  members();
}
