'use strict';
// Memory: RSS over 10,000 cycles of creating, checking and collecting a
// Database; what one idle Database costs; what a KiB of compiled script
// costs. Run with --expose-gc.
const { Database } = require('..');

if (!global.gc) {
  console.error('run with node --expose-gc');
  process.exit(2);
}
const rss = () => process.memoryUsage.rss();
// Native finalizers run from the event loop, after the collector found the
// objects dead: collect, then let them run.
async function settle() {
  for (let i = 0; i < 3; i++) {
    global.gc();
    await new Promise((resolve) => setImmediate(resolve));
  }
}
const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
const MiB = 1 << 20;

async function cycles() {
  const script = 'class Point { int x; int y; }\nint f(Point p) { return p.x + q; }\nPoint origin;\n';
  const samples = [];
  for (let i = 0; i < 11000; i++) {
    const db = new Database();
    db.loadScript('cycle.as', script);
    db.build();
    db.messages();
    if (i % 100 === 99) {
      await settle();
      samples.push(rss());
    }
  }
  // The first 1,000 cycles warm up; then the first and the last 1,000.
  const first = mean(samples.slice(10, 20));
  const last = mean(samples.slice(-10));
  console.log(`memory, 10,000 check cycles after 1,000 of warm-up: first 1,000 ${(first / MiB).toFixed(1)} MiB, ` +
    `last 1,000 ${(last / MiB).toFixed(1)} MiB, ratio ${(last / first).toFixed(3)} (target within 5%)`);
}

async function idleDatabase() {
  const count = 500;
  await settle();
  const before = rss();
  const kept = [];
  for (let i = 0; i < count; i++) kept.push(new Database());
  await settle();
  const each = (rss() - before) / count;
  console.log(`memory, one idle Database: ${(each / 1024).toFixed(0)} KiB (${count} kept alive)`);
  return kept.length;
}

// In a process of its own, so that no memory freed earlier is reused.
async function compiledSize(functions) {
  const body = Array.from({ length: 40 }, (_, j) => `    total += (i * ${j} + 3) % 7;`).join('\n');
  const code = Array.from({ length: functions }, (_, i) =>
    `int f${i}(int i)\n{\n    int total = 0;\n${body}\n    return total;\n}\n`).join('');
  const db = new Database();
  await settle();
  const before = rss();
  db.loadScript('size.as', code);
  db.build();
  await settle();
  process.stdout.write(JSON.stringify({ bytes: Buffer.byteLength(code), grown: rss() - before }));
}

function perKiB() {
  const { execFileSync } = require('child_process');
  for (const functions of [500, 2000, 4000]) {
    const { bytes, grown } = JSON.parse(execFileSync(process.execPath,
      ['--expose-gc', __filename, String(functions)], { encoding: 'utf8' }));
    console.log(`memory, compiled script: ${(grown / bytes).toFixed(2)} KiB per KiB of source ` +
      `(${(bytes / 1024).toFixed(0)} KiB in ${functions} functions)`);
  }
}

if (process.argv[2]) {
  compiledSize(Number(process.argv[2]));
} else {
  (async () => {
    await cycles();
    await idleDatabase();
    perKiB();
  })();
}
