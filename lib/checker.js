'use strict';
// Checks scripts in a child process of its own, so that no script can block,
// hang or crash the host: a check past its time limit, or one whose process
// dies, ends with one error diagnostic, and the next check gets a new child.
const { fork } = require('child_process');
const path = require('path');

const CHILD = path.join(__dirname, 'checker-child.js');
// A child that has not loaded the module by then is taken for dead. Its
// start does not count against a check's timeout.
const STARTUP_LIMIT = 30000;

const failure = (message) => [{ section: '', row: 0, col: 0, type: 0, message }];

function validateSections(sections) {
  if (!Array.isArray(sections)) {
    throw new TypeError('sections must be an array of { name, code }');
  }
  sections.forEach((section, index) => {
    if (section === null || typeof section !== 'object' ||
        typeof section.name !== 'string' || typeof section.code !== 'string') {
      throw new TypeError(`sections[${index}] must be { name: string, code: string }`);
    }
  });
  return sections.map(({ name, code }) => ({ name, code }));
}

class Checker {
  #timeout;
  #child = null;
  #queue = Promise.resolve();
  #closed = false;
  #current = null; // settles the check in progress when its child goes away

  constructor({ timeout = 10000 } = {}) {
    if (typeof timeout !== 'number' || !(timeout > 0) || timeout > 2 ** 31 - 1) {
      throw new RangeError('timeout must be a positive number of milliseconds');
    }
    this.#timeout = timeout;
  }

  // Resolves with the diagnostics of `sections` ([{ name, code }, ...])
  // loaded in order and built on a fresh Database. Checks run one at a time.
  check(sections) {
    if (this.#closed) return Promise.reject(new Error('The checker is closed'));
    let copy;
    try {
      copy = validateSections(sections);
    } catch (error) {
      return Promise.reject(error);
    }
    const result = this.#queue.then(() => this.#run(copy));
    this.#queue = result.catch(() => {});
    return result;
  }

  // Ends the child process. Checks not finished yet are rejected.
  close() {
    this.#closed = true;
    this.#stopChild(new Error('The checker is closed'));
  }

  #run(sections) {
    if (this.#closed) return Promise.reject(new Error('The checker is closed'));
    return new Promise((resolve, reject) => {
      const child = this.#ensureChild();
      const current = { resolve, reject, timer: null };
      this.#current = current;
      child.whenReady(() => {
        current.timer = setTimeout(() => {
          this.#stopChild(null);
          this.#settle('resolve', failure(`The check was stopped after ${this.#timeout} ms: ` +
            'the scripts took too long to compile'));
        }, this.#timeout);
        child.send({ sections });
      });
    });
  }

  #settle(how, value) {
    const current = this.#current;
    if (!current) return;
    this.#current = null;
    clearTimeout(current.timer);
    current[how](value);
  }

  #ensureChild() {
    if (this.#child) return this.#child;
    const child = fork(CHILD, [], {
      stdio: ['ignore', 'ignore', 'inherit', 'ipc'],
      serialization: 'advanced',
    });
    let ready = false;
    let onReady = null;
    child.whenReady = (start) => (ready ? start() : (onReady = start));
    const startup = setTimeout(() => {
      this.#stopChild(null);
      this.#settle('resolve', failure('The checker process did not start'));
    }, STARTUP_LIMIT);
    child.on('message', (reply) => {
      if (this.#child !== child) return; // a late word from a child let go
      if (reply.ready) {
        ready = true;
        clearTimeout(startup);
        if (onReady) onReady();
      } else if (reply.error) {
        this.#settle('reject', new Error(reply.error));
      } else {
        this.#settle('resolve', reply.messages);
      }
    });
    child.on('exit', (code, signal) => {
      clearTimeout(startup);
      if (this.#child !== child) return;
      this.#child = null;
      const how = signal ? `was killed by ${signal}` : `exited with code ${code}`;
      this.#settle('resolve', failure(`The checker process ${how} while checking`));
    });
    child.on('error', () => {}); // 'exit' follows and reports it
    // An idle checker does not keep Node running; a check's timers do.
    child.unref();
    child.channel.unref();
    this.#child = child;
    return child;
  }

  #stopChild(error) {
    const child = this.#child;
    this.#child = null;
    if (child) child.kill('SIGKILL');
    if (error) this.#settle('reject', error);
  }
}

module.exports = { Checker };
