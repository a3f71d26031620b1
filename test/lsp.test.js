'use strict';
// tolvi-lsp at the protocol level, through a client connection over pipes.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { Client, uri, messages } = require('./lsp-client');
const { fixtureDir, childPids } = require('./helpers');

// Compiles for minutes: the engine's time grows steeply with such chains.
const SLOW = `int a = 1;\nint f() { return ${'a == 1 ? 1 : '.repeat(3000)}0; }\n`;
const read = (file) => fs.readFileSync(file, 'utf8');
const errorsOf = (diagnostics) => messages(diagnostics.filter((d) => d.severity === 1));
const hasMessage = (text) => (diagnostics) => diagnostics.some((d) => d.message === text);

// Runs `body(client)` against a fresh server, which is shut down afterwards.
async function withServer(options, body) {
  const client = new Client(options);
  try {
    await body(client);
  } catch (error) {
    client.kill();
    throw error;
  }
  assert.strictEqual(await client.shutdown(), 0);
}

test('positions are in the encoding agreed, with non-ASCII text before the error', async () => {
  const prefix = 'void f() { /* é😀ünï */ ';
  const text = `int x;\n${prefix}nope; }\n`;
  const cases = [
    [undefined, 'utf-16', prefix.length],
    [['utf-16'], 'utf-16', prefix.length],
    [['utf-8', 'utf-16'], 'utf-8', Buffer.byteLength(prefix)],
  ];
  for (const [offered, agreed, column] of cases) {
    const dir = fixtureDir();
    await withServer({}, async (client) => {
      const { capabilities } = await client.initialize({ folder: dir, encodings: offered });
      assert.strictEqual(capabilities.positionEncoding, agreed);
      const file = `${dir}/main.as`;
      await client.open(file, text);
      const [error] = await client.waitFor(file, hasMessage("No matching symbol 'nope'"));
      assert.deepStrictEqual(error.range, {
        start: { line: 1, character: column }, end: { line: 1, character: column + 4 } }, agreed);
      // An edit's range is read in the same encoding.
      await client.change(file, [{ range: {
        start: { line: 1, character: column }, end: { line: 1, character: column + 4 } }, text: 'zz' }]);
      const [changed] = await client.waitFor(file, hasMessage("No matching symbol 'zz'"));
      assert.deepStrictEqual(changed.range.start, { line: 1, character: column });
      assert.deepStrictEqual(changed.range.end, { line: 1, character: column + 2 });
    });
  }
});

test('columns in a file on disk that is not UTF-8 count its bytes as the client shows them', async () => {
  const dir = fixtureDir();
  // Latin-1: each accented letter is one byte, which a client shows as one character.
  fs.writeFileSync(`${dir}/latin.as`, Buffer.from('void l() { /* d\xe9j\xe0 */ nope; }\n', 'latin1'));
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    await client.open(`${dir}/main.as`, '#include "latin.as"\n');
    const [error] = await client.waitFor(`${dir}/latin.as`, hasMessage("No matching symbol 'nope'"));
    assert.deepStrictEqual(error.range, { start: { line: 0, character: 22 }, end: { line: 0, character: 26 } });
  });
});

test('a diagnostic carries the lines that introduce and explain it', async () => {
  const dir = fixtureDir();
  const text = 'void g(int) {}\nvoid g(float) {}\nvoid f() { g(true); }\n';
  for (const related of [true, false]) {
    await withServer({}, async (client) => {
      await client.initialize({ folder: dir, related });
      const file = `${dir}/main.as`;
      await client.open(file, text);
      const diagnostics = await client.waitFor(file, (d) => d.length > 0);
      assert.strictEqual(diagnostics.length, 1, JSON.stringify(diagnostics));
      const [d] = diagnostics;
      assert.strictEqual(d.severity, 1);
      const lines = related ? d.relatedInformation.map((r) => r.message) : d.message.split('\n').slice(1);
      assert.deepStrictEqual(lines.slice(0, 1), ['Compiling void f()']);
      assert.ok(lines.some((line) => line.startsWith('void g(')), lines.join('\n'));
      if (related) {
        assert.strictEqual(d.message, "No matching signatures to 'g(const bool)'");
        assert.deepStrictEqual(d.relatedInformation[0].location,
          { uri: uri(file), range: { start: { line: 2, character: 0 }, end: { line: 2, character: 4 } } });
      }
    });
  }
});

test('an include that is not open gets its diagnostics, once for all roots, cleared when unused', async () => {
  const dir = fixtureDir({ 'lib.as': 'void lib() { broken; }\n' });
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    const lib = `${dir}/lib.as`;
    await client.open(`${dir}/a.as`, '#include "lib.as"\nvoid a() { lib(); }\n');
    await client.open(`${dir}/b.as`, '#include "lib.as"\nvoid b() { lib(); }\n');
    await client.waitFor(`${dir}/a.as`, (d) => d.length === 0);
    await client.waitFor(`${dir}/b.as`, (d) => d.length === 0);
    const diagnostics = await client.waitFor(lib, (d) => d.length > 0);
    assert.deepStrictEqual(messages(diagnostics), ["No matching symbol 'broken'"]);
    assert.deepStrictEqual(diagnostics[0].range, { start: { line: 0, character: 13 }, end: { line: 0, character: 19 } });

    // One root lets go of the include: the other still reports it.
    await client.change(`${dir}/a.as`, [{ text: 'void a() {}\n' }]);
    await client.waitFor(`${dir}/a.as`, (d) => d.length === 0);
    await client.change(`${dir}/b.as`, [{ text: 'void b() { x; }\n' }]);
    await client.waitFor(`${dir}/b.as`, (d) => d.length === 1);
    await client.waitFor(lib, (d) => d.length === 0, 'cleared diagnostics');
  });
});

test('an open document that others include is checked through each of them', async () => {
  const dir = fixtureDir({
    'lib.as': 'void helper() {}\n',
    'one.as': '#include "lib.as"\nvoid one() { helper(); }\n',
    'sub/two.as': '#include "../mid.as"\nvoid two() { helper(); }\n',
    'mid.as': '#include "lib.as"\n',
    'other.as': 'void other() { unrelated; }\n',
  });
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    const lib = `${dir}/lib.as`;
    await client.open(lib, read(lib));
    await client.waitFor(lib, (d) => d.length === 0);
    await client.change(lib, [{ text: 'void renamed() {}\n' }]);
    // Neither includer is open: the scan of the workspace found them.
    for (const root of [`${dir}/one.as`, `${dir}/sub/two.as`]) {
      await client.waitFor(root, hasMessage("No matching symbol 'helper'"));
    }
    assert.strictEqual(client.diagnostics.get(uri(`${dir}/other.as`)), undefined);
    assert.strictEqual(client.diagnostics.get(uri(`${dir}/mid.as`)), undefined);
  });
});

test('the unsaved text of an included file is what the roots are checked with', async () => {
  const dir = fixtureDir({
    'lib.as': 'void helper() {}\n',
    'main.as': '#include "lib.as"\nvoid main() { helper(); }\n',
    // Open documents that include each other: neither is read from disk.
    'a.as': '#include "b.as"\nvoid a() { b(); }\n',
    'b.as': '#include "a.as"\nvoid b() { a(); }\n',
  });
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    const main = `${dir}/main.as`;
    const lib = `${dir}/lib.as`;
    await client.open(main, read(main));
    await client.waitFor(main, (d) => d.length === 0);
    await client.open(lib, read(lib));
    await client.change(lib, [{ range: { start: { line: 0, character: 5 }, end: { line: 0, character: 11 } },
      text: 'renamed' }]);
    await client.waitFor(main, hasMessage("No matching symbol 'helper'"));
    assert.strictEqual(read(lib), 'void helper() {}\n');
    await client.change(lib, [{ text: 'void helper() {}\nvoid extra() { y; }\n' }]);
    await client.waitFor(main, (d) => d.length === 0);
    await client.waitFor(lib, hasMessage("No matching symbol 'y'"));
    // Closed, the file on disk counts again.
    await client.close(lib);
    await client.waitFor(lib, (d) => d.length === 0);

    const a = `${dir}/a.as`;
    const b = `${dir}/b.as`;
    await client.open(a, read(a));
    await client.open(b, read(b));
    await client.change(b, [{ text: '#include "a.as"\nvoid b() { a(); }\nvoid c() { unsaved; }\n' }]);
    await client.waitFor(b, hasMessage("No matching symbol 'unsaved'"));
    await client.change(a, [{ text: '#include "b.as"\nvoid a() { b(); c(); d(); }\n' }]);
    await client.waitFor(a, (d) => errorsOf(d).join() === "No matching symbol 'd'");
  });
});

