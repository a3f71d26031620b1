'use strict';
const fs = require('fs');
const path = require('path');
// A fuzz case is a list of calls on one fresh Database:
//   ['load', name, code] | ['build'] | ['build', 'symbols'] | ['reset'] | ['messages']
// (a build that records symbols and packs them, which the driver makes as a
// plain build: recording changes no diagnostic).
// run makes them through the module and returns what each ['messages'] read,
// each diagnostic as [section, row, col, type, message] (the driver's form).
// With config 'standard' the Database checks against the standard interface
// (that engine's own, with `engine` given); any other text is the interface
// itself.
const { DEFAULT_ENGINE, resolveEngine } = require('../lib/engines');

const standardFile = (engine) => {
  const version = resolveEngine(engine);
  return path.join(__dirname, '..', 'interfaces', ...(version === DEFAULT_ENGINE ? [] : [version]), 'standard.cfg');
};
function run(Database, calls, config, engine) {
  const text = config === 'standard' ? fs.readFileSync(standardFile(engine), 'utf8') : config;
  const db = new Database({ engine, ...(text === undefined ? {} : { config: text }) });
  const read = [];
  for (const [call, name, code] of calls) {
    if (call === 'load') db.loadScript(name, code);
    else if (call === 'build' && name === 'symbols') {
      db.build({ symbols: true });
      db.symbols({ packed: true });
    } else if (call === 'build') db.build();
    else if (call === 'reset') db.reset();
    else read.push(db.messages().map((m) => [m.section, m.row, m.col, m.type, m.message]));
  }
  return read;
}

// The same calls in bench/driver.cpp's "calls" file format.
function driverFile(calls) {
  const parts = [];
  for (const [call, name, code] of calls) {
    if (call === 'load') {
      const nameBytes = Buffer.from(name);
      const codeBytes = Buffer.from(code);
      parts.push(Buffer.from(`L ${nameBytes.length} ${codeBytes.length}\n`), nameBytes, codeBytes);
    } else {
      parts.push(Buffer.from({ build: 'B', reset: 'R', messages: 'M' }[call] + '\n'));
    }
  }
  return Buffer.concat(parts);
}

// The calls fuzz/engine.cpp makes for one libFuzzer input: scripts split
// at the byte 0x01, the first byte picking the shape. Bytes that are not
// UTF-8 reach the module as U+FFFD, as from any JavaScript string.
function fromCoverageInput(data) {
  const scripts = [[]];
  for (const byte of data.subarray(1)) {
    if (byte === 1 && scripts.length < 3) scripts.push([]);
    else scripts[scripts.length - 1].push(byte);
  }
  const names = ['main.as', 'dir/s.as', 's'];
  const loads = scripts.map((bytes, i) => ['load', names[i], Buffer.from(bytes).toString('utf8')]);
  const shape = data[0] || 0;
  const build = shape & 8 ? ['build', 'symbols'] : ['build'];
  const calls = [...loads, build];
  if (shape & 1) calls.push(build);
  if (shape & 2) calls.push(['reset'], ...(shape & 4 ? loads : []), build);
  return [...calls, ['messages']];
}

// Saved cases name the include tree as $INCLUDES, so that they hold in any
// checkout; the tree is also the current directory they run in.
const includeDir = path.join(__dirname, '..', 'test', 'fixtures', 'fuzz', 'includes');
const toSaved = (value) => JSON.stringify(value, null, 1).split(includeDir).join('$INCLUDES');
const fromSaved = (text) => JSON.parse(text.split('$INCLUDES').join(includeDir));

// The same calls with every build recording symbols.
const recording = (calls) => calls.map((call) => (call[0] === 'build' ? ['build', 'symbols'] : call));

module.exports = { run, recording, driverFile, fromCoverageInput, includeDir, toSaved, fromSaved };
