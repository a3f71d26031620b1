'use strict';
// The language server's check scheduler, on its own: a check per key after
// a quiet spell, a newer request giving up the older one, and the events
// that tell waiting requests to look again.
const { describe, test } = require('node:test');
const assert = require('node:assert');
const { once } = require('events');
const { Scheduler } = require('../lib/lsp/scheduler');

// A scheduler whose checks are recorded and end when `finish(key)` says.
function recorded(delay = 5) {
  const runs = [];
  const errors = [];
  const ends = new Map();
  const scheduler = new Scheduler({
    delay,
    run: (key, signal) => new Promise((resolve, reject) => {
      runs.push({ key, signal });
      ends.set(key, resolve);
      signal.addEventListener('abort', () => {
        const error = new Error('aborted');
        error.name = 'AbortError';
        reject(error);
      });
    }),
    onError: (error, key) => errors.push({ error, key }),
  });
  const finish = (key) => ends.get(key)();
  return { scheduler, runs, errors, finish };
}

const settled = (scheduler) => once(scheduler, 'settled').then(([key]) => key);
const tick = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

describe('scheduler', () => {
  test('requests for a key within the quiet spell make one check', async () => {
    const { scheduler, runs, finish } = recorded(20);
    scheduler.schedule('a');
    await tick(5);
    scheduler.schedule('a');
    scheduler.schedule('a');
    assert.strictEqual(runs.length, 0);
    await tick(40);
    assert.deepStrictEqual(runs.map((r) => r.key), ['a']);
    assert.ok(scheduler.busy());
    const done = settled(scheduler);
    finish('a');
    assert.strictEqual(await done, 'a');
    assert.ok(!scheduler.busy());
  });

  test('a request while a check runs gives that check up and starts a new one', async () => {
    const { scheduler, runs, errors, finish } = recorded();
    scheduler.schedule('a');
    await tick(20);
    scheduler.schedule('a');
    assert.ok(runs[0].signal.aborted);
    await tick(20);
    assert.strictEqual(runs.length, 2);
    assert.ok(!runs[1].signal.aborted);
    // The check given up settles, but the key still has its newer check.
    assert.ok(scheduler.busy());
    const done = settled(scheduler);
    finish('a');
    await done;
    await tick(0);
    assert.ok(!scheduler.busy());
    assert.deepStrictEqual(errors, [], 'an aborted check is no error');
  });

  test('keys are checked apart; cancelling one settles it and leaves the other', async () => {
    const { scheduler, runs, finish } = recorded();
    scheduler.schedule('a');
    scheduler.schedule('b');
    await tick(20);
    const gone = settled(scheduler);
    scheduler.cancel('a');
    assert.strictEqual(await gone, 'a');
    assert.ok(runs.find((r) => r.key === 'a').signal.aborted);
    assert.ok(scheduler.busy());
    finish('b');
    await settled(scheduler);
    assert.ok(!scheduler.busy());
  });

  test('cancelling a key that waits nowhere says nothing', () => {
    const { scheduler } = recorded();
    let said = false;
    scheduler.on('settled', () => { said = true; });
    scheduler.cancel('none');
    assert.ok(!said);
  });

  test('a check that fails goes to onError and settles', async () => {
    const failing = new Error('broken');
    const errors = [];
    const scheduler = new Scheduler({ delay: 1, run: () => { throw failing; }, onError: (error, key) => errors.push([error, key]) });
    scheduler.schedule('a');
    await settled(scheduler);
    assert.deepStrictEqual(errors, [[failing, 'a']]);
    assert.ok(!scheduler.busy());
  });

  test('dispose gives up every waiting and running check', async () => {
    const { scheduler, runs } = recorded();
    scheduler.schedule('a');
    await tick(20);
    scheduler.schedule('b');
    scheduler.dispose();
    assert.ok(runs[0].signal.aborted);
    await tick(20);
    assert.strictEqual(runs.length, 1, 'the waiting check never starts');
    assert.ok(!scheduler.busy());
  });
});
