'use strict';
// The engine as patched for speed against the engine without those patches:
// the same calls through bench/driver.cpp linked with each, and every
// diagnostic compared. Run by hand after changing the engine:
//   node bench/differential.js [--cases N] [--seed S]
// The engine without them is bench/baseline.js's: the release with every
// patch but those of Kind speed (see bench/README.md).
const { execFile } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { parseArgs } = require('util');
const { driverFile, includeDir } = require('../fuzz/calls');
const { random, loadSeeds, makeCase } = require('../fuzz/mutate');
const { buildBaseline } = require('./baseline');
const { buildDriver } = require('./driver');
const { unit } = require('./inputs');


// Every pair of kinds of declaration under one name, in one namespace and
// in two, in one section and in two: each conflict the compiler reports.
const KINDS = {
  class: (n) => `class ${n} {}`,
  interface: (n) => `interface ${n} {}`,
  funcdef: (n) => `funcdef void ${n}();`,
  enum: (n) => `enum ${n} { A${n} }`,
  typedef: (n) => `typedef int ${n};`,
  variable: (n) => `int ${n} = 1;`,
  function: (n) => `void ${n}() {}`,
  overload: (n) => `void ${n}(int) {}`,
  getter: (n) => `int get_${n}() property { return 1; }`,
  setter: (n) => `void set_${n}(int) property {}`,
  mixin: (n) => `mixin class ${n} {}`,
  namespace: (n) => `namespace ${n} { int inside = 0; }`,
  shared: (n) => `shared class ${n} {}`,
  method: (n) => `class Holder${n} { int ${n}; void ${n}() {} int get_${n}() property { return 0; } }`,
};
function conflictCases() {
  const cases = [];
  for (const [a, first] of Object.entries(KINDS)) {
    for (const [b, second] of Object.entries(KINDS)) {
      for (const where of ['same', 'namespaces', 'sections']) {
        const x = first('Name');
        const y = where === 'namespaces' ? `namespace other { ${second('Name')} }` : second('Name');
        const loads = where === 'sections' ? [['load', `${a}.as`, x], ['load', `${b}.as`, y]]
          : [['load', `${a}-${b}.as`, `${x}\n${y}\nnamespace other { ${x} }`]];
        cases.push([...loads, ['build'], ['messages']]);
      }
    }
  }
  return cases;
}

// Projects of growing size, one after the other on one engine, each with
// its own section names and then again with the names of the one before;
// some built twice, some with their errors.
function projectCases() {
  const cases = [];
  for (const size of [1, 2, 5, 20, 60, 150, 400]) {
    const files = Array.from({ length: size }, (_, i) => ['load', `p${size}/unit${i}.as`, unit(i * 7 + size)]);
    const renamed = files.map(([call, name, code]) => [call, name.replace('unit', 'other'), code]);
    cases.push([...files, ['build'], ['messages'], ['reset'], ...renamed, ['build'], ['messages'],
      ['build'], ['messages'], ['reset'], ...files.slice(0, size >> 1), ['build'], ['messages']]);
  }
  return cases;
}

// Modules that name the namespaces an earlier module on the engine
// declared: a fresh engine has never heard of them.
function namespaceCases() {
  const declares = [['load', 'first.as', 'namespace a { class C {} enum E { X } void f() {} namespace b { class D {} } }'],
    ['build'], ['messages']];
  const uses = ['a::C@ c;', 'class X : a::C {}', 'void h(a::E e = a::X) { a::f(); }', 'a::b::D@ d;',
    'namespace a {}\na::b::D@ d;', 'void h() { a::C c; }', 'namespace a { external shared class C; }'];
  return uses.flatMap((code) => [declares, [['load', 'second.as', code], ['build'], ['messages']]]);
}

