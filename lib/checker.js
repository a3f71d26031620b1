'use strict';
// Checks scripts in child processes of their own, so that no script can
// block, hang or crash the host. A pool of `jobs` processes takes checks in
// the order they come. A check past its time limit, or one whose process
// dies, ends with one error diagnostic, and that process is replaced.
const { fork } = require('child_process');
const fs = require('fs');
const { decodeDiagnostics } = require('./wire');
const { resolveEngine } = require('./engines');
const path = require('path');

const CHILD = path.join(__dirname, 'checker-child.js');
// A child that has not loaded the module by then is taken for dead. Its
// start does not count against a check's timeout.
const STARTUP_LIMIT = 30000;
// A child makes short-lived garbage on every check. V8 would grow its young
// generation to 16 MiB per half for it; 1 MiB keeps the process flat at no
// measurable cost (bench/child-memory.js).
const CHILD_FLAGS = ['--max-semi-space-size=1'];

const failure = (message) => [{ section: '', row: 0, col: 0, type: 0, message }];

// The engine refused the config: the message (each refusal on a line of
// its own), and where the first is (`section`, `row`, `col` as in a
// diagnostic; row 0 when there is no line); `refusals` lists each as
// { section, row, col, reason, message, dependent }.
class ConfigError extends Error {
  constructor(message, { section, row, col, refusals }) {
    super(message);
    this.name = 'ConfigError';
    Object.assign(this, { section, row, col });
    this.refusals = refusals || [{ section, row, col, reason: message, message, dependent: false }];
  }
}

function abortError(signal) {
  const error = new Error('The check was aborted', { cause: signal.reason });
  error.name = 'AbortError';
  error.code = 'ABORT_ERR';
  return error;
}

function validateSections(sections) {
  if (!Array.isArray(sections)) {
    throw new TypeError('sections must be an array of { name, code }');
  }
  return sections.map((section, index) => {
    if (section === null || typeof section !== 'object' || typeof section.name !== 'string' ||
        !(typeof section.code === 'string' || section.code instanceof Uint8Array)) {
      throw new TypeError(`sections[${index}] must be { name: string, code: string | Uint8Array }`);
    }
    return { name: section.name, code: section.code };
  });
}

function validateOptions({
  timeout = 10000, config, defines = [], includePaths, includeExtension, includeWithin, prelude, jobs = 1, engine: version,
}) {
  if (typeof timeout !== 'number' || !(timeout > 0) || timeout > 2 ** 31 - 1) {
    throw new RangeError('timeout must be a positive number of milliseconds');
  }
  if (!Number.isInteger(jobs) || jobs < 1) {
    throw new RangeError('jobs must be a positive whole number');
  }
  const isEntry = (entry) => typeof entry === 'string' ||
    (entry !== null && typeof entry === 'object' && typeof entry.name === 'string' && typeof entry.text === 'string');
  if (config !== undefined && !(isEntry(config) || (Array.isArray(config) && config.every(isEntry)))) {
    throw new TypeError('config must be the text of an interface dump or of declarations, ' +
      '{ name, text }, or an array of them');
  }
  if (!Array.isArray(defines) || !defines.every((word) => typeof word === 'string')) {
    throw new TypeError('defines must be an array of strings');
  }
  if (includePaths !== undefined &&
      !(Array.isArray(includePaths) && includePaths.every((folder) => typeof folder === 'string'))) {
    throw new TypeError('includePaths must be an array of strings');
  }
  if (includeExtension !== undefined && typeof includeExtension !== 'string') {
    throw new TypeError('includeExtension must be a string');
  }
  if (includeWithin !== undefined &&
      !(Array.isArray(includeWithin) && includeWithin.every((folder) => typeof folder === 'string'))) {
    throw new TypeError('includeWithin must be an array of strings');
  }
  if (prelude !== undefined) {
    try {
      validateSections(prelude);
    } catch {
      throw new TypeError('prelude must be an array of { name, code }');
    }
  }
  const engine = { defines };
  // Refused here, with the engines known, rather than in each process.
  if (version !== undefined) engine.engine = resolveEngine(version);
  // Relative folders are this process's, whatever a child's directory.
  const folders = includePaths && includePaths.map((folder) => path.resolve(folder));
  const within = includeWithin && includeWithin.map((folder) => path.resolve(folder));
  const given = { config, includePaths: folders, includeExtension, includeWithin: within, prelude };
  for (const [key, value] of Object.entries(given)) {
    if (value !== undefined) engine[key] = value;
  }
  return { timeout, jobs, engine };
}

