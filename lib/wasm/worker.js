'use strict';
// The thread that holds the WebAssembly instance for ./index.js: it runs
// each call it is sent on the module's own objects and answers on the same
// port, then wakes the caller, which waits for the answer.
const { workerData } = require('worker_threads');
const { load } = require('./instance');

const { port, state, build } = workerData;
const native = load(build);
const flag = new Int32Array(state);
const objects = new Map(); // id -> a Database or an IncludeResolver

// The values ./index.js could not send as they are, made again.
const STAND_IN = '\u0000tolvi:stand-in';
function restored(value) {
  if (value === null || typeof value !== 'object' || ArrayBuffer.isView(value) || value instanceof ArrayBuffer) return value;
  if (value[STAND_IN]) return value[STAND_IN] === 'symbol' ? Symbol('stand-in') : function standIn() {};
  if (Array.isArray(value)) return value.map(restored);
  return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, restored(item)]));
}

function errorOf(error) {
  const { name, message, ...properties } = error instanceof Error ? error : { message: String(error) };
  return { name: error && error.name ? error.name : 'Error', message, properties: { ...properties } };
}

function run({ op, id, className, method, args: sent }) {
  const args = sent && sent.map(restored);
  switch (op) {
    case 'shape':
      return Object.fromEntries(Object.entries(native).concat([['IncludeResolver', native.IncludeResolver]])
        .map(([name, cls]) => [name, {
          methods: Object.getOwnPropertyNames(cls.prototype).filter((key) => key !== 'constructor'),
          statics: Object.getOwnPropertyNames(cls).filter((key) => typeof cls[key] === 'function'),
        }]));
    case 'new':
      objects.set(id, new native[className](...args));
      return undefined;
    case 'call':
      return objects.get(id)[method](...args);
    case 'static':
      return native[className][method](...args);
    case 'free':
      objects.delete(id);
      return undefined;
    default:
      throw new Error(`unknown call ${op}`);
  }
}

port.on('message', (call) => {
  let reply;
  try {
    reply = { value: run(call) };
  } catch (error) {
    // A trap leaves the instance's own stack and heap as they were at the
    // fault: nothing more can run on it.
    reply = { error: errorOf(error), broken: error instanceof WebAssembly.RuntimeError || error instanceof RangeError };
  }
  if (call.op !== 'free') {
    port.postMessage(reply);
    Atomics.store(flag, 0, 1);
    Atomics.notify(flag, 0);
  }
  if (reply.broken) process.exit(1);
});