test('an include that cannot be opened is shown at its #include line', async () => {
  const dir = fixtureDir({ 'mid.as': '// the library\n  #include "lib/missing.as"\nvoid mid() {}\n' });
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    const main = `${dir}/main.as`;
    await client.open(main, '#include "mid.as"\n#include \'gone.as\'\nvoid main() { mid(); }\n');
    const [shown] = await client.waitFor(`${dir}/mid.as`, (d) => d.length > 0);
    assert.deepStrictEqual(shown, {
      range: { start: { line: 1, character: 2 }, end: { line: 1, character: 27 } },
      severity: 1,
      source: 'tolvi',
      message: `Failed to open script file '${dir}/lib/missing.as'`,
    });
    // The first failure stops the includes after it: gone.as is not tried.
    await client.waitFor(main, (d) => d.length === 0);

    fs.mkdirSync(`${dir}/lib`);
    fs.writeFileSync(`${dir}/lib/missing.as`, 'void found() {}\n');
    await client.connection.sendNotification('workspace/didChangeWatchedFiles',
      { changes: [{ uri: uri(`${dir}/lib/missing.as`), type: 1 }] });
    await client.waitFor(`${dir}/mid.as`, (d) => d.length === 0);
    const [gone] = await client.waitFor(main, (d) => d.length > 0);
    assert.deepStrictEqual(gone.range, { start: { line: 1, character: 0 }, end: { line: 1, character: 18 } });
    assert.strictEqual(gone.message, `Failed to open script file '${dir}/gone.as'`);
  });
});

test('include folders and the extension, from the client or a project, are what the checks and the graph follow', async () => {
  const fixture = path.join(__dirname, 'fixtures', 'includes');
  // A copy without its project file, where the client's settings hold.
  const dir = fixtureDir();
  fs.cpSync(fixture, dir, { recursive: true });
  fs.rmSync(`${dir}/tolvi.json`);
  const main = `${dir}/main.as`;
  const knight = `${dir}/mod/Entities/Characters/Knight.as`;
  const failure = (file) => `Failed to open script file '${file}'`;
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    await client.open(main, read(main));
    const shown = await client.waitFor(main, hasMessage(failure(`${dir}/Scripts/Utilities/Sample.as`)));
    assert.deepStrictEqual(shown[0].range, { start: { line: 2, character: 0 }, end: { line: 2, character: 38 } });
  });

  const settings = { includePaths: ['data', 'mod/**'], includeExtension: '.as' };
  await withServer({ settings }, async (client) => {
    await client.initialize({ folder: dir });
    await client.open(main, read(main));
    await client.waitFor(main, (d) => d.length === 0);
    // A file that only a search finds is checked through the root, with its unsaved text.
    await client.open(knight, read(knight).replace('int h =', 'int h = nope +'));
    assert.deepStrictEqual(errorsOf(await client.waitFor(knight, (d) => d.length > 0)), ["No matching symbol 'nope'"]);
    // Made later, a file is found by the search once the client says so.
    await client.change(main, [{ text: `#include "Later"\n${read(main)}` }]);
    await client.waitFor(main, hasMessage(failure(`${dir}/Later`)));
    fs.mkdirSync(`${dir}/mod/later`);
    fs.writeFileSync(`${dir}/mod/later/Later.as`, 'void later() { late; }\n');
    await client.connection.sendNotification('workspace/didChangeWatchedFiles',
      { changes: [{ uri: uri(`${dir}/mod/later/Later.as`), type: 1 }] });
    assert.deepStrictEqual(errorsOf(await client.waitFor(`${dir}/mod/later/Later.as`, (d) => d.length > 0)),
      ["No matching symbol 'late'"]);
    await client.waitFor(main, (d) => d.length === 0);
  });

  // A project's own options hold for it, whatever the client's.
  const project = fixtureDir();
  fs.cpSync(fixture, project, { recursive: true });
  await withServer({ settings: { includePaths: ['mod'] } }, async (client) => {
    await client.initialize({ folder: project });
    const other = `${project}/mod/Entities/Characters/Knight.as`;
    await client.open(other, read(other).replace('int h =', 'int h = nope +'));
    assert.deepStrictEqual(errorsOf(await client.waitFor(other, (d) => d.length > 0)), ["No matching symbol 'nope'"]);
    assert.deepStrictEqual(client.diagnostics.get(uri(`${project}/main.as`)), undefined);
    // Without them the project's root fails; the file is no longer reached.
    fs.writeFileSync(`${project}/tolvi.json`, JSON.stringify({ roots: ['main.as'] }));
    await client.connection.sendNotification('workspace/didChangeWatchedFiles',
      { changes: [{ uri: uri(`${project}/tolvi.json`), type: 2 }] });
    await client.waitFor(`${project}/main.as`, hasMessage(failure(`${project}/Scripts/Utilities/Sample.as`)));
    await client.waitFor(other, (d) => errorsOf(d).length === 0 && d.some((n) => n.message.startsWith('Not checked')));
  });

  // A root with include options of its own is checked with them.
  const sides = path.join(__dirname, 'fixtures', 'includes-by-root');
  await withServer({}, async (client) => {
    await client.initialize({ folder: sides });
    const [shown] = await client.waitFor(`${sides}/client-lib/common.as`, (d) => d.length > 0);
    assert.deepStrictEqual([shown.message, shown.range.start], [failure(`${sides}/client-lib/missing`), { line: 1, character: 0 }]);
    assert.deepStrictEqual(client.diagnostics.get(uri(`${sides}/client/main.as`)) || [], []);
    assert.deepStrictEqual(client.diagnostics.get(uri(`${sides}/server/main.as`)) || [], []);
    // The same `#include "common"` of panel.as names client-lib's file for
    // the client root and server-lib's for the server root: an edit of
    // either reaches the root that reads it.
    const clientCommon = `${sides}/client-lib/common.as`;
    const serverCommon = `${sides}/server-lib/common.as`;
    await client.open(clientCommon, read(clientCommon).replace('{}', '{ onClient; }'));
    await client.waitFor(clientCommon, hasMessage("No matching symbol 'onClient'"));
    assert.ok(!client.diagnostics.get(uri(clientCommon)).some((d) => d.message.startsWith('Not checked')));
    await client.open(serverCommon, read(serverCommon).replace('{}', '{ onServer; }'));
    await client.waitFor(serverCommon, hasMessage("No matching symbol 'onServer'"));
    await client.change(clientCommon, [{ text: read(clientCommon).replace('{}', '{ again; }') }]);
    await client.waitFor(clientCommon, hasMessage("No matching symbol 'again'"));
    assert.deepStrictEqual(errorsOf(client.diagnostics.get(uri(serverCommon))), ["No matching symbol 'onServer'"]);
    // An include added below the root is followed with the root's options.
    const panel = `${sides}/client-lib/widgets/panel.as`;
    await client.open(panel, read(panel).replace('#include "common"', '$&\n#include "../../server-lib/common.as"')
      .replace('clientOnly();', '$& serverOnly(); first;'));
    await client.waitFor(panel, hasMessage("No matching symbol 'first'"));
    await client.change(serverCommon, [{ text: 'void serverGone() {}\n' }]);
    await client.waitFor(panel, hasMessage("No matching symbol 'serverOnly'"));
  });

  // A folder that does not exist is shown, and the check goes on without it.
  await withServer({ settings: { includePaths: ['nowhere'] } }, async (client) => {
    await client.initialize({ folder: dir });
    await client.open(main, read(main));
    await client.waitFor(main, hasMessage(failure(`${dir}/Scripts/Utilities/Sample.as`)));
    assert.ok(client.log.some((line) => line.includes(`the include folder ${dir}/nowhere does not exist`)),
      client.log.join('\n'));
  });
});

test('a check that runs into its timeout is shown on the root, and the server keeps answering', async () => {
  const dir = fixtureDir();
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir, initializationOptions: { timeout: 2500, jobs: 2 } });
    const slow = `${dir}/slow.as`;
    const quick = `${dir}/quick.as`;
    await client.open(slow, SLOW);
    // Another document is not held up by the slow one.
    await client.open(quick, 'void q() { late; }\n');
    await client.waitFor(quick, hasMessage("No matching symbol 'late'"));
    assert.strictEqual(client.diagnostics.get(uri(slow)), undefined);
    // Requests are answered at once until the slow check gives up.
    let answered = 0;
    while (!client.diagnostics.has(uri(slow))) {
      const started = Date.now();
      await assert.rejects(client.connection.sendRequest('tolvi/unknown', {}), /Unhandled method/);
      assert.ok(Date.now() - started < 1000, 'a request is answered while the check runs');
      answered++;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.ok(answered > 5, `${answered} requests answered meanwhile`);
    const [timeout] = await client.waitFor(slow, (d) => d.length > 0);
    assert.deepStrictEqual(timeout, {
      range: { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } },
      severity: 1,
      source: 'tolvi',
      message: 'The check was stopped after 2500 ms: the scripts took too long to compile',
    });
  });
});

test('a newer version gives up the checks of older ones, queued or running', async () => {
  const dir = fixtureDir();
  // One process, so that the slow check would hold up the next one.
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir, initializationOptions: { timeout: 600000, jobs: 1 } });
    const file = `${dir}/main.as`;
    await client.open(file, 'void f() { v1; }\n');
    await client.change(file, [{ text: 'void f() { v2; }\n' }]);
    await client.change(file, [{ text: 'void f() { v3; }\n' }]);
    await client.waitFor(file, hasMessage("No matching symbol 'v3'"));

    await client.change(file, [{ text: SLOW }]);
    await new Promise((resolve) => setTimeout(resolve, 600)); // the slow check is under way
    await client.change(file, [{ text: 'void f() { v5; }\n' }]);
    await client.waitFor(file, hasMessage("No matching symbol 'v5'"));
    const published = client.history.filter((p) => p.uri === uri(file)).map((p) => messages(p.diagnostics));
    assert.deepStrictEqual(published, [["No matching symbol 'v3'"], ["No matching symbol 'v5'"]]);
  });
});

