'use strict';
// What include searches cost: one check of a root that includes 800 files
// of a mod's tree of 2,000 (200 folders), named three ways: by their path
// from the root's folder (no options), from an include folder, and by file
// name alone, found in the tree (`mod/**`, listed afresh at each reset).
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Database } = require('..');

const FOLDERS = 200;
const PER_FOLDER = 10;
const INCLUDED = 800;

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-bench-includes-'));
const files = [];
for (let f = 0; f < FOLDERS; f++) {
  const folder = path.join(dir, 'mod', `area${f % 20}`, `part${f}`);
  fs.mkdirSync(folder, { recursive: true });
  for (let n = 0; n < PER_FOLDER; n++) {
    const name = `f${f}_${n}.as`;
    fs.writeFileSync(path.join(folder, name), `int v${f}_${n}() { return ${n}; }\n`);
    files.push(path.relative(path.join(dir, 'mod'), path.join(folder, name)));
  }
}
const chosen = files.filter((_, i) => i % Math.floor(files.length / INCLUDED) === 0).slice(0, INCLUDED);
const root = (name) => chosen.map((file) => `#include "${name(file)}"\n`).join('');

const sides = [
  ['relative paths, no options', {}, root((file) => `mod/${file}`)],
  ['from an include folder', { includePaths: [path.join(dir, 'mod')] }, root((file) => file)],
  ['by file name in mod/**', { includePaths: [path.join(dir, 'mod', '**')] }, root((file) => path.basename(file))],
].map(([label, options, code]) => ({ label, db: new Database(options), code, best: Infinity }));

const main = path.join(dir, 'main.as');
for (let run = 0; run < 15; run++) {
  for (const side of sides) {
    const started = process.hrtime.bigint();
    side.db.reset();
    side.db.loadScript(main, side.code);
    side.db.build();
    side.best = Math.min(side.best, Number(process.hrtime.bigint() - started) / 1e6);
    if (side.db.messages().length) throw new Error(`${side.label}: ${JSON.stringify(side.db.messages()[0])}`);
  }
}
const [base] = sides;
for (const side of sides) {
  console.log(`${side.label}: ${side.best.toFixed(1)} ms per check, ${(side.best / base.best).toFixed(2)}x`);
}
fs.rmSync(dir, { recursive: true });
