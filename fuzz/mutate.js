'use strict';
// Fuzz cases made from the seeds: each mutation edits the tokens of one
// script, and a case loads one to three scripts in some order of calls.
const fs = require('fs');
const path = require('path');

const { includeDir } = require('./calls');

const root = path.join(__dirname, '..');

// A deterministic generator, so that a campaign's seed replays it.
function random(seed) {
  let s = seed >>> 0 || 1;
  const next = () => {
    s ^= s << 13; s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5; s >>>= 0;
    return s / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  const pick = (list) => list[int(list.length)];
  // Mostly small counts, sometimes thousands: deep and long constructs are
  // where the engine's recursion shows.
  const count = () => {
    const r = next();
    if (r < 0.7) return 1 + int(10);
    if (r < 0.9) return 10 + int(300);
    return 300 + int(6000);
  };
  return { next, int, pick, count };
}

const TOKEN = /\s+|\/\/[^\n]*|\/\*[\s\S]*?\*\/|"(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*'|[A-Za-z_]\w*|\d[\w.]*|::|>>>=|<<=|>>=|[-+*/%&|^<>=!]=|&&|\|\||\+\+|--|\*\*|!is|#\w*|[^]/g;
const tokenize = (code) => code.match(TOKEN) || [];

// Script texts found in the tests, the examples and the include tree.
function loadSeeds() {
  const seeds = [];
  const addFile = (file) => seeds.push(fs.readFileSync(file, 'utf8'));
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(file);
      else if (entry.name.endsWith('.as')) addFile(file);
    }
  };
  walk(path.join(root, 'examples'));
  walk(path.join(root, 'test', 'fixtures'));
  // Quoted script code in the tests: literals that look like code.
  const testDir = path.join(root, 'test');
  for (const name of fs.readdirSync(testDir).filter((n) => n.endsWith('.test.js'))) {
    const source = fs.readFileSync(path.join(testDir, name), 'utf8');
    for (const [literal] of source.matchAll(/'(?:[^'\\\n]|\\.)*'/g)) {
      if (!/[;{}#]/.test(literal)) continue;
      try {
        seeds.push(JSON.parse(`"${literal.slice(1, -1).replace(/"/g, '\\"').replace(/\\'/g, "'")}"`));
      } catch {
        // not a plain literal
      }
    }
  }
  const { cases } = require(path.join(root, 'test', 'fixtures', 'hostile.js'));
  for (const sections of Object.values(cases)) {
    for (const [, code] of sections.slice(0, 3)) if (code.length <= 64 << 10) seeds.push(code);
  }
  return [...new Set(seeds)];
}

const INTERESTING = ['(', ')', '{', '}', '[', ']', ';', ',', '=', '?', ':', '::', '@', '&', '<', '>', '.',
  'class', 'interface', 'mixin', 'shared', 'external', 'abstract', 'final', 'override', 'namespace',
  'enum', 'funcdef', 'typedef', 'import', 'from', 'const', 'private', 'protected', 'get', 'set',
  'auto', 'null', 'this', 'super', 'cast', 'function', 'return', 'switch', 'case', 'default',
  'void', 'int', 'int64', 'uint8', 'double', 'float', 'bool', 'string', 'array', 'dictionary',
  'in', 'out', 'inout', 'is', '!is', '0x7fffffffffffffff', '1e999', '0b', '"\\x"', "'\\u0000'",
  '"""x"""', 'f0', 'A', 'opCall', 'opAssign', 'opIndex', 'T', '~A', '$'];

const DIRECTIVES = (rnd) => rnd.pick([
  () => `#include "${rnd.pick(['a.as', 'b.as', 'self.as', 'meta.as', 'empty.as', 'bad.as', 'dir/up.as',
    'missing.as', '../includes/a.as', 'dir', '', `${includeDir}/b.as`, 'a.as\\0x', 'é.as'])}"`,
  () => '#include',
  () => "#include 'a.as'",
  () => `#pragma ${rnd.pick(['once', 'x', '', 'pack(1)'])}`,
  () => `#if ${rnd.pick(['A', 'B', '', '!A', 'A && B'])}`,
  () => '#endif',
  () => '#else',
  () => `#${rnd.pick(['define X', 'ifdef A', 'error', '', 'x'])}`,
])();

// Templates for chains of numbered declarations, each referring to the next
// or the previous one: recursion in the compiler that nesting does not show.
const CHAINS = [
  (i, n) => `int f${i}(int a = f${i + 1}()) { return a; }`.replace(`f${n}()`, '0'),
  (i) => `class C${i + 1} : C${i} {}`.replace('class C1 : C0', 'class C0 {} class C1 : C0'),
  (i) => `interface I${i + 1} : I${i} {}`.replace('interface I1 : I0', 'interface I0 {} interface I1 : I0'),
  (i, n) => `int g${i} = ${i + 1 < n ? `g${i + 1}` : '1'} + 1;`,
  (i, n) => `const int k${i} = ${i + 1 < n ? `k${i + 1}` : '1'};`,
  (i, n) => `enum E${i} { v${i} = ${i + 1 < n ? `E${i + 1}::v${i + 1}` : '1'} }`,
  (i, n) => `${i === 0 ? 'enum E {' : ''} v${i} = ${i + 1 < n ? `v${i + 1}` : '1'}${i + 1 < n ? ',' : ' }'}`,
  (i, n) => `typedef ${i + 1 < n ? 'int' : 'float'} t${i};`,
  (i) => `funcdef F${i + 1}@ F${i}();`,
  (i, n) => `namespace n${i} {${i === n - 1 ? '}'.repeat(n) : ''}`,
  (i) => `mixin class M${i + 1} { M${i} m; }`,
  (i) => `import int f${i}() from "m${i + 1}";`,
  (i, n) => `class A${i} { ${i + 1 < n ? `A${i + 1} a;` : 'int v;'} }`,
  (i, n) => `class D${i} { int m(int a = D${i + 1}().m()) { return a; } }`.replace(`D${n}().m()`, '0'),
  (i, n) => `int h${i}() { return ${i + 1 < n ? `h${i + 1}()` : '0'}; }`,
  (i) => `class P${i} { P${i + 1}@ p; P${i}@ opAdd(P${i}@ o) { return o + this; } }`,
];