test('a root whose files did not change is not checked again', async () => {
  const dir = fixtureDir();
  // One process: a second check of the slow root would hold up the quick one.
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir, initializationOptions: { timeout: 2000, jobs: 1 } });
    const slow = `${dir}/slow.as`;
    await client.open(slow, SLOW);
    await client.waitFor(slow, (d) => d.length > 0);
    // A new version with the same text, and a save.
    await client.change(slow, [{ text: SLOW }]);
    await client.connection.sendNotification('textDocument/didSave', { textDocument: { uri: uri(slow) } });
    const started = Date.now();
    await client.open(`${dir}/quick.as`, 'void q() { x; }\n');
    await client.waitFor(`${dir}/quick.as`, (d) => d.length > 0);
    assert.ok(Date.now() - started < 1500, `the quick check waited ${Date.now() - started} ms`);
  });
});

test('settings come from the client, and a project file holds for its project', async () => {
  const dir = fixtureDir({
    'game/tolvi.json': JSON.stringify({ roots: ['maps/*.as'], config: 'standard', defines: ['GAME'] }),
    'game/maps/one.as': '#include "../shared.as"\nvoid one() { greet(); }\n',
    'game/maps/two.as': '#include "../shared.as"\nvoid two() { greet(); }\n',
    'game/shared.as': '#if GAME\nvoid greet() { string s = "hi"; print(s); missing; }\n#endif\n',
    'loose/alone.as': 'void base() {}\n#if EDITOR\nvoid alone() { array<int> a; nope; }\n#endif\n',
  });
  // The project's roots are checked with nothing open; the error they share shows once.
  const settings = { defines: ['EDITOR'], config: 'standard' };
  await withServer({ settings }, async (client) => {
    await client.initialize({ folder: dir, initializationOptions: { defines: ['IGNORED'] } });
    const shared = await client.waitFor(`${dir}/game/shared.as`, (d) => d.length > 0);
    assert.deepStrictEqual(errorsOf(shared), ["No matching symbol 'missing'"]);
    assert.deepStrictEqual(client.diagnostics.get(uri(`${dir}/game/maps/one.as`)), undefined);
    // Outside the project, the client's settings hold (the pulled ones over the initial ones).
    const alone = `${dir}/loose/alone.as`;
    await client.open(alone, read(alone));
    assert.deepStrictEqual(errorsOf(await client.waitFor(alone, (d) => d.length > 0)), ["No matching symbol 'nope'"]);
    // Changed settings are pulled again: without the word the block is dropped.
    settings.defines = [];
    await client.connection.sendNotification('workspace/didChangeConfiguration', { settings: null });
    await client.waitFor(alone, (d) => d.length === 0);
  });
  // A project file that is not valid says so on itself.
  fs.writeFileSync(`${dir}/game/tolvi.json`, '{ "roots": ["maps/*.as"], "colour": 1 }');
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    const [bad] = await client.waitFor(`${dir}/game/tolvi.json`, (d) => d.length > 0);
    assert.match(bad.message, /colour/);
    // Mended, it is read again when the client says it changed.
    fs.writeFileSync(`${dir}/game/tolvi.json`, JSON.stringify({ roots: ['maps/*.as'], config: 'standard',
      defines: ['GAME'] }));
    await client.connection.sendNotification('workspace/didChangeWatchedFiles',
      { changes: [{ uri: uri(`${dir}/game/tolvi.json`), type: 2 }] });
    await client.waitFor(`${dir}/game/tolvi.json`, (d) => d.length === 0);
    await client.waitFor(`${dir}/game/shared.as`, hasMessage("No matching symbol 'missing'"));
  });
});

test('a project file that is not JSON shows the error at its line and column', async () => {
  const dir = fixtureDir({ 'main.as': '' });
  // The client counts UTF-16 units; the message, like the engine's, bytes.
  const cases = [
    ['{\n  "roots": ["main.as"]\n  "defines": []\n}\n', { line: 2, character: 2 }],
    ['{ "roots": ["\u00e9\u{1f600}.as"] x }', { line: 0, character: 22 }],
  ];
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    for (const [text, start] of cases) {
      fs.writeFileSync(`${dir}/tolvi.json`, text);
      await client.connection.sendNotification('workspace/didChangeWatchedFiles',
        { changes: [{ uri: uri(`${dir}/tolvi.json`), type: 1 }] });
      const [bad] = await client.waitFor(`${dir}/tolvi.json`,
        (d) => d.length > 0 && d[0].message.includes(`line ${start.line + 1},`));
      assert.deepStrictEqual(bad.range.start, start, text);
      assert.match(bad.message, /not valid JSON/);
    }
  });
});

test('declaration files: config lists, roots with their own, a refusal on its line, a file edited', async () => {
  const dir = fixtureDir({
    'tolvi.json': JSON.stringify({
      roots: ['maps/*.as', { files: ['menus/*.as'], config: ['standard', 'api/menu.d.as'] }],
      config: ['standard', 'api/game.d.as'],
    }),
    'api/game.d.as': '// The game.\nnamespace game { void spawn(const string &in kind); }\n',
    'api/menu.d.as': '#include "shown.d.as"\n',
    'api/shown.d.as': 'void show(const string &in menu);\n',
    'maps/forest.as': 'void main() { game::spawn("orc"); show("x"); }\n',
    'menus/main.as': 'void main() { show("main"); game::spawn("orc"); }\n',
  });
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    const forest = `${dir}/maps/forest.as`;
    const menu = `${dir}/menus/main.as`;
    assert.deepStrictEqual(errorsOf(await client.waitFor(forest, (d) => d.length > 0)), ["No matching symbol 'show'"]);
    assert.deepStrictEqual(errorsOf(await client.waitFor(menu, (d) => d.length > 0)), ["No matching symbol 'game::spawn'"]);
    // A declaration file open in the editor is no script to check.
    const declarations = `${dir}/api/shown.d.as`;
    await client.open(declarations, read(declarations));
    // Saved with a fault, the refusal is shown on its line, and on the roots it keeps from being
    // checked, also where another declaration file includes it.
    fs.writeFileSync(declarations, 'void show(const string &in menu);\nMenu@ current();\n');
    await client.connection.sendNotification('workspace/didChangeWatchedFiles',
      { changes: [{ uri: uri(declarations), type: 2 }] });
    const [refused] = await client.waitFor(declarations, (d) => d.length > 0);
    assert.deepStrictEqual(refused.range.start, { line: 1, character: 0 });
    assert.match(refused.message, /shown\.d\.as:2:1: Failed to register global function: Identifier 'Menu'/);
    const [onRoot] = await client.waitFor(menu, (d) => d.length === 1 && /interface cannot be used/.test(d[0].message));
    assert.strictEqual(onRoot.severity, 1);
    // Every refused declaration in one check, each on its line; what uses one, as information.
    fs.writeFileSync(declarations, 'class Menu { Item@ first(); }\n[valu] class Item {}\nItem@ pick();\nvoid show(Nope);\n');
    await client.connection.sendNotification('workspace/didChangeWatchedFiles',
      { changes: [{ uri: uri(declarations), type: 2 }] });
    const all = await client.waitFor(declarations, (d) => d.length === 4);
    assert.deepStrictEqual(all.map((d) => [d.range.start.line, d.severity]), [[0, 3], [1, 1], [2, 3], [3, 1]]);
    assert.match(all[2].message, /it uses 'Item', which was not registered \(.*shown\.d\.as:2:2\)/);
    // Meanwhile hover, definition and completion in a root it keeps from being checked say so and where.
    await client.open(menu, read(menu));
    const position = { line: 0, character: 16 };
    const hover = await client.connection.sendRequest('textDocument/hover', { textDocument: { uri: uri(menu) }, position });
    assert.match(hover.contents.value, /^The interface is refused[^]*shown\.d\.as:2:2: Unknown flag 'valu' of a class/);
    const definition = await client.connection.sendRequest('textDocument/definition',
      { textDocument: { uri: uri(menu) }, position });
    assert.deepStrictEqual([definition.uri, definition.range.start.line], [uri(declarations), 1]);
    const completion = await client.connection.sendRequest('textDocument/completion',
      { textDocument: { uri: uri(menu) }, position });
    assert.deepStrictEqual(completion.map((item) => [item.label, item.insertText]), [['The interface is refused', '']]);
    assert.match(completion[0].documentation, /shown\.d\.as:4:11: Failed to register global function: Identifier 'Nope'/);
    await client.close(menu);
    // Mended, the roots are checked again with it.
    fs.writeFileSync(declarations, 'void show(const string &in menu);\nnamespace game { void spawn(const string &in); }\n');
    await client.connection.sendNotification('workspace/didChangeWatchedFiles',
      { changes: [{ uri: uri(declarations), type: 2 }] });
    await client.waitFor(declarations, (d) => d.length === 0);
    await client.waitFor(menu, (d) => d.length === 0);
    assert.deepStrictEqual(errorsOf(client.diagnostics.get(uri(forest))), ["No matching symbol 'show'"]);
  });
});