// The folder a child starts in: this process's, which relative names are
// resolved against, while it exists (a folder removed and made again is the
// one its name now names); else the root of the file system, for a process
// cannot even start in a folder that is gone.
function childFolder() {
  try {
    const cwd = process.cwd();
    if (fs.statSync(cwd).isDirectory()) return cwd;
  } catch {
    // gone
  }
  return path.parse(CHILD).root;
}

function startChild() {
  const child = fork(CHILD, [], {
    cwd: childFolder(),
    stdio: ['ignore', 'ignore', 'inherit', 'ipc'],
    serialization: 'advanced',
    execArgv: CHILD_FLAGS,
  });
  // Until a Checker adopts it, it neither keeps Node running nor dies
  // unheard.
  child.on('error', () => {});
  child.unref();
  child.channel.unref();
  return child;
}

// A process started ahead of the first check (see prestart), not yet taken.
let spare = null;

// Starts a checker process now, for the first Checker to take, so that its
// boot (a Node process's own, and loading the module) overlaps with what the
// caller does meanwhile, such as reading its files. Unused, it ends with
// this process.
function prestart() {
  if (spare === null) spare = startChild();
}

function takeChild() {
  const child = spare && spare.exitCode === null && spare.signalCode === null ? spare : startChild();
  spare = null;
  return child;
}

// One child process of the pool, running one check at a time.
class CheckerProcess {
  #child = null;
  #job = null;
  #timer = null;
  #options;
  #onIdle;

  constructor(options, onIdle) {
    this.#options = options;
    this.#onIdle = onIdle;
  }

  get busy() {
    return this.#job !== null;
  }

