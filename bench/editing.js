'use strict';
// tolvi-lsp while one types, on a root of 68 files and on one of 2,000
// realistic modules (namespaces, class hierarchies, methods over arrays
// and strings, calls across modules), side by side with the root's full
// check in one run: completion after a `.` and signature help in a call,
// each answered after an edit of the line; the diagnostics of an error
// typed inside a function's body; and, on the 2,000-file root,
// the first request (which has the root's check record what the compiler
// resolved) and the memory of the server and its checker processes.
//
// node bench/editing.js [--files N ...] [--rounds N]
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { Client, uri } = require('../test/lsp-client');
const { descendants } = require('./processes');

const argument = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const SIZES = process.argv.includes('--files')
  ? process.argv.flatMap((a, i) => (process.argv[i - 1] === '--files' ? [Number(a)] : [])) : [68, 2000];
const ROUNDS = Number(argument('--rounds', 15));
const CLI = path.join(__dirname, '..', 'bin', 'tolvi-check');
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (start) => Number(process.hrtime.bigint() - start) / 1e6;

// Module `i` of `count`: a namespace of three classes deriving from each
// other, whose methods loop over arrays and build strings, and a function
// that calls into the module before it.
function moduleText(i) {
  const ns = `game${i % 9}`;
  let text = `// Widgets of part ${i}.\n`;
  if (i > 0) text += `#include "mod${i - 1}.as"\n`;
  text += `namespace ${ns} {\n`;
  for (let c = 0; c < 3; c++) {
    const name = `Widget${i}_${c}`;
    text += `  class ${name}${c > 0 ? ` : Widget${i}_${c - 1}` : ''} {\n` +
      `    int count${c} = 0;\n    float weight${c} = 1.5f;\n    string label${c};\n    array<int> items${c};\n` +
      `    ${name}() { label${c} = "w${i}"; }\n`;
    for (let m = 0; m < 4; m++) {
      text += `    int update${c}_${m}(int step, const string &in tag) {\n` +
        `      int total = count${c};\n` +
        `      for (uint k = 0; k < items${c}.length(); k++) {\n` +
        `        total += items${c}[k] * step;\n` +
        `        if (total > 1000) { total -= ${m + 1}; }\n      }\n` +
        `      string text = tag + label${c} + total;\n` +
        `      if (text.length() > 10) weight${c} *= 0.5f;\n` +
        `      items${c}.insertLast(total);\n` +
        `      return total + int(weight${c});\n    }\n`;
    }
    text += '  }\n';
  }
  text += `  int helper${i}(int a) {\n    Widget${i}_2 w;\n    int r = w.update2_0(a, "x") + w.update1_1(a, "y");\n`;
  if (i > 0) text += `    r += game${(i - 1) % 9}::helper${i - 1}(a - 1);\n`;
  text += '    return r;\n  }\n}\n';
  return text;
}

// A project folder whose one root includes `count` modules, each the one
// before it: main.as includes the last, which reaches them all.
function root(count) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-editing-'));
  for (let i = 0; i < count; i++) fs.writeFileSync(path.join(dir, `mod${i}.as`), moduleText(i));
  fs.writeFileSync(path.join(dir, 'main.as'),
    `#include "mod${count - 1}.as"\nvoid main() { game${(count - 1) % 9}::helper${count - 1}(3); }\n`);
  fs.writeFileSync(path.join(dir, 'tolvi.json'), JSON.stringify({ roots: ['main.as'], config: 'standard' }));
  return dir;
}

// The fastest of `rounds` runs of tolvi-check on the folder, in ms.
function fullCheck(dir, rounds = 3) {
  const times = [];
  for (let r = 0; r < rounds; r++) {
    const start = process.hrtime.bigint();
    try {
      execFileSync(process.execPath, [CLI], { cwd: dir, stdio: 'ignore' });
    } catch {
      // errors exit with 1; the time counts all the same
    }
    times.push(ms(start));
  }
  return Math.min(...times);
}

