'use strict';
// The workloads through the module, one per process:
//   node bench/workloads.js MODULE WORKLOAD INPUTS
// MODULE is a built tolvi-native.node, INPUTS a folder from inputs.js.
// Prints the milliseconds the workload itself took, and the CPU time used.
const fs = require('fs');
const path = require('path');

const workloads = {
  // One 16 MiB section.
  big(Database, inputs) {
    const code = fs.readFileSync(path.join(inputs, 'big.as'), 'utf8');
    const db = new Database();
    db.loadScript('big.as', code);
    db.build();
    return db.messages().length;
  },
  // 10,000 checks of a one-function script on one Database.
  lines(Database, inputs) {
    const code = fs.readFileSync(path.join(inputs, 'line.as'), 'utf8');
    const db = new Database();
    let count = 0;
    for (let i = 0; i < 10000; i++) {
      db.reset();
      db.loadScript('line.as', code);
      db.build();
      count += db.messages().length;
    }
    return count;
  },
  // A 20-file project checked again 200 times, as a language server does.
  project(Database, inputs) {
    const main = path.join(inputs, 'project', 'main.as');
    const db = new Database();
    let count = 0;
    for (let i = 0; i < 200; i++) {
      db.reset();
      db.loadScript(main, fs.readFileSync(main, 'utf8'));
      db.build();
      count += db.messages().length;
    }
    return count;
  },
};

const [modulePath, name, inputs] = process.argv.slice(2);
const { Database } = require(path.resolve(modulePath));
const cpuMs = (usage) => (usage.user + usage.system) / 1000;
const started = process.hrtime.bigint();
const before = process.cpuUsage();
const result = workloads[name](Database, inputs);
const ms = Number(process.hrtime.bigint() - started) / 1e6;
// The CPU the process used for the work, its threads together, and over
// half a second of waiting that starts 100 ms after it (once the garbage
// the work left is collected).
const cpu = cpuMs(process.cpuUsage(before));
setTimeout(() => {
  const resting = process.cpuUsage();
  setTimeout(() => {
    process.stdout.write(JSON.stringify({ ms, result, cpu, idleCpu: cpuMs(process.cpuUsage(resting)) }));
  }, 500);
}, 100);