test('a prelude is compiled into each root: its diagnostics once on its file, navigation into it, read again when saved', async () => {
  const base = '// What every entity is.\nclass ScriptBaseEntity {\n  int health = 1;\n  void think() { int x = 1.5; }\n}\n';
  const orc = 'class Orc : ScriptBaseEntity { void f() { health = thisScript; } }\n';
  const dir = fixtureDir({
    'tolvi.json': JSON.stringify({
      roots: ['scripts/*.as', { files: ['menus/*.as'], prelude: [] }],
      prelude: ['host/base.as', 'host/consts.as'],
    }),
    'host/base.as': base,
    'host/consts.as': 'const int thisScript = 7;\n',
    'scripts/orc.as': orc,
    'scripts/elf.as': 'class Elf : ScriptBaseEntity {}\n',
    'menus/main.as': 'class Menu : ScriptBaseEntity {}\n',
  });
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    const file = (name) => path.join(dir, name);
    const [warning] = await client.waitFor(file('host/base.as'), (d) => d.length > 0);
    assert.strictEqual(warning.message, 'Implicit conversion of value is not exact');
    assert.deepStrictEqual(errorsOf(await client.waitFor(file('menus/main.as'), (d) => d.length > 0)),
      ["Identifier 'ScriptBaseEntity' is not a data type in global namespace"]);
    assert.deepStrictEqual(client.diagnostics.get(uri(file('scripts/orc.as'))) || [], []);
    // Once, though two roots compile it.
    assert.strictEqual(client.diagnostics.get(uri(file('host/base.as'))).length, 1);
    // An open prelude is no root, nor a file that no root reaches.
    await client.open(file('host/consts.as'), read(file('host/consts.as')));
    await client.open(file('scripts/orc.as'), orc);
    const position = { line: 0, character: orc.indexOf('health') };
    const request = (method, params) => client.connection.sendRequest(method,
      { textDocument: { uri: uri(file('scripts/orc.as')) }, ...params });
    const definition = await request('textDocument/definition', { position });
    assert.deepStrictEqual([definition.uri, definition.range.start], [uri(file('host/base.as')), { line: 2, character: 6 }]);
    const hover = await request('textDocument/hover', { position: { line: 0, character: orc.indexOf('thisScript') } });
    assert.match(hover.contents.value, /const int thisScript/);
    assert.deepStrictEqual(client.diagnostics.get(uri(file('host/consts.as'))) || [], []);
    // Saved without the constant: each root that uses it says so.
    fs.writeFileSync(file('host/consts.as'), '\n');
    await client.connection.sendNotification('workspace/didChangeWatchedFiles',
      { changes: [{ uri: uri(file('host/consts.as')), type: 2 }] });
    assert.deepStrictEqual(errorsOf(await client.waitFor(file('scripts/orc.as'), (d) => d.length > 0)),
      ["No matching symbol 'thisScript'"]);
  });
});

test('shutdown and exit end the server and its checker processes', async () => {
  const dir = fixtureDir();
  const client = new Client();
  await client.initialize({ folder: dir });
  await client.open(`${dir}/main.as`, 'void f() { x; }\n');
  await client.waitFor(`${dir}/main.as`, (d) => d.length > 0);
  const children = childPids(client.process.pid);
  assert.ok(children.length > 0);
  assert.strictEqual(await client.shutdown(), 0);
  for (let tries = 0; children.some((pid) => fs.existsSync(`/proc/${pid}`)) && tries < 100; tries++) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.deepStrictEqual(children.filter((pid) => fs.existsSync(`/proc/${pid}`)), []);

  // Exit without shutdown first is an error exit.
  const rude = new Client();
  await rude.initialize({ folder: dir });
  await rude.connection.sendNotification('exit');
  assert.strictEqual(await rude.exited, 1);
  rude.connection.dispose();
});

test('the command asks for --stdio, and knows --help and --version', () => {
  const server = path.join(__dirname, '..', 'bin', 'tolvi-lsp');
  const run = (...args) => spawnSync(process.execPath, [server, ...args], { encoding: 'utf8', input: '' });
  const cases = [
    [[], 2, '', /give --stdio/],
    [['--help'], 0, /^usage: tolvi-lsp --stdio/, ''],
    [['--version'], 0, `${require('../package.json').version}\n`, ''],
  ];
  for (const [args, status, stdout, stderr] of cases) {
    const result = run(...args);
    assert.strictEqual(result.status, status, args.join(' '));
    if (stdout instanceof RegExp) assert.match(result.stdout, stdout);
    else assert.strictEqual(result.stdout, stdout);
    if (stderr instanceof RegExp) assert.match(result.stderr, stderr);
    else assert.strictEqual(result.stderr, stderr);
  }
});

test('what a default argument reports is published on the file, at the call', async () => {
  const dir = fixtureDir();
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    const file = `${dir}/main.as`;
    await client.open(file, 'void h(int a = undefinedX) {}\nvoid k() { h(); }\n');
    const diagnostics = await client.waitFor(file, (d) => d.length > 0);
    assert.deepStrictEqual(diagnostics.map((d) => [d.message, d.range.start, d.relatedInformation[0].message]), [
      ["No matching symbol 'undefinedX'", { line: 1, character: 11 }, 'Compiling void k()'],
      ["Failed while compiling default arg for parameter 0 in function 'void h(int = undefinedX)'",
        { line: 1, character: 11 }, 'Compiling void k()'],
    ]);
    assert.deepStrictEqual(client.history.map((p) => p.uri).filter((u) => u !== uri(file)), []);
  });
});

test('a file two roots include is published once both are checked with its current text, with its version', async () => {
  const dir = fixtureDir({ 'lib.as': 'int x = oops;\n' });
  for (const versions of [false, true]) {
    await withServer({}, async (client) => {
      await client.initialize({ folder: dir, versions });
      const lib = `${dir}/lib.as`;
      await client.open(`${dir}/a.as`, '#include "lib.as"\nvoid a() {}\n');
      await client.open(`${dir}/b.as`, '#include "lib.as"\nvoid b() {}\n');
      await client.open(lib, read(lib));
      await client.waitFor(lib, hasMessage("No matching symbol 'oops'"));
      for (let round = 0; round < 3; round++) {
        const seen = client.history.length;
        await client.change(lib, [{ text: 'int x = 1;\n' }]);
        await client.waitFor(lib, (d) => d.length === 0);
        await client.change(lib, [{ text: 'int x = oops;\n' }]);
        await client.waitFor(lib, (d) => d.length === 1);
        const published = client.history.slice(seen).filter((p) => p.uri === uri(lib));
        assert.deepStrictEqual(published.map((p) => messages(p.diagnostics)), [[], ["No matching symbol 'oops'"]]);
        const version = client.versions.get(lib);
        assert.deepStrictEqual(published.map((p) => p.version), versions ? [version - 1, version] : [undefined, undefined]);
      }
    });
  }
});

test('a root is checked with the settings of its project, whichever document led to it', async () => {
  const dir = fixtureDir({
    'a/tolvi.json': '{"roots":["main.as"]}',
    'b/tolvi.json': '{"roots":["main.as"],"defines":["B"]}',
    'a/main.as': '#include "../shared/lib.as"\nvoid main() {}\n',
    'b/main.as': '#include "../shared/lib.as"\nvoid main() { greet(); }\n',
    'shared/lib.as': '#if B\nvoid greet() {}\n#endif\nvoid lib() {}\n',
  });
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    const lib = `${dir}/shared/lib.as`;
    const main = `${dir}/b/main.as`;
    await client.open(lib, read(lib));
    await client.waitFor(lib, (d) => d.length === 0);
    await client.open(main, read(main));
    await client.waitFor(main, (d) => d.length === 0);
    // Whatever else is checked has had its time.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    assert.deepStrictEqual(client.history.filter((p) => p.diagnostics.length), []);
  });
});

test('a new, empty document shows no error', async () => {
  const dir = fixtureDir();
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    for (const [name, text] of [['empty.as', ''], ['comment.as', '// to do\n']]) {
      await client.open(`${dir}/${name}`, text);
      await client.waitFor(`${dir}/${name}`, (d) => d.length === 0);
      await client.change(`${dir}/${name}`, [{ text: `${text}void f() { x; }\n` }]);
      await client.waitFor(`${dir}/${name}`, hasMessage("No matching symbol 'x'"));
    }
  });
});

test('an open file of a project that no root includes says so', async () => {
  const dir = fixtureDir({
    'tolvi.json': '{"roots":["main.as"]}',
    'main.as': 'void main() {}\n',
    'orphan.as': 'void orphan() { nope; }\n',
  });
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    const orphan = `${dir}/orphan.as`;
    const main = `${dir}/main.as`;
    await client.open(orphan, read(orphan));
    const [hint] = await client.waitFor(orphan, (d) => d.length > 0);
    assert.deepStrictEqual(hint, {
      range: { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } },
      severity: 3,
      source: 'tolvi',
      message: `Not checked: this file is not a root of ${dir}/tolvi.json, and no root includes it`,
    });
    // Included by the root, it is checked.
    await client.open(main, read(main));
    await client.change(main, [{ text: '#include "orphan.as"\nvoid main() {}\n' }]);
    await client.waitFor(orphan, (d) => messages(d).join() === "No matching symbol 'nope'");
    await client.change(main, [{ text: 'void main() {}\n' }]);
    await client.waitFor(orphan, (d) => d.length === 1 && d[0].severity === 3);
  });
});

