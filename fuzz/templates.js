'use strict';
// Template-heavy scripts through two builds of the package, bare and with
// the standard interface: every message must be the same. Run by hand when
// the parser's handling of types changes, against a build without the change
// and otherwise the same: each Database is reused with reset, so a build that
// keeps less across a reset differs for that too.
//   node fuzz/templates.js BEFORE AFTER [COUNT [SEED]]
const fs = require('fs');
const path = require('path');
const { random } = require('./mutate');

const [before, after, count = 10000, seed = 1] = process.argv.slice(2);
if (!before || !after) {
  console.error('usage: node fuzz/templates.js BEFORE AFTER [COUNT [SEED]]');
  process.exit(2);
}
const { pick, int, next } = random(Number(seed));

const TEMPLATES = ['array', 'grid', 'weakref', 'const_weakref', 'ns::array', '::array', 'array<int>::', 'A', 'ns', 'x'];
const LEAVES = ['int', 'float', 'string', 'A', 'ns::B', '?', 'auto', 'double', 'dictionary', 'const int', 'int[]', 'A@', 'x'];
const JUNK = ['>', '>>', '>>>', '<', '::', ',', '@', '[]', '(', ')', ';'];
const TOKENS = ['array', 'grid', '<', '>', '>>', '>>>', '::', ',', 'int', '(', ')', ';', '{', '}', '@', '[', ']', '=',
  'x', 'const', 'cast', 'ns', 'A', 'void', 'f', 'class', '?', 'auto', '\n', '1', '>=', '>>=', '<<', 'namespace'];

// A type nested up to `depth` levels, now and then with a stray token.
function type(depth) {
  if (depth <= 0 || next() < 0.25) return pick(LEAVES) + (next() < 0.1 ? pick(JUNK) : '');
  const list = Array.from({ length: next() < 0.8 ? 1 : 2 }, () => type(depth - 1)).join(', ');
  let t = `${pick(TEMPLATES)}<${list}>` + (next() < 0.15 ? pick(JUNK) : '');
  if (next() < 0.2) t += pick(['@', '[]', '@[]', '@ const', '::f', '::x']);
  return next() < 0.1 ? `const ${t}` : t;
}

// Types in every place a type goes, or a soup of the tokens around types.
function script() {
  let code = 'class A {}\n';
  if (next() < 0.3) {
    code += pick(['', 'void f() { ', 'class C { ', 'int g = ', 'void f(', 'namespace ns { ']);
    for (let n = 1 + int(40); n > 0; n--) code += pick(TOKENS) + (next() < 0.5 ? ' ' : '');
    return code + pick(['', ';', ' }', ' a;', '> a;', '>> a; }']);
  }
  const depth = int(9);
  const T = () => type(depth);
  const forms = [
    () => `${T()} a;`,
    () => `${T()} f(${T()} p, ${T()} q = ${T()}()) { return null; }`,
    () => `void f() { ${T()} a = ${T()}(); auto b = cast<${T()}>(a); }`,
    () => `void f() { x < y > z; ${T()} v; a = b < c; d = e > f; g = array < int > (1); }`,
    () => `class C { ${T()} m; ${T()} g() { return ${T()}(); } }`,
    () => `funcdef ${T()} F(${T()});`,
    () => `typedef ${T()} Q;`,
    () => `namespace ns { class B {} ${T()} v; }`,
    () => `void f() { ${T()}::f(); ${T()}::x = 1; }`,
    () => `void f() { for (${T()} i = 0; i < 2; i++) {} }`,
    () => T(),
    () => `void f() { array<${T()}> a = {${T()}(), {}}; }`,
    () => `${T()} g = ${T()}(1, 2);`,
    () => `interface I { ${T()} m(${T()} &in); }`,
  ];
  for (let n = 1 + int(4); n > 0; n--) code += `${pick(forms)()}\n`;
  return code;
}

const config = fs.readFileSync(path.join(__dirname, '..', 'interfaces', 'standard.cfg'), 'utf8');
const builds = [before, after].map((dir) => require(path.resolve(dir)).Database);
const pairs = [undefined, { config }].map((options) => builds.map((Database) => new Database(options)));
let differences = 0;
for (let i = 0; i < Number(count); i++) {
  const code = script();
  for (const pair of pairs) {
    const [a, b] = pair.map((db) => {
      db.reset();
      db.loadScript('s', code);
      db.build();
      return JSON.stringify(db.messages());
    });
    if (a !== b) {
      differences++;
      console.log(JSON.stringify({ code, before: JSON.parse(a), after: JSON.parse(b) }));
    }
  }
}
console.log(`${count} scripts from seed ${seed}, bare and with the standard interface: ${differences} differences`);
process.exit(differences ? 1 : 0);
