'use strict';
// The benchmarks' workloads, run one per process:
//   node bench/workloads.js MODULE WORKLOAD
// MODULE is the path of a built tolvi-native.node; prints the milliseconds
// the workload took, after its inputs were made.
const fs = require('fs');
const os = require('os');
const path = require('path');

// About 16 MiB of ordinary code: functions of 400 statements each.
function bigSection() {
  const body = [];
  for (let j = 0; j < 400; j++) body.push(`    total += (i * ${j} + 3) % 7;`);
  const parts = [];
  let size = 0;
  for (let i = 0; size < 16 << 20; i++) {
    const f = `int f${i}(int i)\n{\n    int total = 0;\n${body.join('\n')}\n    return total;\n}\n`;
    parts.push(f);
    size += f.length;
  }
  return parts.join('');
}

// 20 files: main.as includes the 19 others, each with a class and a
// function, one with a warning and one with an error.
function projectDir() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-bench-'));
  const includes = [];
  for (let i = 1; i < 20; i++) {
    const extra = i === 7 ? 'int w = 2.5;' : i === 13 ? 'undefinedName;' : '';
    fs.writeFileSync(path.join(dir, `part${i}.as`), `class Part${i}\n{\n  int value = ${i};\n` +
      `  int twice() const { return value * 2; }\n}\n\nint use${i}(int x)\n{\n  Part${i} p;\n` +
      `  int sum = 0;\n  for (int k = 0; k < x; k++) sum += p.twice() + k;\n  ${extra}\n  return sum;\n}\n`);
    includes.push(`#include "part${i}.as"`);
  }
  const calls = Array.from({ length: 19 }, (_, i) => `use${i + 1}(3)`).join(' + ');
  const main = `${includes.join('\n')}\n\nint main()\n{\n  return ${calls};\n}\n`;
  return { dir, main };
}

const workloads = {
  big(Database) {
    const code = bigSection();
    return () => {
      const db = new Database();
      db.loadScript('big.as', code);
      db.build();
      return db.messages().length;
    };
  },
  lines(Database) {
    return () => {
      const db = new Database();
      let count = 0;
      for (let i = 0; i < 10000; i++) {
        db.reset();
        db.loadScript('line.as', 'int f(int x) { return x + 1; }');
        db.build();
        count += db.messages().length;
      }
      return count;
    };
  },
  project(Database) {
    const { dir, main } = projectDir();
    return () => {
      const db = new Database();
      let count = 0;
      for (let i = 0; i < 200; i++) {
        db.reset();
        db.loadScript(path.join(dir, 'main.as'), main);
        db.build();
        count += db.messages().length;
      }
      return count;
    };
  },
};

if (require.main === module) {
  const [modulePath, name] = process.argv.slice(2);
  const { Database } = require(path.resolve(modulePath));
  const run = workloads[name](Database);
  const started = process.hrtime.bigint();
  const result = run();
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  process.stdout.write(JSON.stringify({ ms, result }));
}

module.exports = { bigSection, projectDir };
