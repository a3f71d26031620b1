'use strict';
// The module's WebAssembly build, loaded where no native module fits this
// system or when TOLVI_BACKEND=wasm, with the native module's exports and
// their behaviour: its calls stay synchronous. The instance lives in a
// worker thread whose stack is as large as the native engine thread's,
// since the engine's parser and compiler recurse on it as deep as scripts
// nest; each call is sent there, and this thread waits for the answer.
// After a fault (a trap) the worker is thrown away with the objects in it,
// and the next object starts a fresh one.
const fs = require('fs');
const path = require('path');
const { Worker, MessageChannel, receiveMessageOnPort } = require('worker_threads');

// As reserved for the native engine thread: only what deep scripts touch
// costs memory.
const STACK_MB = 1024;
// Where the build is: prebuilds/wasm32 of the package, two folders up from
// lib/wasm, or one up from the one file the VS Code extension bundles this
// into (where worker.js is bundled beside it).
const BUILD = [path.join(__dirname, '..', '..'), path.join(__dirname, '..')]
  .map((dir) => path.join(dir, 'prebuilds', 'wasm32'))
  .find((dir) => fs.existsSync(path.join(dir, 'tolvi.wasm')));

let worker = null;
let shape = null;
let nextId = 1;

function start() {
  const { port1, port2 } = new MessageChannel();
  const state = new SharedArrayBuffer(4);
  const thread = new Worker(path.join(__dirname, 'worker.js'), {
    workerData: { port: port2, state, build: BUILD },
    transferList: [port2],
    resourceLimits: { stackSizeMb: STACK_MB },
  });
  // Idle, it keeps no process alive.
  thread.unref();
  port1.unref();
  worker = { thread, port: port1, flag: new Int32Array(state), generation: {} };
}

// What cannot cross to the worker as it is (functions, symbols) crosses as a
// stand-in that the module treats as it would treat them: as neither a
// string nor an options object.
const STAND_IN = '\u0000tolvi:stand-in';
function portable(value, seen = new Set()) {
  if (typeof value === 'function' || typeof value === 'symbol') return { [STAND_IN]: typeof value };
  if (value === null || typeof value !== 'object' || ArrayBuffer.isView(value) || value instanceof ArrayBuffer ||
      seen.has(value)) return value;
  seen.add(value);
  if (Array.isArray(value)) return value.map((item) => portable(item, seen));
  return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, portable(item, seen)]));
}

function send(call) {
  if (!worker) start();
  const { port, flag } = worker;
  port.postMessage({ ...call, args: call.args && call.args.map((arg) => portable(arg)) });
  if (call.op === 'free') return undefined;
  // The worker posts its answer, then raises the flag; a wait that ends
  // early (the thread being terminated) finds no answer and waits again.
  let reply;
  for (;;) {
    const received = receiveMessageOnPort(port);
    if (received) {
      reply = received.message;
      break;
    }
    Atomics.wait(flag, 0, 0, 100);
    Atomics.store(flag, 0, 0);
  }
  if (reply.broken) {
    worker.thread.terminate();
    worker = null;
  }
  if (reply.error) {
    const { name, message, properties } = reply.error;
    const Type = { TypeError, RangeError }[name] || Error;
    const error = new Type(message);
    if (!(name in { TypeError: 1, RangeError: 1, Error: 1 })) error.name = name;
    throw Object.assign(error, properties);
  }
  return reply.value;
}

const freed = new FinalizationRegistry(({ id, generation }) => {
  if (worker && worker.generation === generation) send({ op: 'free', id });
});

// A class of the module's, standing for the one in the worker.
function proxyClass(className, { methods, statics }) {
  const ids = new WeakMap();
  function Class(...args) {
    if (!new.target) throw new TypeError("Class constructors cannot be invoked without 'new'");
    const id = nextId++;
    send({ op: 'new', id, className, args });
    ids.set(this, { id, generation: worker.generation });
    freed.register(this, { id, generation: worker.generation });
  }
  Object.defineProperty(Class, 'name', { value: className });
  for (const method of methods) {
    Object.defineProperty(Class.prototype, method, {
      value: {
        [method](...args) {
          const self = ids.get(this);
          if (!self) throw new TypeError('Illegal invocation');
          if (!worker || worker.generation !== self.generation) {
            throw new Error(`tolvi: this ${className} was lost with the WebAssembly instance after a fault in it`);
          }
          return send({ op: 'call', id: self.id, method, args });
        },
      }[method],
      writable: true,
      configurable: true,
    });
  }
  for (const method of statics) {
    Object.defineProperty(Class, method, {
      value: { [method]: (...args) => send({ op: 'static', className, method, args }) }[method],
      writable: true,
      configurable: true,
    });
  }
  return Class;
}

shape = send({ op: 'shape' });
module.exports = { Database: proxyClass('Database', shape.Database) };
Object.defineProperty(module.exports, 'IncludeResolver', { value: proxyClass('IncludeResolver', shape.IncludeResolver) });