// What each messages call read, or why the driver failed (a string).
function run(driver, calls, file, timeout) {
  fs.writeFileSync(file, driverFile(calls));
  return new Promise((resolve) => {
    execFile(driver, ['calls', file], { cwd: includeDir, timeout, killSignal: 'SIGKILL', maxBuffer: 1 << 30 },
      (error, stdout) => resolve(error ? `failed: ${error.signal || error.code}` : JSON.parse(stdout).result));
  });
}

// Cases go in batches on one engine each, resetting between them, so that
// what an engine keeps from one module to the next is compared too.
async function main() {
  const { values } = parseArgs({ options: { cases: { type: 'string', default: '3000' }, seed: { type: 'string', default: '1' } } });
  const [patched, baseline] = [buildDriver(), buildDriver(buildBaseline(), 'driver-baseline')];
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-differential-'));
  const seeds = loadSeeds();
  const rnd = random(Number(values.seed));
  const batches = [conflictCases(), projectCases(), namespaceCases()];
  const add = (cases) => {
    for (let i = 0; i < cases.length; i += 20) batches.push(cases.slice(i, i + 20));
  };
  add(seeds.map((code) => [['load', 'seed.as', code], ['build'], ['messages']]));
  add(Array.from({ length: Number(values.cases) }, () => makeCase(rnd, seeds)));
  let next = 0;
  let differ = 0;
  let failed = 0;
  let compared = 0;
  let reuseFixed = 0;
  // The baseline's reused engine may answer otherwise than a fresh one (the
  // patches make it forget what earlier modules declared): such a batch
  // agrees if each of its cases agrees on fresh engines and the patched
  // engine's batch reads what those read.
  const answersAsFresh = async (cases, batch, file) => {
    const fresh = [];
    for (const single of cases) {
      const calls = [['reset'], ...single];
      const [a, z] = [await run(patched, calls, file, 20000), await run(baseline, calls, file, 20000)];
      if (typeof a === 'string' || JSON.stringify(a) !== JSON.stringify(z)) return false;
      fresh.push(...a);
    }
    return JSON.stringify(fresh) === JSON.stringify(batch);
  };
  // A batch that fails (a case too slow on either side) is compared case
  // by case, so that one slow case costs only itself.
  const compare = async (cases, file, timeout) => {
    const calls = cases.flatMap((c) => [['reset'], ...c]);
    const [a, z] = [await run(patched, calls, file, timeout), await run(baseline, calls, file, timeout)];
    if (typeof a === 'string' || typeof z === 'string') {
      if (cases.length > 1) {
        for (const single of cases) await compare([single], file, 20000);
        return;
      }
      failed++;
      console.log(`differential: a case not compared: patched ${String(a).slice(0, 40)}, baseline ${String(z).slice(0, 40)}`);
      return;
    }
    compared += cases.length;
    const [read, readBefore] = [JSON.stringify(a), JSON.stringify(z)];
    if (read === readBefore) return;
    if (cases.length > 1 && await answersAsFresh(cases, a, file)) {
      reuseFixed++;
      return;
    }
    differ++;
    const saved = path.join(work, `difference-${differ}.json`);
    fs.writeFileSync(saved, JSON.stringify(calls));
    console.log(`differential: a batch differs (${read.slice(0, 60)} against ${readBefore.slice(0, 60)}); calls in ${saved}`);
  };
  const worker = async (slot) => {
    for (let b = next++; b < batches.length; b = next++) {
      await compare(batches[b], path.join(work, `worker${slot}.calls`), 60000);
    }
  };
  await Promise.all(Array.from({ length: Math.max(1, Math.min(8, os.cpus().length >> 1)) }, (_, i) => worker(i)));
  console.log(`differential: ${compared} cases compared, ${differ} batches differ, ` +
    `${failed} cases not compared (too slow or crashed on either side), ` +
    `${reuseFixed} batches where only the engine before the patches, reused, answered otherwise than fresh ones`);
  process.exitCode = differ || failed ? 1 : 0;
}

if (require.main === module) main();

module.exports = { conflictCases, projectCases, namespaceCases };
