'use strict';
// What an interface dump costs in process: constructing a Database bare
// and with the standard interface; a check on one Database reused with
// reset against a check on a fresh one; and the memory of a loop that makes
// a new Database per check without yielding, against one reused.
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { Database } = require('..');

const standard = fs.readFileSync(path.join(__dirname, '..', 'interfaces', 'standard.cfg'), 'utf8');
const script = 'class Point { int x; int y; }\nint f(Point p) { return p.x + q; }\nPoint origin;\n';
const withString = 'void main() { string s = "a,b"; array<string>@ parts = s.split(","); print(parts[0]); }\n';

function check(db, code) {
  db.loadScript('check.as', code);
  db.build();
  return db.messages();
}

// Microseconds per call of each of `works`, the fastest of `runs` runs of
// `count` calls; the works take turns, so that noise hits them alike.
function timeEach(works, count, runs = 7) {
  const best = works.map(() => Infinity);
  for (let run = 0; run < runs; run++) {
    works.forEach((work, i) => {
      const started = process.hrtime.bigint();
      for (let n = 0; n < count; n++) work();
      best[i] = Math.min(best[i], Number(process.hrtime.bigint() - started) / 1e3 / count);
    });
  }
  return best;
}

function construction() {
  const [bare, configured] = timeEach([() => new Database(),
    () => new Database({ config: standard })], 200);
  console.log(`construction: bare ${bare.toFixed(1)} µs, standard interface ${configured.toFixed(0)} µs, ` +
    `ratio ${(configured / bare).toFixed(1)}x`);
}

function reuse() {
  for (const [label, options, code] of [['bare', undefined, script],
    ['standard', { config: standard }, withString]]) {
    const db = new Database(options);
    const [reused, fresh] = timeEach([() => { db.reset(); check(db, code); },
      () => check(new Database(options), code)], 200);
    console.log(`check, ${label}: reused with reset ${reused.toFixed(1)} µs, fresh Database ` +
      `${fresh.toFixed(1)} µs, fresh / reused ${(fresh / reused).toFixed(1)}x`);
  }
  const bare = new Database();
  const configured = new Database({ config: standard });
  for (const [label, code] of [['one-class script with an error', script],
    ['one function', 'void f() { int a = 1; a += 2; }']]) {
    const [onBare, onStandard] = timeEach([() => { bare.reset(); check(bare, code); },
      () => { configured.reset(); check(configured, code); }], 2000, 11);
    console.log(`check of a ${label}, reused: bare ${onBare.toFixed(1)} µs, standard ` +
      `${onStandard.toFixed(1)} µs, standard / bare ${(onStandard / onBare).toFixed(2)}x`);
  }
}

// One child per loop, so each starts from the same heap.
function loopChild(mode, count) {
  const options = mode.endsWith('standard') ? { config: standard } : undefined;
  const reused = mode.startsWith('reuse') ? new Database(options) : null;
  for (let i = 0; i < count; i++) {
    const db = reused || new Database(options);
    db.reset();
    check(db, script);
  }
  process.stdout.write(String(process.memoryUsage.rss()));
}

function loops() {
  for (const [mode, count] of [['fresh', 20000], ['reuse', 20000],
    ['fresh-standard', 2000], ['reuse-standard', 20000]]) {
    const rss = Number(execFileSync(process.execPath, [__filename, mode, String(count)],
      { encoding: 'utf8' }));
    console.log(`synchronous loop, ${mode}: RSS ${(rss / 2 ** 20).toFixed(0)} MiB after ${count} checks`);
  }
}

if (process.argv[2]) {
  loopChild(process.argv[2], Number(process.argv[3]));
} else {
  construction();
  reuse();
  loops();
}
