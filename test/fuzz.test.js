'use strict';
// The fuzzer's reproducers (test/fixtures/fuzz/*.json), each run through the
// module in a process of its own (against the standard interface where the
// fixture's config says 'standard'): it must neither crash nor hang, and
// must read the messages the fixture expects.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const { includeDir, fromSaved } = require('../fuzz/calls');

const dir = path.join(__dirname, 'fixtures', 'fuzz');
const runner = path.join(__dirname, '..', 'fuzz', 'runner.js');

function runCase(job) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['--expose-gc', runner, path.join(__dirname, '..')],
      { cwd: includeDir, timeout: 30000 });
    let stdout = '';
    let stderr = '';
    child.stdout.setEncoding('utf8');
    child.stderr.setEncoding('utf8');
    child.stdout.on('data', (d) => { stdout += d; });
    child.stderr.on('data', (d) => { stderr += d; });
    child.on('close', (code, signal) => resolve({ code, signal, stdout, stderr }));
    child.stdin.end(JSON.stringify(job) + '\n');
  });
}

test('fuzz reproducers neither crash nor hang, and read the expected messages', { concurrency: true }, async (t) => {
  const files = fs.readdirSync(dir).filter((name) => name.endsWith('.json'));
  await Promise.all(files.map((name) => t.test(name, async () => {
    const fixture = fromSaved(fs.readFileSync(path.join(dir, name), 'utf8'));
    const { code, signal, stdout, stderr } = await runCase({ config: fixture.config, calls: fixture.calls });
    assert.deepStrictEqual({ code, signal }, { code: 0, signal: null }, stderr);
    // The runner says it is done, then answers.
    assert.deepStrictEqual(JSON.parse(stdout.trim().split('\n').pop()).result, fixture.expected);
  })));
});