// The server's own check times of the root, from its log.
const checkTimes = (client) => client.log.map((line) => /^tolvi: checked .*main\.as: .* in (\d+) ms/.exec(line))
  .filter(Boolean).map((match) => Number(match[1]));

async function measure(count) {
  const dir = root(count);
  const full = fullCheck(dir);
  const client = new Client();
  try {
    await client.initialize({ folder: dir });
    const file = path.join(dir, 'mod3.as');
    const text = fs.readFileSync(file, 'utf8');
    await client.open(file, text);
    await client.waitFor(file, () => true);
    const request = (method, params) => client.connection.sendRequest(method, { textDocument: { uri: uri(file) }, ...params });
    const lines = text.split('\n');
    const row = lines.findIndex((line) => line.includes('Widget3_2 w;')) + 1; // the line after it, in helper3
    // The first request: the root is checked again, recording.
    let start = process.hrtime.bigint();
    await request('textDocument/hover', { position: { line: row - 1, character: 16 } });
    const first = ms(start);
    const memory = descendants(process.pid).reduce((sum, p) => sum + p.rss, 0);
    const serverCheck = median(checkTimes(client));

    // Typing on the line after `Widget3_2 w;`: each round an edit, then the request.
    const typed = async (line, method, character) => {
      const times = [];
      for (let n = 0; n < ROUNDS; n++) {
        const edited = [...lines.slice(0, row), `${line}${n % 2 ? ' ' : ''}`, ...lines.slice(row)].join('\n');
        await client.change(file, [{ text: edited }]);
        start = process.hrtime.bigint();
        const answer = await request(method, { position: { line: row, character: character ?? line.length } });
        times.push(ms(start));
        if (!answer) throw new Error(`no answer to ${method} at ${line}`);
        // The check of the edit, before the next one.
        await client.connection.sendRequest('textDocument/hover',
          { textDocument: { uri: uri(file) }, position: { line: row - 1, character: 16 } });
      }
      return median(times);
    };
    const completion = await typed('    w.', 'textDocument/completion');
    const signature = await typed('    w.update2_1(1, ', 'textDocument/signatureHelp');

    // An error typed inside the function's body, each round a new name:
    // the time until the editor has its diagnostics, and then until the
    // full check of the edit is in.
    const checked = () => checkTimes(client).length;
    const settled = async (count) => {
      while (checked() < count) await new Promise((resolve) => setTimeout(resolve, 5));
    };
    const times = [];
    for (let n = 0; n < ROUNDS; n++) {
      const done = checked();
      const name = `typo${n}`;
      const edited = [...lines.slice(0, row), `    ${name};`, ...lines.slice(row)].join('\n');
      start = process.hrtime.bigint();
      await client.change(file, [{ text: edited }]);
      await client.waitFor(file, (d) => d.some((x) => x.message === `No matching symbol '${name}'`));
      times.push(ms(start));
      await settled(done + 1);
    }
    const diagnostics = median(times);
    return { count, full, serverCheck, completion, signature, diagnostics, first, memory };
  } finally {
    await client.shutdown();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

(async () => {
  console.log(`${os.cpus()[0].model}, ${os.cpus().length} CPUs; ${ROUNDS} rounds; medians`);
  for (const count of SIZES) {
    const r = await measure(count);
    const ratio = (t) => (t / r.full).toFixed(3);
    console.log(`${count} files: tolvi-check ${r.full.toFixed(0)} ms (the server's check ${r.serverCheck} ms); ` +
      `completion after "." ${r.completion.toFixed(1)} ms (${ratio(r.completion)}x), ` +
      `signature help ${r.signature.toFixed(1)} ms (${ratio(r.signature)}x); ` +
      `diagnostics of an edit in a body ${r.diagnostics.toFixed(0)} ms (${ratio(r.diagnostics)}x); ` +
      `first request ${r.first.toFixed(0)} ms; server and checkers ${(r.memory / 2 ** 20).toFixed(0)} MiB`);
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