  run(job) {
    this.#job = job;
    const child = this.#ensureChild();
    // The request goes at once, behind the engine's options, so that a
    // child still booting starts on it without another round trip; the
    // time limit counts from when it is ready.
    child.send(job.request);
    child.whenReady(() => {
      if (this.#job !== job) return;
      this.#timer = setTimeout(() => {
        this.#stopChild();
        this.#fail(job.request.print
          ? `Printing the interface was stopped after ${this.#options.timeout} ms`
          : `The check was stopped after ${this.#options.timeout} ms: the scripts took too long to compile`);
      }, this.#options.timeout);
    });
  }

  // Gives up the running check: its child is killed and its answer, if any,
  // is never read. The next check starts a new child.
  abandon() {
    this.#stopChild();
    clearTimeout(this.#timer);
    this.#job = null;
  }

  close(error) {
    this.#stopChild();
    this.#finish('reject', error);
  }

  // Ends the job with `value`; a resolved check that asked for symbols gets
  // { messages: value, symbols } (null when the check did not finish).
  #finish(how, value, symbols = null) {
    const job = this.#job;
    if (!job) return;
    this.#job = null;
    clearTimeout(this.#timer);
    job[how](how === 'resolve' && job.request.symbols ? { messages: value, symbols } : value);
    this.#onIdle();
  }

  // A check that cannot finish resolves with one error diagnostic that says
  // why; printing the interface, which has no diagnostics, rejects with it.
  #fail(message) {
    if (this.#job?.request.print) this.#finish('reject', new Error(message));
    else this.#finish('resolve', failure(message));
  }

  #ensureChild() {
    if (this.#child) return this.#child;
    const child = takeChild();
    let ready = false;
    let onReady = null;
    child.whenReady = (start) => (ready ? start() : (onReady = start));
    const startup = setTimeout(() => {
      this.#stopChild();
      this.#fail('The checker process did not start');
    }, STARTUP_LIMIT);
    child.on('message', (reply) => {
      if (this.#child !== child) return; // a late word from a child let go
      if (reply.ready) {
        ready = true;
        clearTimeout(startup);
        if (onReady) onReady();
      } else if (reply.error) {
        // A Database that cannot be made fails every check the same way.
        if (!ready) this.#stopChild();
        this.#finish('reject', reply.refusal ? new ConfigError(reply.error, reply.refusal) : new Error(reply.error));
      } else if (reply.printed !== undefined) {
        this.#finish('resolve', reply.printed);
      } else if (reply.configMessages !== undefined) {
        this.#finish('resolve', reply.configMessages);
      } else {
        const unpack = reply.symbols && this.#job && !this.#job.request.packed;
        this.#finish('resolve', decodeDiagnostics(reply.messages),
          unpack ? require('./index').Database.unpackSymbols(reply.symbols) : reply.symbols || null);
      }
    });
    child.on('exit', (code, signal) => {
      clearTimeout(startup);
      if (this.#child !== child) return;
      this.#child = null;
      const how = signal ? `was killed by ${signal}` : `exited with code ${code}`;
      this.#fail(`The checker process ${how} while ${this.#job?.request.print ? 'printing the interface' : 'checking'}`);
    });
    // An error is followed by 'exit', which reports it. An idle checker
    // does not keep Node running; a check's timers do.
    child.send({ engine: this.#options.engine });
    this.#child = child;
    return child;
  }

  #stopChild() {
    const child = this.#child;
    this.#child = null;
    if (child) child.kill('SIGKILL');
  }
}

class Checker {
  #options;
  #workers = [];
  #queue = []; // jobs not started yet, oldest first
  #closed = false;
  // The config's refusal, once a process met it: every check fails alike,
  // with no process started for it.
  #refusal = null;

  constructor(options = {}) {
    this.#options = validateOptions(options);
  }

  // Resolves with the diagnostics of `sections` ([{ name, code }, ...])
  // loaded in order and built, as on a fresh Database: what loading
  // reported, then what the build reported. With `symbols`, resolves with
  // { messages, symbols }: those and what the compiler resolved, as
  // Database's symbols() gives them, or with `packed` as
  // symbols({ packed: true }) does, for Database.unpackSymbols() later.
  check(sections, { signal, symbols = false, packed = false } = {}) {
    let copy;
    try {
      copy = validateSections(sections);
    } catch (error) {
      return Promise.reject(error);
    }
    if (typeof symbols !== 'boolean') return Promise.reject(new TypeError('symbols must be a boolean'));
    if (typeof packed !== 'boolean') return Promise.reject(new TypeError('packed must be a boolean'));
    return this.#enqueue({ sections: copy, symbols, packed }, signal);
  }

  // Resolves with the interface of the config as one declaration file, as
  // Database's printInterface() writes it, configured in a checker's process.
  printInterface({ signal } = {}) {
    return this.#enqueue({ print: true }, signal);
  }

  // Resolves with what is worth saying of the config the engine took, as
  // Database's configMessages() gives it: warnings and information on its
  // entries, each as a diagnostic.
  configMessages({ signal } = {}) {
    return this.#enqueue({ configMessages: true }, signal);
  }

  #enqueue(request, signal) {
    if (this.#closed) return Promise.reject(new Error('The checker is closed'));
    if (this.#refusal) return Promise.reject(this.#refusal);
    if (signal && signal.aborted) return Promise.reject(abortError(signal));
    return new Promise((resolve, reject) => {
      const job = { request, worker: null };
      const onAbort = () => {
        const index = this.#queue.indexOf(job);
        if (index >= 0) this.#queue.splice(index, 1);
        if (job.worker) job.worker.abandon();
        reject(abortError(signal));
        this.#dispatch();
      };
      const done = () => signal && signal.removeEventListener('abort', onAbort);
      job.resolve = (value) => { done(); resolve(value); };
      job.reject = (error) => {
        done();
        reject(error);
        if (error instanceof ConfigError && !this.#refusal) this.#refuse(error);
      };
      if (signal) signal.addEventListener('abort', onAbort, { once: true });
      this.#queue.push(job);
      this.#dispatch();
    });
  }

  // Ends the child processes. Checks not finished yet are rejected.
  close() {
    this.#closed = true;
    const closed = () => new Error('The checker is closed');
    for (const worker of this.#workers) worker.close(closed());
    for (const job of this.#queue) job.reject(closed());
    this.#queue = [];
  }

  #refuse(error) {
    this.#refusal = error;
    const queued = this.#queue;
    this.#queue = [];
    for (const job of queued) job.reject(error);
  }

  #dispatch() {
    while (this.#queue.length > 0 && !this.#closed) {
      let worker = this.#workers.find((candidate) => !candidate.busy);
      if (!worker && this.#workers.length < this.#options.jobs) {
        worker = new CheckerProcess(this.#options, () => this.#dispatch());
        this.#workers.push(worker);
      }
      if (!worker) return;
      const job = this.#queue.shift();
      job.worker = worker;
      worker.run(job);
    }
  }
}

module.exports = { Checker, ConfigError, prestart };
