'use strict';
// The checker's child over 40,000 checks of a one-function script: its
// resident memory, sampled every 4,000 checks.
const { Checker } = require('../lib/checker');
const { descendants } = require('./processes');

const MiB = 1 << 20;
// The only child of this process is the checker's.
const childRss = () => descendants(process.pid)[0].rss;

(async () => {
  const checker = new Checker();
  const sections = [{ name: 'cycle.as', code: 'class Point { int x; int y; }\nint f(Point p) { return p.x + q; }\nPoint origin;\n' }];
  await checker.check(sections);
  const samples = [`start ${(childRss() / MiB).toFixed(0)}`];
  for (let i = 1; i <= 40000; i++) {
    await checker.check(sections);
    if (i % 4000 === 0) samples.push(`${i / 1000}k ${(childRss() / MiB).toFixed(0)}`);
  }
  checker.close();
  console.log(`child memory, RSS in MiB over 40,000 checks: ${samples.join(', ')}`);
})();
