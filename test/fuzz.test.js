'use strict';
// The fuzzer's reproducers (test/fixtures/fuzz/*.json), each run through the
// module in a process of its own (against the standard interface where the
// fixture's config says 'standard'): it must neither crash nor hang, and
// must read the messages the fixture expects. Every other engine runs them
// all too, and must neither crash nor hang on any.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const { includeDir, fromSaved } = require('../fuzz/calls');
const { ENGINES, DEFAULT_ENGINE } = require('../lib/engines');

const dir = path.join(__dirname, 'fixtures', 'fuzz');
const runner = path.join(__dirname, '..', 'fuzz', 'runner.js');

function runCases(jobs) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['--expose-gc', runner, path.join(__dirname, '..')],
      { cwd: includeDir, timeout: 30000 * jobs.length });
    let stdout = '';
    let stderr = '';
    child.stdout.setEncoding('utf8');
    child.stderr.setEncoding('utf8');
    child.stdout.on('data', (d) => { stdout += d; });
    child.stderr.on('data', (d) => { stderr += d; });
    child.on('close', (code, signal) => resolve({ code, signal, stdout, stderr }));
    child.stdin.end(jobs.map((job) => `${JSON.stringify(job)}\n`).join(''));
  });
}

test('fuzz reproducers neither crash nor hang, and read the expected messages', { concurrency: true }, async (t) => {
  const files = fs.readdirSync(dir).filter((name) => name.endsWith('.json'));
  await Promise.all(files.map((name) => t.test(name, async () => {
    const fixture = fromSaved(fs.readFileSync(path.join(dir, name), 'utf8'));
    const { code, signal, stdout, stderr } = await runCases([{ config: fixture.config, calls: fixture.calls }]);
    assert.deepStrictEqual({ code, signal }, { code: 0, signal: null }, stderr);
    // The runner says it is done, then answers.
    assert.deepStrictEqual(JSON.parse(stdout.trim().split('\n').pop()).result, fixture.expected);
  })));
});

test('every other engine neither crashes nor hangs on the reproducers', { concurrency: true }, async (t) => {
  const files = fs.readdirSync(dir).filter((name) => name.endsWith('.json')).sort();
  const fixtures = files.map((name) => fromSaved(fs.readFileSync(path.join(dir, name), 'utf8')));
  await Promise.all(ENGINES.filter((engine) => engine !== DEFAULT_ENGINE).map((engine) => t.test(engine, async () => {
    const { code, signal, stdout, stderr } = await runCases(fixtures.map(({ config, calls }) => ({ config, calls, engine })));
    // Each case answers two lines: the one it stopped in is named.
    const answers = stdout.trim().split('\n').filter(Boolean).filter((_, i) => i % 2 === 1).map((line) => JSON.parse(line));
    assert.deepStrictEqual({ code, signal }, { code: 0, signal: null }, `${files[answers.length]}: ${stderr}`);
    answers.forEach((answer, i) => assert.ok(Array.isArray(answer.result), `${files[i]}: ${answer.error}`));
  })));
});