test('a change on disk is seen when the client does not watch files', async () => {
  const dir = fixtureDir({
    'tolvi.json': '{"roots":["main.as"]}',
    'main.as': '#include "lib.as"\nvoid main() { lib(); }\n',
    'lib.as': 'void lib() {}\n',
  });
  const write = (name, text) => fs.writeFileSync(`${dir}/${name}`, text);
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    const main = `${dir}/main.as`;
    const lib = `${dir}/lib.as`;
    await client.open(main, read(main));
    await client.waitFor(main, (d) => d.length === 0);
    // Changed in place, replaced by a rename (as git and many editors do), deleted, created.
    write('lib.as', 'void lib() { broken; }\n');
    await client.waitFor(lib, hasMessage("No matching symbol 'broken'"));
    write('lib.tmp', 'void lib() { renamed; }\n');
    fs.renameSync(`${dir}/lib.tmp`, lib);
    await client.waitFor(lib, hasMessage("No matching symbol 'renamed'"));
    fs.unlinkSync(lib);
    await client.waitFor(main, hasMessage(`Failed to open script file '${lib}'`));
    write('lib.as', 'void lib() {}\n');
    await client.waitFor(main, (d) => d.length === 0);
    await client.waitFor(lib, (d) => d.length === 0);
    // The project file, and a folder that comes with its files (a checkout).
    write('tolvi.json', '{"roots":["main.as","maps/*.as"]}');
    fs.mkdirSync(`${dir}/maps`);
    write('maps/forest.as', 'void forest() { wolf; }\n');
    await client.waitFor(`${dir}/maps/forest.as`, hasMessage("No matching symbol 'wolf'"));
    fs.rmSync(`${dir}/maps`, { recursive: true });
    await client.waitFor(`${dir}/maps/forest.as`, (d) => d.length === 0);
  });
});

test('a workspace folder replaced on disk, the folder the server started in, is checked and watched as before', async () => {
  const files = {
    'tolvi.json': '{"roots":["main.as"]}',
    'main.as': '#include "sub/lib.as"\nvoid main() { lib(); }\n',
    'sub/lib.as': 'void lib() {}\n',
  };
  const dir = fixtureDir(files);
  const copy = fixtureDir(files);
  const main = `${dir}/main.as`;
  const lib = `${dir}/sub/lib.as`;
  // New settings need checker processes of their own: they start after the replacement.
  const settings = { defines: [] };
  await withServer({ cwd: dir, settings }, async (client) => {
    await client.initialize({ folder: dir });
    await client.open(main, read(main));
    await client.waitFor(main, (d) => d.length === 0);
    fs.rmSync(dir, { recursive: true });
    fs.cpSync(copy, dir, { recursive: true });
    settings.defines = ['AGAIN'];
    await client.connection.sendNotification('workspace/didChangeConfiguration', { settings: null });
    await client.change(main, [{ text: '#include "sub/lib.as"\nvoid main() { lib(); typo; }\n' }]);
    assert.deepStrictEqual(errorsOf(await client.waitFor(main, (d) => d.length > 0)), ["No matching symbol 'typo'"]);
    // The folder that came back is watched, and so is a subfolder deleted and made again.
    fs.writeFileSync(lib, 'void lib() { broken; }\n');
    await client.waitFor(lib, hasMessage("No matching symbol 'broken'"));
    fs.rmSync(`${dir}/sub`, { recursive: true });
    fs.mkdirSync(`${dir}/sub`);
    fs.writeFileSync(lib, 'void lib() { again; }\n');
    await client.waitFor(lib, hasMessage("No matching symbol 'again'"));
    fs.writeFileSync(lib, 'void lib() { later; }\n');
    await client.waitFor(lib, hasMessage("No matching symbol 'later'"));
    // Gone for a while, then back.
    fs.rmSync(dir, { recursive: true });
    await client.waitFor(main, hasMessage(`Failed to open script file '${lib}'`));
    fs.cpSync(copy, dir, { recursive: true });
    await client.waitFor(main, (d) => !d.some((m) => m.message.startsWith('Failed to open')));
    fs.writeFileSync(lib, 'void lib() { last; }\n');
    await client.waitFor(lib, hasMessage("No matching symbol 'last'"));
  });
});

test('the log says which projects and roots were found, what each is checked with, each check, and what is not checked', async () => {
  const dir = fixtureDir({
    'tolvi.json': JSON.stringify({ roots: ['main.as'], config: 'standard', defines: ['GAME'] }),
    'main.as': 'void main() { nope; }\n',
    'stray.as': 'void stray() {}\n',
  });
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    await client.waitFor(`${dir}/main.as`, (d) => d.length > 0);
    await client.open(`${dir}/stray.as`, read(`${dir}/stray.as`));
    await client.connection.sendNotification('textDocument/didOpen',
      { textDocument: { uri: 'git:/main.as', languageId: 'angelscript', version: 1, text: '' } });
    await client.waitFor(`${dir}/stray.as`, (d) => d.length > 0);
    // Answered once the notifications before it were handled.
    await client.connection.sendRequest('textDocument/hover',
      { textDocument: { uri: 'git:/main.as' }, position: { line: 0, character: 0 } });
    const log = client.log.join('\n');
    const lines = [
      `tolvi: project ${dir}/tolvi.json: 1 root (main.as)`,
      new RegExp(`tolvi: root ${dir}/main.as: AngelScript \\d+\\.\\d+\\.\\d+, interface .*standard.cfg, defines GAME`),
      new RegExp(`tolvi: checked ${dir}/main.as: 1 file in \\d+ ms, 1 error, 0 warnings`),
      `tolvi: not checked: ${dir}/stray.as: not a root of ${dir}/tolvi.json, and no root includes it`,
      'tolvi: not checked: git:/main.as: names no file on disk',
    ];
    for (const line of lines) {
      assert.ok(typeof line === 'string' ? log.includes(line) : line.test(log), `${line} in\n${log}`);
    }
  });
});

test('an edit inside one function shows its diagnostics before the full check, which then says the same', async () => {
  const lib = 'int helper(int x) { return x; }\n';
  const main = '#include "lib.as"\nvoid f() {\n  int a = helper(1);\n}\nvoid g() {\n  missing;\n}\n';
  const dir = fixtureDir({ 'tolvi.json': '{"roots":["main.as"]}', 'lib.as': lib, 'main.as': main });
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    const file = `${dir}/main.as`;
    await client.open(file, main);
    await client.waitFor(file, (d) => d.length > 0);
    // A request has the checks record what the compiler resolved.
    await client.connection.sendRequest('textDocument/hover', { textDocument: { uri: uri(file) }, position: { line: 2, character: 11 } });
    const checks = () => client.log.filter((line) => line.startsWith(`tolvi: checked ${file}`)).length;
    const before = checks();
    const edited = main.replace('  int a = helper(1);\n', '  int a = helper(1);\n  nope;\n');
    await client.change(file, [{ text: edited }]);
    const place = (d) => d.map((x) => `${x.range.start.line}:${x.message}`).sort();
    const quick = await client.waitFor(file, (d) => d.some((x) => x.message === "No matching symbol 'nope'"));
    assert.strictEqual(checks(), before, 'shown before the full check of the edit');
    assert.deepStrictEqual(place(quick), ["3:No matching symbol 'nope'", "6:No matching symbol 'missing'"]);
    await new Promise((resolve) => {
      const wait = setInterval(() => checks() > before && (clearInterval(wait), resolve()), 20);
    });
    assert.deepStrictEqual(client.diagnostics.get(uri(file)), quick);
  });
});

test('long include chains are checked', async () => {
  const count = 10000;
  const files = {};
  for (let i = 1; i < count; i++) files[`chain/f${i}.as`] = `#include "f${i - 1}.as"\nvoid f${i}() {}\n`;
  const dir = fixtureDir(files);
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir, initializationOptions: { timeout: 120000 } });
    const bottom = `${dir}/chain/f0.as`;
    await client.open(bottom, 'void f0() { nope; }\n');
    await client.waitFor(bottom, hasMessage("No matching symbol 'nope'"));
  });
});

test('lone CR line breaks count as the client counts them', async () => {
  const text = 'int a;\rint b;\r\nint c = 1.5;\r';
  for (const encodings of [['utf-16'], ['utf-8']]) {
    const dir = fixtureDir();
    await withServer({}, async (client) => {
      await client.initialize({ folder: dir, encodings });
      const file = `${dir}/cr.as`;
      await client.open(file, text);
      const [warning] = await client.waitFor(file, (d) => d.length > 0);
      assert.deepStrictEqual([warning.message, warning.range],
        ['Implicit conversion of value is not exact', { start: { line: 2, character: 8 }, end: { line: 2, character: 11 } }]);
      // An edit lands where the client means it.
      await client.change(file, [{ range: warning.range, text: 'oops' }]);
      await client.waitFor(file, (d) => messages(d).join() === "No matching symbol 'oops'");
      const [error] = client.diagnostics.get(uri(file));
      assert.deepStrictEqual(error.range, { start: { line: 2, character: 8 }, end: { line: 2, character: 12 } });
    });
  }
});

