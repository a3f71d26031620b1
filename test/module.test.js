'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { execFileSync } = require('child_process');
const { Worker } = require('worker_threads');

const native = require('../build/Release/tolvi-native.node');
const tolvi = require('..');

test('the package main exports the native class and nothing else', () => {
  assert.deepStrictEqual(Object.keys(tolvi), ['Database']);
  // It stands for the native class, which it makes without an engine named.
  const db = new tolvi.Database();
  assert.strictEqual(Object.getPrototypeOf(db), native.Database.prototype);
  assert.strictEqual(tolvi.Database.prototype, native.Database.prototype);
  assert.strictEqual(tolvi.Database.name, 'Database');
  assert.ok(db instanceof tolvi.Database && db instanceof native.Database);
  assert.throws(() => tolvi.Database(), { name: 'TypeError', message: "Class constructors cannot be invoked without 'new'" });
});

test('exports hold exactly the class Database', () => {
  assert.deepStrictEqual(Object.keys(native), ['Database']);
  assert.strictEqual(typeof native.Database, 'function');
  assert.strictEqual(native.Database.name, 'Database');
});

test('the prototype carries the methods, none enumerable or writable', () => {
  const proto = native.Database.prototype;
  const methods = ['reset', 'loadScript', 'build', 'messages', 'symbols', 'declarations', 'configMessages', 'printInterface'];
  assert.deepStrictEqual(Object.getOwnPropertyNames(proto).filter((n) => n !== 'constructor'), methods);
  for (const name of methods) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    assert.strictEqual(typeof d.value, 'function', name);
    assert.deepStrictEqual([d.enumerable, d.writable, d.configurable],
      [false, false, false], name);
  }
  assert.deepStrictEqual(Object.keys(new native.Database()), []);
});

test('calling the class without new throws the exact TypeError', () => {
  assert.throws(() => native.Database(), {
    name: 'TypeError',
    message: "Class constructors cannot be invoked without 'new'",
  });
});

test('constructor arguments are ignored', () => {
  const db = new native.Database('x', 1, {});
  db.loadScript('a', 'int f() { return 1; }');
  assert.strictEqual(db.build(), 0);
  assert.deepStrictEqual(db.messages(), []);
});

test('a method called on a foreign this throws and changes nothing', () => {
  // V8's receiver check on the class's methods refuses the call before
  // the native side could try to unwrap the object.
  const db = new native.Database();
  for (const name of ['reset', 'loadScript', 'build', 'messages']) {
    for (const receiver of [{}, Object.create(native.Database.prototype)]) {
      assert.throws(() => db[name].call(receiver, 'a', 'b'),
        { name: 'TypeError', message: 'Illegal invocation' }, name);
    }
  }
});

test('the shared object registers itself and exports no napi_register_module_v1', () => {
  const file = path.join(__dirname, '..', 'build', 'Release', 'tolvi-native.node');
  const symbols = execFileSync('nm', ['-D', '--defined-only', file], { encoding: 'utf8' });
  assert.doesNotMatch(symbols, /napi_register_module_v1/);
});

test('each worker thread gets its own class, and they work side by side', async () => {
  const code = `
    const { parentPort } = require('worker_threads');
    const { Database } = require(${JSON.stringify(path.join(__dirname, '..'))});
    const db = new Database();
    // A worker's stack is smaller than the main thread's: nesting that does
    // not fit it must still compile.
    const deep = [];
    for (const n of [300, 1000, 20000]) {
      db.reset();
      db.loadScript('d', 'int f() { return ' + '('.repeat(n) + '1' + ')'.repeat(n) + '; }');
      db.build();
      deep.push(db.messages().length);
    }
    db.reset();
    db.loadScript('w', 'void f() { y = 1; }');
    db.build();
    parentPort.postMessage({ messages: db.messages(), deep });`;
  const runs = [1, 2, 3].map(() => new Promise((resolve, reject) => {
    const worker = new Worker(code, { eval: true });
    worker.once('message', resolve);
    worker.once('error', reject);
  }));
  const results = await Promise.all(runs);
  for (const { messages, deep } of results) {
    assert.deepStrictEqual(messages.map((m) => m.message),
      ['Compiling void f()', "No matching symbol 'y'"]);
    assert.deepStrictEqual(deep, [0, 0, 0]);
  }
  // The main environment's class still works after the workers are gone.
  const db = new native.Database();
  db.loadScript('m', 'void f() {}');
  db.build();
  assert.deepStrictEqual(db.messages(), []);
});

test('objects are collected by the garbage collector and freed', async () => {
  assert.ok(global.gc, 'run with --expose-gc');
  let collected = 0;
  const registry = new FinalizationRegistry(() => { collected++; });
  for (let i = 0; i < 200; i++) {
    const db = new native.Database();
    db.loadScript('s', 'class A { A@ next; } A a; void f() { a.next = a; }');
    db.build();
    registry.register(db, i);
  }
  for (let i = 0; i < 10 && collected < 200; i++) {
    global.gc();
    await new Promise((resolve) => setImmediate(resolve));
  }
  assert.ok(collected > 150, `collected ${collected} of 200`);
});
