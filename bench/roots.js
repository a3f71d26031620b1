'use strict';
// A project's root globs over 5,000 files: lib/roots.js against tinyglobby
// (which it replaced, when installed), each in a fresh process as
// tolvi-check runs it once, alternately; the fastest of each compared.
//   node bench/roots.js [ROUNDS]
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const rounds = Number(process.argv[2] || 11);
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-roots-'));
for (let d = 0; d < 50; d++) {
  fs.mkdirSync(path.join(dir, `d${d}`, 'sub'), { recursive: true });
  for (let i = 0; i < 100; i++) fs.writeFileSync(path.join(dir, `d${d}`, i % 2 ? 'sub' : '', `f${i}.as`), 'void f() {}\n');
}
const patterns = ['**/*.as', '!**/sub/f1*.as'];
const sides = {
  walker: `const { findRoots } = require(${JSON.stringify(path.join(__dirname, '..', 'lib', 'roots'))});
    return findRoots(${JSON.stringify(patterns)}, ${JSON.stringify(dir)}).files.length;`,
};
try {
  const tinyglobby = require.resolve('tinyglobby');
  sides.tinyglobby = `return require(${JSON.stringify(tinyglobby)}).globSync(${JSON.stringify(patterns)},
    { cwd: ${JSON.stringify(dir)}, absolute: true }).length;`;
} catch {
  console.log('roots: tinyglobby is not installed; the walker alone');
}
// Each side's own time: loading its code and one walk, in a fresh process.
const time = (code) => JSON.parse(execFileSync(process.execPath, ['-e', `
  const started = process.hrtime.bigint();
  const count = (() => { ${code} })();
  console.log(JSON.stringify({ count, ms: Number(process.hrtime.bigint() - started) / 1e6 }));`], { encoding: 'utf8' }));
const best = {};
for (let i = 0; i < rounds; i++) {
  for (const [name, code] of Object.entries(sides)) {
    const { count, ms } = time(code);
    if (best[name] && best[name].count !== count) throw new Error(`${name} found ${count} files, then ${best[name].count}`);
    best[name] = { count, ms: Math.min(ms, best[name]?.ms ?? Infinity) };
  }
}
const line = Object.entries(best).map(([name, { count, ms }]) => `${name} ${ms.toFixed(1)} ms (${count} files)`).join(', ');
console.log(`roots, 5,000 files, '${patterns.join("' '")}': ${line}` +
  (best.tinyglobby ? `; ratio ${(best.walker.ms / best.tinyglobby.ms).toFixed(2)}` : ''));
fs.rmSync(dir, { recursive: true, force: true });