test('after shutdown nothing is checked or published', async () => {
  const dir = fixtureDir();
  const client = new Client();
  await client.initialize({ folder: dir });
  await client.connection.sendRequest('shutdown');
  await client.open(`${dir}/late.as`, 'void f() { x; }\n');
  // A request after it is refused, once the notification before it was handled.
  await assert.rejects(client.connection.sendRequest('textDocument/hover',
    { textDocument: { uri: uri(`${dir}/late.as`) }, position: { line: 0, character: 11 } }), { code: -32600 });
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.deepStrictEqual(client.history, []);
  assert.deepStrictEqual(childPids(client.process.pid), []);
  await client.connection.sendNotification('exit');
  assert.strictEqual(await client.exited, 0);
  client.connection.dispose();
});

test('a header that cannot be read ends the server with the reason; a body that is not JSON does not', async () => {
  const server = path.join(__dirname, '..', 'bin', 'tolvi-lsp');
  const initialize = JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'initialize',
    params: { processId: null, rootUri: null, capabilities: {} } });
  const framed = (body) => `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
  const cases = [
    ['Content-Length: abc\r\n\r\n{}', /Content-Length value must be a number/],
    ['Content-Type: text/plain\r\n\r\n{}', /must provide a Content-Length/],
    ['no colon\r\n\r\n', /separate key and value/],
    // Lengths the library would take wrongly, or wait for forever.
    ...['-5', '1e99', '12abc', String(require('buffer').constants.MAX_STRING_LENGTH + 1)].map((length) =>
      [`Content-Length: ${length}\r\n\r\n{}`, /Content-Length value must be a number/]),
    [`X-Padding: ${'x'.repeat(100 * 1024)}`, /a header longer than/],
    [framed('{not json'), null],
    // Headers and bodies split anywhere are read whole.
    [framed('{not json'), null, 1],
  ];
  for (const [garbage, reason, piece] of cases) {
    const child = require('child_process').spawn(process.execPath, [server, '--stdio']);
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (data) => { stdout += data; });
    child.stderr.on('data', (data) => { stderr += data; });
    const exited = new Promise((resolve) => child.on('exit', resolve));
    const input = Buffer.from(garbage + framed(initialize));
    for (let at = 0; at < input.length; at += piece || input.length) {
      child.stdin.write(input.subarray(at, at + (piece || input.length)));
      if (piece) await new Promise(setImmediate);
    }
    if (reason) {
      // A server left deaf would never end by itself.
      const deaf = setTimeout(() => child.kill(), 10000);
      assert.strictEqual(await exited, 1, `ended on ${JSON.stringify(garbage)}`);
      clearTimeout(deaf);
      assert.match(stderr, reason);
      assert.match(stderr, /^tolvi-lsp: cannot read the messages on standard input/);
    } else {
      while (!stdout.includes('"id":1')) await new Promise((resolve) => child.stdout.once('data', resolve));
      child.stdin.end();
      assert.strictEqual(await exited, 1, 'stdin closed without shutdown');
    }
  }
});

test('roots and dumps that are not regular files are refused unread, and the server keeps answering', async () => {
  const dir = fixtureDir({ 'tolvi.json': '{ "roots": ["*.as"] }', 'ok.as': 'void f() { nope; }\n' });
  spawnSync('mkfifo', [path.join(dir, 'pipe')]);
  fs.symlinkSync('pipe', path.join(dir, 'fifo.as'));
  fs.symlinkSync('/dev/zero', path.join(dir, 'zero.as'));
  const other = fixtureDir({ 'tolvi.json': '{ "roots": ["*.as"], "config": "/dev/zero" }', 'x.as': '' });
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    await client.waitFor(`${dir}/ok.as`, hasMessage("No matching symbol 'nope'"));
    for (const [file, kind] of [['fifo.as', 'a FIFO'], ['zero.as', 'a device']]) {
      const [d] = await client.waitFor(`${dir}/${file}`, (list) => list.length > 0);
      assert.strictEqual(d.message, `Cannot read ${dir}/${file}: is ${kind}, not a regular file`);
    }
    await client.open(`${other}/x.as`, '');
    const [d] = await client.waitFor(`${other}/tolvi.json`, (list) => list.length > 0);
    assert.match(d.message, /"config": \/dev\/zero: cannot read the interface: is a device, not a regular file$/);
  });
});

test('a link that loops under a root glob is skipped, said once, and the rest is checked', async () => {
  const dir = fixtureDir({ 'tolvi.json': '{ "roots": ["**/*.as"] }', 'src/a.as': 'void a() { nope; }\n' });
  fs.symlinkSync('loop.as', path.join(dir, 'src', 'loop.as'));
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    await client.open(`${dir}/src/a.as`, read(`${dir}/src/a.as`));
    await client.waitFor(`${dir}/src/a.as`, hasMessage("No matching symbol 'nope'"));
    // Read again, the project does not say it again.
    fs.writeFileSync(path.join(dir, 'tolvi.json'), '{ "roots": ["**/*.as"], "defines": ["X"] }');
    await client.connection.sendNotification('workspace/didChangeWatchedFiles',
      { changes: [{ uri: uri(`${dir}/tolvi.json`), type: 2 }] });
    await client.change(`${dir}/src/a.as`, [{ text: 'void a() { again; }\n' }]);
    await client.waitFor(`${dir}/src/a.as`, hasMessage("No matching symbol 'again'"));
    assert.deepStrictEqual(client.log.filter((line) => /loop/.test(line)),
      [`tolvi: ${dir}/tolvi.json: skipped ${dir}/src/loop.as: a symbolic link that loops`]);
    assert.ok(!client.log.some((line) => /ELOOP|\n\s+at /.test(line)), client.log.join('\n'));
  });
});

test('a root whose file name is not UTF-8 is checked and published under its bytes', async () => {
  const dir = fixtureDir({ 'tolvi.json': '{ "roots": ["*.as"] }' });
  fs.writeFileSync(Buffer.concat([Buffer.from(`${dir}/caf`), Buffer.from([0xe9]), Buffer.from('.as')]), 'void f() { nope; }\n');
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    // Under the URI of the name's bytes, as an editor opening them names it.
    const [d] = await client.waitFor(new URL(`${uri(dir)}/caf%E9.as`), (list) => list.length > 0);
    assert.strictEqual(d.message, "No matching symbol 'nope'");
    assert.ok(!client.history.some((p) => p.uri.includes('%EF%BF%BD')), 'nothing under the replaced name');
  });
});

test('an open document is checked whole, as its file would be, past a NUL in it', async () => {
  const dir = fixtureDir({});
  const file = `${dir}/nul.as`;
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir });
    await client.open(file, 'void f() {}\0 void g() { afterNul; }\n');
    const [d] = await client.waitFor(file, (list) => list.length > 0);
    assert.deepStrictEqual([d.message, d.range.start], ["Unexpected token '<unrecognized token>'", { line: 0, character: 11 }]);
  });
});

test('workspace folders added later are checked; those removed are let go, with what their files showed', async () => {
  const dir = fixtureDir({
    'a/tolvi.json': '{"roots":["*.as"]}', 'a/lib/l.as': 'void l() { inL; }\n', 'shared/s.as': 'void s() { inS; }\n',
    'a/a.as': '#include "lib/l.as"\n#include "../shared/s.as"\nvoid a() { inA; }\n',
    'b/tolvi.json': '{"roots":["*.as"]}', 'b/b.as': 'void b() { inB; }\n',
  });
  await withServer({}, async (client) => {
    await client.initialize({ folder: `${dir}/a` });
    await client.waitFor(`${dir}/a/a.as`, hasMessage("No matching symbol 'inA'"));
    await client.connection.sendNotification('workspace/didChangeWorkspaceFolders',
      { event: { added: [{ uri: uri(`${dir}/b`), name: 'b' }], removed: [] } });
    await client.waitFor(`${dir}/b/b.as`, hasMessage("No matching symbol 'inB'"));
    await client.waitFor(`${dir}/a/lib/l.as`, hasMessage("No matching symbol 'inL'"));
    await client.connection.sendNotification('workspace/didChangeWorkspaceFolders',
      { event: { added: [], removed: [{ uri: uri(`${dir}/a`), name: 'a' }] } });
    // The root, a file it includes from its folder and one from outside.
    for (const file of ['a/a.as', 'a/lib/l.as', 'shared/s.as']) await client.waitFor(`${dir}/${file}`, (d) => d.length === 0);
    assert.deepStrictEqual(errorsOf(client.diagnostics.get(uri(`${dir}/b/b.as`))), ["No matching symbol 'inB'"]);
  });
});

test('the project above a workspace folder removed goes with it, unless another folder lies in it', async () => {
  const dir = fixtureDir({
    'top/tolvi.json': '{"roots":["*/*.as"]}', 'top/game/a.as': 'void a() { inA; }\n', 'top/tools/t.as': 'void t() { inT; }\n',
    'other/b.as': 'void b() {}\n',
  });
  const folders = (...names) => names.map((name) => ({ uri: uri(`${dir}/${name}`), name }));
  await withServer({}, async (client) => {
    await client.initialize({ folder: `${dir}/top/game` });
    await client.waitFor(`${dir}/top/game/a.as`, hasMessage("No matching symbol 'inA'"));
    await client.connection.sendNotification('workspace/didChangeWorkspaceFolders',
      { event: { added: folders('other', 'top/tools'), removed: [] } });
    await client.connection.sendNotification('workspace/didChangeWorkspaceFolders',
      { event: { added: [], removed: folders('top/game') } });
    await client.connection.sendRequest('workspace/symbol', { query: 'zzz' });
    assert.ok(errorsOf(client.diagnostics.get(uri(`${dir}/top/game/a.as`))).length > 0, 'top/tools lies in the project');
    await client.connection.sendNotification('workspace/didChangeWorkspaceFolders',
      { event: { added: [], removed: folders('top/tools') } });
    await client.waitFor(`${dir}/top/game/a.as`, (d) => d.length === 0);
    await client.waitFor(`${dir}/top/tools/t.as`, (d) => d.length === 0);
  });
});

// The folders a process watches: one inotify mark each.
const watchedFolders = (pid) => fs.readdirSync(`/proc/${pid}/fdinfo`).reduce((count, fd) => {
  try {
    return count + (fs.readFileSync(`/proc/${pid}/fdinfo/${fd}`, 'utf8').match(/^inotify wd:/gm) || []).length;
  } catch {
    return count;
  }
}, 0);

test('the folders of a workspace folder removed are no longer watched, but for those nested in another', async () => {
  const dir = fixtureDir({
    'a/a.as': 'void a() {}\n', 'a/x/y/deep.as': 'void d() {}\n',
    'b/b.as': 'void b() {}\n', 'b/p/q/deep.as': 'void e() {}\n', 'b/inner/c.as': 'void c() {}\n',
  });
  const folders = (...names) => names.map((name) => ({ uri: uri(`${dir}/${name}`), name }));
  await withServer({}, async (client) => {
    const pid = client.process.pid;
    await client.initialize({ folder: `${dir}/a` });
    // Answered once the notifications before it were handled.
    const settled = () => client.connection.sendRequest('workspace/symbol', { query: 'zzz' });
    await settled();
    const start = watchedFolders(pid);
    assert.strictEqual(start, 4, 'a, a/x, a/x/y, and the folder that holds a, which follows it');
    await client.connection.sendNotification('workspace/didChangeWorkspaceFolders',
      { event: { added: folders('b', 'b/inner'), removed: [] } });
    await settled();
    assert.strictEqual(watchedFolders(pid), start + 4);
    await client.connection.sendNotification('workspace/didChangeWorkspaceFolders',
      { event: { added: [], removed: folders('b') } });
    await settled();
    assert.strictEqual(watchedFolders(pid), start + 2, 'b/inner stays, a workspace folder of its own, followed through b');
    await client.connection.sendNotification('workspace/didChangeWorkspaceFolders',
      { event: { added: [], removed: folders('b/inner', 'a') } });
    await settled();
    assert.strictEqual(watchedFolders(pid), 0);
  });
});

test('the scan of a workspace stops at its bounds, and says so', async () => {
  const { scanWorkspace, SCAN_BOUNDS } = require('../lib/lsp/workspace');
  const dir = fixtureDir({ 'a.as': 'int a;\n', 'b.as': 'int b;\n', 'x/c.as': 'int c;\n', 'x/y/d.as': 'int d;\n',
    'node_modules/m.as': 'int m;\n', '.git/g.as': 'int g;\n' });
  const cases = [
    [SCAN_BOUNDS, true, ['a.as', 'b.as', 'x/c.as', 'x/y/d.as']],
    [{ folders: 2, entries: 100 }, false, ['a.as', 'b.as', 'x/c.as']],
    [{ folders: 100, entries: 5 }, false, ['a.as', 'b.as']], // the five entries of the top folder
  ];
  for (const [bounds, whole, scripts] of cases) {
    const seen = [];
    const done = await scanWorkspace([dir], { bounds, onScript: (file) => seen.push(path.relative(dir, file)),
      onProject: () => {} });
    assert.deepStrictEqual([done, seen.sort()], [whole, scripts], JSON.stringify(bounds));
  }
  // A workspace past the bound: the server still checks what is opened.
  const big = fixtureDir({ 'main.as': 'void f() { nope; }\n' });
  for (let i = 0; i <= SCAN_BOUNDS.folders; i++) fs.mkdirSync(`${big}/d${i}`);
  await withServer({}, async (client) => {
    await client.initialize({ folder: big });
    await client.open(`${big}/main.as`, read(`${big}/main.as`));
    await client.waitFor(`${big}/main.as`, hasMessage("No matching symbol 'nope'"));
    assert.ok(client.log.some((line) => line.startsWith(`tolvi: read only part of ${big} (at most`)), client.log.join('\n'));
  });
});

test('a document opened without text is taken as empty, said once, and checked once it has text', async () => {
  for (const text of [null, 42, { text: 'x' }]) {
    const dir = fixtureDir();
    const file = `${dir}/main.as`;
    await withServer({}, async (client) => {
      await client.initialize({ folder: dir });
      await client.open(file, text);
      await client.waitFor(file, (d) => d.length === 0);
      await client.change(file, [{ text: 'void f() { nope; }\n' }]);
      await client.waitFor(file, hasMessage("No matching symbol 'nope'"));
      const said = client.log.filter((line) => line.includes(uri(file)));
      assert.deepStrictEqual(said, [`tolvi: ${uri(file)} was opened without text (${JSON.stringify(text)}); taken as empty`]);
      assert.ok(!client.log.some((line) => line.includes('TypeError')), client.log.join('\n'));
    });
  }
});

test('an unsaved document is checked on its own: includes by absolute path or include paths, none beside it', async () => {
  const dir = fixtureDir({ 'lib.as': 'void lib() {}\n', 'inc/found.as': 'void found() {}\n' });
  const open = (client, name, text, languageId = 'angelscript') => client.connection.sendNotification(
    'textDocument/didOpen', { textDocument: { uri: name, languageId, version: 1, text } });
  await withServer({ settings: { includePaths: [`${dir}/inc`] } }, async (client) => {
    await client.initialize({ folder: dir });
    const cases = [
      ['untitled:Untitled-1', `#include "${dir}/lib.as"\n#include "found.as"\nvoid f() { lib(); found(); nope; }\n`,
        ["No matching symbol 'nope'"]],
      ['untitled:Untitled-2', '#include "lib.as"\nvoid g() {}\n', [`Failed to open script file '${path.join('/:unsaved:', 'lib.as')}'`]],
      ['untitled:Untitled-3', '', []],
    ];
    for (const [name, text, errors] of cases) {
      await open(client, name, text);
      await client.waitFor(new URL(name), (d) => errorsOf(d).join() === errors.join(), name);
    }
    // Another scheme shows another version of a file on disk: not checked.
    await open(client, 'git:/x/lib.as?ref=HEAD', 'void h() { nope; }\n');
    await client.connection.sendNotification('textDocument/didClose', { textDocument: { uri: 'untitled:Untitled-1' } });
    await client.waitFor(new URL('untitled:Untitled-1'), (d) => d.length === 0);
    assert.deepStrictEqual([...new Set(client.history.map((p) => p.uri))].sort(),
      ['untitled:Untitled-1', 'untitled:Untitled-2', 'untitled:Untitled-3']);
  });
});

