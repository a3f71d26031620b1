'use strict';
// The benchmarks' inputs, written once to a folder that every run reads:
//   big.as       about 16 MiB of ordinary code, functions of 400 statements
//   line.as      a one-function script
//   project/     main.as including 19 files, each a class and a function,
//                one with a warning and one with an error
// and, for the engine's growth with the input (scaledProject, lines):
//   a project of N files, main.as including the others, each with a
//   namespace, an interface, a class, a funcdef and functions, every 50th
//   with a warning and every 100th with an error;
//   one section of about N lines of the same kinds of code.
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

// One file's worth of declarations, about 30 lines; `i` makes its names
// distinct.
function unit(i) {
  const flaw = i % 100 === 99 ? `  missing${i}();\n` : i % 50 === 49 ? '  int w = 2.5;\n' : '';
  return `namespace n${i}\n{\n  funcdef int Op${i}(int);\n  interface IShape${i}\n  {\n` +
    `    int area() const;\n  }\n  int twice${i}(int x) { return x * 2; }\n}\n\n` +
    `class Shape${i} : n${i}::IShape${i}\n{\n  int side = ${i % 7 + 1};\n` +
    `  int area() const { return side * side; }\n  void grow(int by) { side += by; }\n}\n\n` +
    `int use${i}(int x)\n{\n  Shape${i} s;\n  n${i}::Op${i}@ op = @n${i}::twice${i};\n` +
    `  int sum = 0;\n  for (int k = 0; k < x; k++) sum += s.area() + op(k);\n${flaw}  return sum;\n}\n`;
}

// main.as and `files - 1` files it includes, in `dir`; returns main.as.
function scaledProject(dir, files) {
  fs.mkdirSync(dir, { recursive: true });
  const includes = [];
  for (let i = 1; i < files; i++) {
    fs.writeFileSync(path.join(dir, `unit${i}.as`), unit(i));
    includes.push(`#include "unit${i}.as"`);
  }
  const main = path.join(dir, 'main.as');
  fs.writeFileSync(main, `${includes.join('\n')}\n\nint main()\n{\n  return ${files > 1 ? 'use1(3)' : '0'};\n}\n`);
  return main;
}

// One section of about `count` lines.
function lines(count) {
  const parts = [];
  for (let i = 0, total = 0; total < count; i++) {
    const code = unit(i);
    parts.push(code);
    total += code.split('\n').length - 1;
  }
  return parts.join('');
}

// One enum of `count` values and functions using each of them by name,
// unqualified and through the enum, a hundred to a function.
function enumUses(count) {
  const values = Array.from({ length: count }, (_, i) => `V${i} = ${i}`);
  const parts = [`enum Big\n{\n  ${values.join(',\n  ')}\n}\n`];
  for (let start = 0; start < count; start += 100) {
    const uses = [];
    for (let i = start; i < Math.min(start + 100, count); i++) uses.push(`  sum += V${i} + Big::V${count - 1 - i};`);
    parts.push(`int use${start}()\n{\n  int sum = 0;\n${uses.join('\n')}\n  return sum;\n}\n`);
  }
  return parts.join('');
}

function prepareInputs() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-bench-'));
  fs.writeFileSync(path.join(dir, 'big.as'), bigSection());
  fs.writeFileSync(path.join(dir, 'line.as'), 'int f(int x) { return x + 1; }');
  writeProject(path.join(dir, 'project'));
  return dir;
}

module.exports = { prepareInputs, scaledProject, lines, unit, enumUses };
