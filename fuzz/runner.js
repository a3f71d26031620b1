'use strict';
// A child process of the fuzzer: reads one JSON case { calls, config, engine }
// per line on stdin (config 'standard' for the standard interface), runs
// it through the module and answers a line { ms } once it is done, then one
// JSON line { ms, result } or { ms, error }. A crash or a hang takes only this process with it. Each
// case's Database is collected and finalised before its answer, so that the
// teardown counts with the case that caused it. The fuzzer sends a case
// only once the last one is answered.
//   node --expose-gc fuzz/runner.js MODULE
const path = require('path');
const readline = require('readline');
const { run } = require('./calls');

const { Database } = require(path.resolve(process.argv[2]));
const lines = readline.createInterface({ input: process.stdin, crlfDelay: Infinity });
const turn = () => new Promise(setImmediate);
lines.on('line', async (line) => {
  const started = process.hrtime.bigint();
  let reply;
  try {
    const { calls, config, engine } = JSON.parse(line);
    reply = { result: run(Database, calls, config, engine) };
  } catch (error) {
    reply = { error: String(error && error.message) };
  }
  global.gc();
  await turn();
  await turn();
  reply.ms = Number(process.hrtime.bigint() - started) / 1e6;
  // First that the case is done, since turning a few hundred thousand
  // messages into JSON takes time of its own; then what it read.
  process.stdout.write(`${JSON.stringify({ ms: reply.ms })}\n${JSON.stringify(reply)}\n`);
});