test('requests before initialize are refused, and initialize after it; a URI that names no file is not checked', async () => {
  const dir = fixtureDir({ 'main.as': 'void f() { nope; }\n' });
  await withServer({}, async (client) => {
    await assert.rejects(client.connection.sendRequest('textDocument/hover',
      { textDocument: { uri: uri(`${dir}/main.as`) }, position: { line: 0, character: 0 } }), { code: -32002 });
    await client.initialize({ folder: dir });
    // Once only: a second initialize is refused, and a second initialized does nothing.
    await assert.rejects(client.initialize({ folder: dir }), { code: -32600 });
    await client.connection.sendNotification('initialized', {});
    // A NUL would cut the name short: it names no file.
    await client.connection.sendNotification('textDocument/didOpen', { textDocument:
      { uri: `${uri(dir)}/%00x.as`, languageId: 'angelscript', version: 1, text: 'void g() { nul; }\n' } });
    await client.open(`${dir}/main.as`, read(`${dir}/main.as`));
    await client.waitFor(`${dir}/main.as`, hasMessage("No matching symbol 'nope'"));
    assert.ok(client.history.every((p) => p.uri === uri(`${dir}/main.as`)), JSON.stringify(client.history));
  });
});

test('a client that watches files is asked to, and its events are followed', async () => {
  const dir = fixtureDir({
    'tolvi.json': '{"roots":["main.as"]}',
    'main.as': '#include "lib.as"\nvoid main() { lib(); }\n',
    'lib.as': 'void lib() {}\n',
  });
  await withServer({}, async (client) => {
    await client.initialize({ folder: dir, watch: true });
    const main = `${dir}/main.as`;
    await client.open(main, read(main));
    await client.waitFor(main, (d) => d.length === 0);
    assert.deepStrictEqual(client.registrations.map((r) => [r.method, r.registerOptions.watchers]), [[
      'workspace/didChangeWatchedFiles', [{ globPattern: '**/*.as' }, { globPattern: '**/tolvi.json' }]]]);
    fs.writeFileSync(`${dir}/lib.as`, 'void lib() { broken; }\n');
    await client.connection.sendNotification('workspace/didChangeWatchedFiles',
      { changes: [{ uri: uri(`${dir}/lib.as`), type: 2 }] });
    await client.waitFor(`${dir}/lib.as`, hasMessage("No matching symbol 'broken'"));
  });
});