const WRAPPERS = [['(', ')'], ['{', '}'], ['[', ']'], ['namespace N {', '}'], ['class W {', '}'],
  ['void w() {', '}'], ['if (true) {', '}'], ['int q = (', ');'], ['array<', '>'], ['#if A\n', '\n#endif\n'],
  ['function() {', '}'], ['cast<int>(', ')'], ['-', ''], ['!', ''], ['1 + ', ''], ['a ? b : ', '']];

function mutators(rnd, seeds) {
  const at = (tokens) => rnd.int(tokens.length + 1);
  const range = (tokens) => {
    const start = rnd.int(tokens.length + 1);
    return [start, Math.min(tokens.length, start + 1 + rnd.int(rnd.next() < 0.8 ? 20 : 400))];
  };
  return {
    splice(tokens) {
      const other = tokenize(rnd.pick(seeds));
      const [s, e] = range(other);
      tokens.splice(at(tokens), 0, ...other.slice(s, e));
    },
    duplicate(tokens) {
      const [s, e] = range(tokens);
      const piece = tokens.slice(s, e).join('');
      const copies = Math.min(rnd.count(), Math.floor((1 << 20) / (piece.length + 1)));
      tokens.splice(rnd.next() < 0.5 ? e : at(tokens), 0, piece.repeat(copies));
    },
    remove(tokens) {
      const [s, e] = range(tokens);
      tokens.splice(s, e - s);
    },
    nest(tokens) {
      const [open, close] = rnd.pick(WRAPPERS);
      const [s, e] = range(tokens);
      const depth = rnd.count();
      tokens.splice(e, 0, ` ${close} `.repeat(depth));
      tokens.splice(s, 0, ` ${open} `.repeat(depth));
    },
    directive(tokens) {
      const lineStarts = [0, ...tokens.flatMap((t, i) => (t.includes('\n') ? [i + 1] : []))];
      tokens.splice(rnd.pick(lineStarts), 0, `\n${DIRECTIVES(rnd)}\n`);
    },
    metadata(tokens) {
      const places = tokens.flatMap((t, i) => (/^(class|int|void|float|bool|interface|enum|funcdef|shared|[A-Z]\w*)$/.test(t) ? [i] : []));
      const meta = rnd.pick(['[m]', '[a][b c]', '[ [x] ]', '[', ']', '[meta data "x"]', `[${'x'.repeat(rnd.count())}]`]);
      tokens.splice(places.length ? rnd.pick(places) : at(tokens), 0, `${meta} `);
    },
    token(tokens) {
      const i = rnd.int(tokens.length || 1);
      tokens.splice(i, rnd.next() < 0.5 ? 1 : 0, rnd.pick(INTERESTING), ' ');
    },
    chain(tokens) {
      const template = rnd.pick(CHAINS);
      const n = rnd.count();
      const lines = Array.from({ length: n }, (_, i) => template(i, n));
      if (rnd.next() < 0.5) lines.reverse();
      tokens.splice(at(tokens), 0, `\n${lines.join('\n')}\nint use0 = 0;\n`);
    },
  };
}

const NAMES = ['main.as', 's', 'dir/x.as', '', 'a.as', '../x.as', `${includeDir}/main.as`, '\uD800', 'x'.repeat(300), 'dir/up.as'];

// One case: a few mutated scripts and a sequence of calls over them.
function makeCase(rnd, seeds) {
  const mutate = mutators(rnd, seeds);
  const names = Object.keys(mutate);
  const scripts = Array.from({ length: 1 + rnd.int(rnd.next() < 0.7 ? 1 : 3) }, () => {
    const tokens = tokenize(rnd.pick(seeds));
    for (let n = 1 + rnd.int(4); n > 0; n--) mutate[rnd.pick(names)](tokens);
    return tokens.join('').slice(0, 2 << 20);
  });
  const loads = () => scripts.map((code, i) => ['load', i === 0 ? rnd.pick(NAMES) : `s${i}.as`, code]);
  const shape = rnd.int(6);
  if (shape === 0) return [...loads(), ['build'], ['messages']];
  if (shape === 1) return [...loads(), ['build'], ['messages'], ['build'], ['messages']];
  if (shape === 2) return [...loads(), ['messages'], ['build'], ['messages'], ['reset'], ...loads(), ['build'], ['messages']];
  if (shape === 3) return [['build'], ['messages'], ...loads(), ['build'], ['reset'], ['build'], ['messages']];
  if (shape === 4) return [...loads(), ['build'], ...loads(), ['build'], ['messages']];
  const calls = [];
  for (let n = 2 + rnd.int(8); n > 0; n--) {
    const r = rnd.next();
    if (r < 0.4) calls.push(rnd.pick(loads()));
    else if (r < 0.7) calls.push(['build']);
    else if (r < 0.85) calls.push(['messages']);
    else calls.push(['reset']);
  }
  return [...calls, ['build'], ['messages']];
}

module.exports = { random, tokenize, loadSeeds, makeCase };
