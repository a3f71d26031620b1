'use strict';
// What the ways from a host's interface to a check cost, each against a
// dump of the same interface, in one run: reading a 30,000-line
// registration source with --interface-from-source (and configuring from
// what it read), and configuring from a 34,000-line declaration file.
const { Database } = require('..');
const { interfaceFromSource } = require('../lib/interface-from-source');

// An interface of `classes` reference types in a namespace, each with a
// factory, `methods` methods and `properties` properties, and a global
// function for each; as a host's C++ registers it, as its dump, and as a
// declaration file with a comment on each line.
function host(classes, methods, properties) {
  const source = ['#include <angelscript.h>', '#define CHECK(call) if ((call) < 0) abort()',
    'void RegisterGame(asIScriptEngine* engine) {', '  CHECK(engine->SetDefaultNamespace("game"));'];
  const dump = ['namespace "game"'];
  const declarations = ['namespace game {'];
  for (let c = 0; c < classes; c++) {
    const name = `Thing${c}`;
    source.push(`  CHECK(engine->RegisterObjectType("${name}", 0, asOBJ_REF));`);
    dump.push(`objtype "${name}" 1`);
  }
  for (let c = 0; c < classes; c++) {
    const name = `Thing${c}`;
    const call = (what, ...args) => source.push(`  CHECK(engine->${what}(${args.join(', ')}));`);
    call('RegisterObjectBehaviour', `"${name}"`, 'asBEHAVE_FACTORY', `"${name}@ f()"`, `asFUNCTION(New${c})`, 'asCALL_CDECL');
    call('RegisterObjectBehaviour', `"${name}"`, 'asBEHAVE_ADDREF', '"void f()"', `asMETHOD(${name}, AddRef)`, 'asCALL_THISCALL');
    call('RegisterObjectBehaviour', `"${name}"`, 'asBEHAVE_RELEASE', '"void f()"', `asMETHOD(${name}, Release)`, 'asCALL_THISCALL');
    dump.push(`objbeh "${name}" 3 "${name}@ f()"`, `objbeh "${name}" 5 "void f()"`, `objbeh "${name}" 6 "void f()"`);
    declarations.push(`  // A thing of kind ${c}.`, `  class ${name} {`, `    // Makes one.`, `    ${name}();`);
    for (let m = 0; m < methods; m++) {
      const other = `Thing${(c + m + 1) % classes}`;
      const decl = `${other}@ act${m}(int count, float weight = ${m}.5f) const`;
      call('RegisterObjectMethod', `"${name}"`, `"${decl}"`, `asMETHOD(${name}, Act${m})`, 'asCALL_THISCALL');
      dump.push(`objmthd "${name}" "${other}@ act${m}(int, float = ${m}.5f) const"`);
      declarations.push(`    // Acts ${m} times.`, `    ${decl};`);
    }
    for (let p = 0; p < properties; p++) {
      call('RegisterObjectProperty', `"${name}"`, `"int field${p}"`, `asOFFSET(${name}, field${p})`);
      dump.push(`objprop "${name}" "int field${p}" 0 0`);
      declarations.push(`    // Field ${p}.`, `    int field${p};`);
    }
    declarations.push('  }');
    call('RegisterGlobalFunction', `"${name}@ find${c}(const ${name}@ near, int radius = 10)"`, `asFUNCTION(Find${c})`,
      'asCALL_CDECL');
    dump.push(`func "${name}@ find${c}(const ${name}@, int = 10)"`);
    declarations.push(`  // Finds one.`, `  ${name}@ find${c}(const ${name}@ near, int radius = 10);`);
  }
  source.push('  CHECK(engine->SetDefaultNamespace(""));', '}');
  declarations.push('}');
  return { source: `${source.join('\n')}\n`, dump: `${dump.join('\n')}\n`, declarations: `${declarations.join('\n')}\n` };
}

// Milliseconds of each of `works`, the fastest of `runs`, taking turns.
function timeEach(works, runs = 5) {
  const best = works.map(() => Infinity);
  for (let run = 0; run < runs; run++) {
    works.forEach((work, i) => {
      const started = process.hrtime.bigint();
      work();
      best[i] = Math.min(best[i], Number(process.hrtime.bigint() - started) / 1e6);
    });
  }
  return best;
}

const lines = (text) => text.split('\n').length - 1;

function fromSource() {
  const { source, dump } = host(1000, 20, 5);
  let read = null;
  const [reading, fromRead, fromDump] = timeEach([
    () => { read = interfaceFromSource([{ name: 'game.cpp', text: source }]); },
    () => new Database({ config: [{ name: 'game.d.as', text: read.text }] }),
    () => new Database({ config: dump }),
  ]);
  if (read.unread.length) throw new Error(`unread: ${read.unread[0]}`);
  console.log(`--interface-from-source, ${lines(source)} source lines: reading ${reading.toFixed(0)} ms, ` +
    `configuring from what it read ${fromRead.toFixed(0)} ms; the dump (${lines(dump)} lines) ` +
    `${fromDump.toFixed(0)} ms; reading / dump ${(reading / fromDump).toFixed(2)}x, ` +
    `reading and configuring / dump ${((reading + fromRead) / fromDump).toFixed(2)}x`);
}

function fromDeclarations() {
  const { declarations, dump } = host(760, 16, 3);
  const [declared, dumped] = timeEach([
    () => new Database({ config: [{ name: 'game.d.as', text: declarations }] }),
    () => new Database({ config: dump }),
  ]);
  console.log(`configuring from a ${lines(declarations)}-line declaration file ${declared.toFixed(0)} ms, ` +
    `from the dump (${lines(dump)} lines) ${dumped.toFixed(0)} ms, declarations / dump ` +
    `${(declared / dumped).toFixed(2)}x`);
}

fromSource();
fromDeclarations();