// A server spoken to in raw messages, to send what a client library would
// not, ended with test `t`: `request(method, params)` resolves with the whole response,
// `notified(method, test)` with a notification's params; `logged` holds
// what the server logged.
function rawServer(t) {
  const child = require('child_process').spawn(process.execPath, [path.join(__dirname, '..', 'bin', 'tolvi-lsp'), '--stdio']);
  t.after(() => child.kill('SIGKILL'));
  const waiting = new Map();
  let buffer = Buffer.alloc(0);
  child.stdout.on('data', (data) => {
    buffer = Buffer.concat([buffer, data]);
    for (let end; (end = buffer.indexOf('\r\n\r\n')) >= 0;) {
      const length = Number(/Content-Length: (\d+)/.exec(buffer.subarray(0, end).toString())[1]);
      if (buffer.length < end + 4 + length) break;
      const message = JSON.parse(buffer.subarray(end + 4, end + 4 + length).toString());
      buffer = buffer.subarray(end + 4 + length);
      if (waiting.has(message.id)) waiting.get(message.id)(message);
      if (message.method === 'window/logMessage') logged.push(message.params.message);
      for (const listener of listeners) listener(message);
    }
  });
  const logged = [];
  const listeners = new Set();
  const send = (message) => {
    const body = JSON.stringify(message);
    child.stdin.write(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
  };
  let id = 0;
  return {
    send,
    logged,
    get lastId() { return id; },
    request: (method, params) => new Promise((resolve) => {
      waiting.set(++id, resolve);
      send({ jsonrpc: '2.0', id, method, ...(params === undefined ? {} : { params }) });
    }),
    // The first notification of `method` whose params pass `test`.
    notified: (method, test) => new Promise((resolve) => {
      const listener = (message) => {
        if (message.method !== method || !test(message.params)) return;
        listeners.delete(listener);
        resolve(message.params);
      };
      listeners.add(listener);
    }),
    exited: new Promise((resolve) => child.on('exit', resolve)),
  };
}

test('a notification with params the server cannot use ends nothing: the session goes on', async (t) => {
  const dir = fixtureDir({ 'a.as': 'void a() { nope; }\n' });
  const file = `${dir}/a.as`;
  const cases = [
    // A cancellation must name a request by its id, a number or a string.
    ['$/cancelRequest', {}], ['$/cancelRequest', null], ['$/cancelRequest', 1], ['$/cancelRequest', { id: null }],
    ['$/cancelRequest', { id: { toString: 1 } }], ['$/cancelRequest', undefined], ['$/cancelRequest', { id: 99 }],
    ['textDocument/didOpen', {}], ['textDocument/didChange', null], ['textDocument/didClose', 1],
    ['textDocument/didSave', { textDocument: 5 }], ['workspace/didChangeWatchedFiles', { changes: 5 }],
    ['workspace/didChangeWorkspaceFolders', {}], ['workspace/didChangeConfiguration', null], ['$/setTrace', null],
  ];
  const server = rawServer(t);
  await server.request('initialize', { processId: null, rootUri: uri(dir), capabilities: {} });
  server.send({ jsonrpc: '2.0', method: 'initialized', params: {} });
  for (const [method, params] of cases) {
    server.send({ jsonrpc: '2.0', method, ...(params === undefined ? {} : { params }) });
    // Still answering, after each.
    assert.deepStrictEqual(await server.request('workspace/symbol', { query: 'zzz' }),
      { jsonrpc: '2.0', id: server.lastId, result: [] }, `${method} ${JSON.stringify(params)}`);
  }
  server.send({ jsonrpc: '2.0', method: 'textDocument/didOpen',
    params: { textDocument: { uri: uri(file), languageId: 'angelscript', version: 1, text: read(file) } } });
  const published = await server.notified('textDocument/publishDiagnostics', (p) => p.uri === uri(file));
  assert.deepStrictEqual(published.diagnostics.map((d) => d.message.split('\n')[0]), ["No matching symbol 'nope'"]);
  assert.strictEqual(server.logged.filter((line) => /cancelRequest without the id/.test(line)).length, 6);
  await server.request('shutdown');
  server.send({ jsonrpc: '2.0', method: 'exit' });
  assert.strictEqual(await server.exited, 0);
});

test('a request whose params lack what it must hold is answered InvalidParams, and nothing is left half done', async (t) => {
  const dir = fixtureDir({ 'a.as': 'int x = 1;\nvoid f() { x++; }\n' });
  const file = `${dir}/a.as`;
  const textDocument = { uri: uri(file) };
  const position = { line: 1, character: 11 };
  const range = { start: { line: 0, character: 0 }, end: { line: 2, character: 0 } };
  const positional = ['textDocument/definition', 'textDocument/declaration', 'textDocument/hover',
    'textDocument/references', 'textDocument/documentHighlight', 'textDocument/prepareRename',
    'textDocument/completion', 'textDocument/signatureHelp'];
  const cases = [
    ...positional.flatMap((method) => [
      [method, null], [method, 1], [method, {}], [method, { textDocument: 5, position }],
      [method, { textDocument: { uri: 5 }, position }], [method, { textDocument }],
      [method, { textDocument, position: { line: -1, character: 0 } }],
      [method, { textDocument, position: { line: '1', character: 0 } }],
    ]),
    ['textDocument/rename', { textDocument, position }], ['textDocument/rename', { textDocument, position, newName: 5 }],
    ['textDocument/documentSymbol', { textDocument: null }], ['workspace/symbol', {}], ['workspace/symbol', null],
    ['textDocument/semanticTokens/full', {}], ['textDocument/semanticTokens/range', { textDocument }],
    ['textDocument/semanticTokens/range', { textDocument, range: { start: position } }],
    ['textDocument/inlayHint', { textDocument, range: 5 }],
  ];
  const server = rawServer(t);
  const refused = async (method, params) => {
    const { error } = await server.request(method, params);
    assert.ok(error && error.code === -32602 && /^(the params must be an object|params\.\w+ must be .+)$/.test(error.message),
      `${method} ${JSON.stringify(params)}: ${JSON.stringify(error)}`);
  };
  // A refused initialize leaves the server as it was: not initialized.
  for (const params of [undefined, null, {}, { capabilities: 5 }, { capabilities: {}, workspaceFolders: [{ uri: 1 }] },
    { capabilities: {}, rootUri: 7 }]) {
    await refused('initialize', params);
  }
  assert.strictEqual((await server.request('textDocument/hover', { textDocument, position })).error.code, -32002);
  await server.request('initialize', { processId: null, rootUri: uri(dir), capabilities: {} });
  server.send({ jsonrpc: '2.0', method: 'initialized', params: {} });
  server.send({ jsonrpc: '2.0', method: 'textDocument/didOpen',
    params: { textDocument: { ...textDocument, languageId: 'angelscript', version: 1, text: read(file) } } });
  for (const [method, params] of cases) await refused(method, params);
  // The whole document's tokens, whatever else the params hold.
  assert.ok((await server.request('textDocument/semanticTokens/full', { textDocument, range: 5 })).result.data.length > 0);
  const { result } = await server.request('textDocument/hover', { textDocument, position });
  assert.match(result.contents.value, /int x/);
  await server.request('shutdown');
  server.send({ jsonrpc: '2.0', method: 'exit' });
  assert.strictEqual(await server.exited, 0);
});

test('confined includes, by the client\'s setting or a project\'s, reach their folders only', async () => {
  const dir = fixtureDir({
    'ws/loose.as': '#include "../outside/secret.as"\nvoid l() {}\n',
    'ws/game/tolvi.json': '{ "roots": ["main.as"] }',
    'ws/game/main.as': '#include "../other.as"\nvoid main() {}\n',
    'ws/other.as': 'void o() {}\n',
    'outside/secret.as': 'void f() { hunter2; }\n',
  });
  const refused = (file) => `Failed to open script file '${file}': it lies outside the folders that includes are confined to`;
  await withServer({}, async (client) => {
    await client.initialize({ folder: `${dir}/ws`, initializationOptions: { confineIncludes: true } });
    // Outside any project: the workspace folder.
    await client.open(`${dir}/ws/loose.as`, read(`${dir}/ws/loose.as`));
    const [outside] = await client.waitFor(`${dir}/ws/loose.as`, (d) => d.length > 0);
    assert.deepStrictEqual([outside.message, outside.range.start], [refused(`${dir}/outside/secret.as`), { line: 0, character: 0 }]);
    // In a project: its own folder.
    const [above] = await client.waitFor(`${dir}/ws/game/main.as`, (d) => d.length > 0);
    assert.strictEqual(above.message, refused(`${dir}/ws/other.as`));
    assert.ok(![...client.diagnostics.values()].flat().some((d) => /hunter2/.test(d.message)));
  });
});
