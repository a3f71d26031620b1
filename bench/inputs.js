'use strict';
// The benchmarks' inputs, written once to a folder that every run reads:
//   big.as       about 16 MiB of ordinary code, functions of 400 statements
//   line.as      a one-function script
//   project/     main.as including 19 files, each a class and a function,
//                one with a warning and one with an error
const fs = require('fs');
const os = require('os');
const path = require('path');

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

function writeProject(dir) {
  fs.mkdirSync(dir);
  const includes = [];
  for (let i = 1; i < 20; i++) {
    const extra = i === 7 ? 'int w = 2.5;' : i === 13 ? 'undefinedName;' : '';
    fs.writeFileSync(path.join(dir, `part${i}.as`), `class Part${i}\n{\n  int value = ${i};\n` +
      `  int twice() const { return value * 2; }\n}\n\nint use${i}(int x)\n{\n  Part${i} p;\n` +
      `  int sum = 0;\n  for (int k = 0; k < x; k++) sum += p.twice() + k;\n  ${extra}\n  return sum;\n}\n`);
    includes.push(`#include "part${i}.as"`);
  }
  const calls = Array.from({ length: 19 }, (_, i) => `use${i + 1}(3)`).join(' + ');
  fs.writeFileSync(path.join(dir, 'main.as'), `${includes.join('\n')}\n\nint main()\n{\n  return ${calls};\n}\n`);
}

function prepareInputs() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-bench-'));
  fs.writeFileSync(path.join(dir, 'big.as'), bigSection());
  fs.writeFileSync(path.join(dir, 'line.as'), 'int f(int x) { return x + 1; }');
  writeProject(path.join(dir, 'project'));
  return dir;
}

module.exports = { prepareInputs };
