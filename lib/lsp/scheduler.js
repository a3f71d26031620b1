'use strict';
// Runs a check per key after a quiet spell. Asking again for a key starts
// its wait anew and gives up the check it has queued or running, so that a
// newer edit never waits behind an older one. Tells when a key's check
// ends or is given up ('settled', key), so that those waiting for what
// checks find look again.
const EventEmitter = require('events');

class Scheduler extends EventEmitter {
  #delay;
  #run;
  #onError;
  #keys = new Map(); // key -> { timer, controller }

  // `run(key, signal)` does one check; `signal` aborts when it is
  // superseded. A check that fails goes to `onError(error, key)`.
  constructor({ delay, run, onError }) {
    super();
    this.#delay = delay;
    this.#run = run;
    this.#onError = onError;
  }

  schedule(key) {
    const state = this.#stop(key) || {};
    this.#keys.set(key, state);
    state.timer = setTimeout(() => {
      state.timer = null;
      const controller = new AbortController();
      state.controller = controller;
      Promise.resolve().then(() => this.#run(key, controller.signal)).catch((error) => {
        if (error.name !== 'AbortError') this.#onError(error, key);
      }).finally(() => {
        if (state.controller === controller) this.#keys.delete(key);
        this.emit('settled', key);
      });
    }, this.#delay);
  }

  // Whether any check waits or runs.
  busy() {
    return this.#keys.size > 0;
  }

  // Drops the key's waiting or running check.
  cancel(key) {
    if (!this.#stop(key)) return;
    this.#keys.delete(key);
    this.emit('settled', key);
  }

  dispose() {
    for (const key of [...this.#keys.keys()]) this.cancel(key);
  }

  #stop(key) {
    const state = this.#keys.get(key);
    if (!state) return null;
    clearTimeout(state.timer);
    if (state.controller) state.controller.abort();
    state.controller = null;
    return state;
  }
}

module.exports = { Scheduler };
