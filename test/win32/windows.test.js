'use strict';
// Run by Windows' own node.exe (see test/platforms.test.js): the module, the
// checker, the CLI and the language server on paths as Windows writes them.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { Database } = require('../..');
const { Checker } = require('../../lib/checker');
const { Client, messages } = require('../lsp-client');

const root = path.join(__dirname, '..', '..');

// A project in a folder with a non-ASCII name, in CRLF, whose includes are
// written with backslashes and reach one library twice.
function project() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-ä-'));
  const files = {
    'lib\\util.as': 'int helper() { return 1; }\r\nint bad() { return missing; }\r\n',
    'lib\\more.as': '#include "util.as"\r\nint more() { return helper(); }\r\n',
    'main.as': '#include "lib\\util.as"\r\n#include "lib/more.as"\r\nvoid main() {\r\n  int x = more();\r\n  nope = x;\r\n}\r\n',
    'tolvi.json': JSON.stringify({ roots: ['main.as'] }),
  };
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), text);
  }
  return dir;
}

const errors = (list) => list.filter((m) => m.type === 0).map((m) => [m.section, m.row, m.col, m.message]);

test('includes written either way, and drive letters of either case, name one file once', () => {
  const dir = project();
  const main = path.join(dir, 'main.as');
  const util = path.join(dir, 'lib', 'util.as');
  const code = fs.readFileSync(main, 'utf8');
  const expected = [[main, 5, 3, "No matching symbol 'nope'"], [util, 2, 20, "No matching symbol 'missing'"]];
  for (const name of [main, main[0].toLowerCase() + main.slice(1)]) {
    const db = new Database();
    db.reset();
    db.loadScript(name, code);
    db.build();
    const found = errors(db.messages());
    assert.deepStrictEqual(found.map(([section, ...rest]) => [section === name ? main : section, ...rest]), expected, name);
  }
});

test('the checker process gives what the module gives', async () => {
  const dir = project();
  const main = path.join(dir, 'main.as');
  const sections = [{ name: main, code: fs.readFileSync(main, 'utf8') }];
  const db = new Database();
  db.loadScript(main, sections[0].code);
  db.build();
  const checker = new Checker();
  try {
    assert.deepStrictEqual(await checker.check(sections), db.messages());
  } finally {
    checker.close();
  }
});

test('tolvi-check names the files as Windows writes them', () => {
  const dir = project();
  let out = '';
  try {
    execFileSync(process.execPath, [path.join(root, 'bin', 'tolvi-check')], { cwd: dir, encoding: 'utf8' });
  } catch (error) {
    assert.strictEqual(error.status, 1);
    out = error.stdout;
  }
  assert.match(out, /lib\\util\.as:2:20: error: No matching symbol 'missing'/);
  assert.match(out, /main\.as:5:3: error: No matching symbol 'nope'/);
  assert.doesNotMatch(out, /lib\/util/);
});

test('the language server answers for documents named the way VS Code names them', async () => {
  const dir = project();
  const main = path.join(dir, 'main.as');
  // VS Code sends a lower case drive letter, its colon escaped.
  const vscodeUri = (file) => new URL(`file:///${file[0].toLowerCase()}%3A${file.slice(2).replace(/\\/g, '/')}`);
  const client = new Client();
  try {
    await client.initialize({ folder: dir });
    await client.open(vscodeUri(main), fs.readFileSync(main, 'utf8'));
    const mainDiagnostics = await client.waitFor(vscodeUri(main), (d) => d.length > 0 && !/stopped/.test(d[0].message));
    assert.deepStrictEqual(messages(mainDiagnostics), ["No matching symbol 'nope'"]);
    const published = [...client.diagnostics.keys()];
    const util = published.find((key) => /util\.as$/.test(key));
    assert.ok(util, published.join('\n'));
    assert.deepStrictEqual(messages(client.diagnostics.get(util)), ["No matching symbol 'missing'"]);
    // One name for each file: none is published under two spellings.
    assert.strictEqual(new Set(published.map((key) => decodeURIComponent(key).toLowerCase())).size, published.length);
  } finally {
    assert.strictEqual(await client.shutdown(), 0);
  }
});
