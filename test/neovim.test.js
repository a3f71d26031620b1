'use strict';
// tolvi-lsp with a real editor: Neovim's built-in client, headless.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFile } = require('child_process');
const { fixtureDir } = require('./helpers');

const SCRIPT = path.join(__dirname, 'fixtures', 'lsp', 'neovim.lua');
const NAVIGATION = path.join(__dirname, 'fixtures', 'lsp', 'neovim-navigation.lua');
const SETUP = path.join(__dirname, 'fixtures', 'lsp', 'neovim-setup.lua');
const BIN = path.join(__dirname, '..', 'bin');
const SERVER = path.join(BIN, 'tolvi-lsp');

// Runs headless Neovim with `init` on `dir`; resolves with the steps the
// script wrote.
async function neovim(dir, init, env = {}) {
  const out = path.join(dir, 'steps.json');
  // Neovim's own state and logs stay in the fixture.
  const xdg = Object.fromEntries(['CONFIG', 'DATA', 'STATE', 'CACHE']
    .map((kind) => [`XDG_${kind}_HOME`, path.join(dir, kind)]));
  const vars = { ...process.env, ...xdg, ...env, TOLVI_DIR: dir, TOLVI_OUT: out };
  await new Promise((resolve, reject) => {
    execFile('nvim', ['--headless', '-n', '-i', 'NONE', '--clean', '-u', init], { env: vars, timeout: 60000 },
      (error, stdout, stderr) => (fs.existsSync(out) ? resolve() : reject(error || new Error(stderr))));
  });
  const steps = JSON.parse(fs.readFileSync(out, 'utf8'));
  assert.strictEqual(steps.failure, undefined, JSON.stringify(steps));
  return steps;
}

test('Neovim shows the diagnostics and clears them after edits, also of an included file left unsaved', async () => {
  const dir = fixtureDir({
    'lib.as': 'void helper() {}\n',
    'main.as': '#include "lib.as"\n// é😀\nvoid main() { helper(); nope; }\n',
  });
  const steps = await neovim(dir, SCRIPT, { TOLVI_NODE: process.execPath, TOLVI_SERVER: SERVER });
  assert.deepStrictEqual(steps.map((s) => s.step),
    ['opened', 'fixed', 'include edited', 'include broken', 'include broken, its includer', 'include restored']);
  assert.deepStrictEqual(steps[0].diagnostics, [{ line: 2, col: 24, end_col: 28, severity: 1,
    message: "No matching symbol 'nope'" }]);
  assert.deepStrictEqual(steps[2].diagnostics.map((d) => [d.line, d.message]),
    [[2, "No matching symbol 'helper'"]]);
  assert.deepStrictEqual(steps[3].diagnostics, [{ line: 0, col: 16, end_col: 20, severity: 1,
    message: "No matching symbol 'oops'" }]);
  // The edits were never written to disk.
  assert.strictEqual(fs.readFileSync(path.join(dir, 'lib.as'), 'utf8'), 'void helper() {}\n');
});

test('Neovim goes to the overload the compiler chose, hovers a variable and completes its members on unfinished code', async () => {
  const dir = fixtureDir({
    'lib.as': 'class Vector { float x; float y; float length() const { return x + y; } }\nclass Point : Vector {}\n',
    'main.as': '#include "lib.as"\nvoid scale(int by) {}\nvoid scale(float by) {}\nvoid main() {\n  scale(1.5f);\n  auto v = Vector();\n  int w = 1.5;\n}\n',
  });
  const steps = await neovim(dir, NAVIGATION, { TOLVI_NODE: process.execPath, TOLVI_SERVER: SERVER });
  assert.deepStrictEqual(steps.map((s) => s.step),
    ['definition', 'hover', 'implementation', 'incoming calls', 'links', 'folds', 'completion']);
  const byStep = Object.fromEntries(steps.map((s) => [s.step, s.result]));
  const lib = `file://${path.join(dir, 'lib.as')}`;
  assert.deepStrictEqual(byStep.implementation.map((l) => [l.uri, l.range.start]), [[lib, { line: 1, character: 6 }]]);
  assert.deepStrictEqual(byStep['incoming calls'], ['main']);
  assert.deepStrictEqual(byStep.links.map((l) => l.target), [lib]);
  assert.deepStrictEqual(byStep.folds, [[3, 6]]);
  const [definition] = [].concat(steps[0].result);
  assert.strictEqual(definition.uri, `file://${path.join(dir, 'main.as')}`);
  assert.deepStrictEqual(definition.range, { start: { line: 2, character: 5 }, end: { line: 2, character: 10 } });
  // auto of a script class's value is a handle, as the compiler deduces it.
  assert.strictEqual(steps[1].result, '```angelscript\nVector@ v\n```');
  assert.deepStrictEqual(byStep.completion, ['length', 'x', 'y']);
});

test("the README's set-up for Neovim 0.7 works, and changes on disk reach the editor", async () => {
  const readme = fs.readFileSync(path.join(__dirname, '..', 'README.md'), 'utf8');
  const [, snippet] = readme.match(/\*\*Neovim 0\.7\*\*[^]*?```lua\n([^]*?)```/);
  const dir = fixtureDir({
    'tolvi.json': '{"roots":["main.as"],"defines":["STRICT"]}',
    'main.as': '#include "lib.as"\nvoid main() { helper(); }\n#if STRICT\nvoid strict() { nope; }\n#endif\n',
    'lib.as': 'void helper() {}\n',
  });
  const init = path.join(dir, 'init.lua');
  fs.writeFileSync(init, `${snippet}\ndofile(${JSON.stringify(SETUP)})\n`);
  // `tolvi-lsp` on the PATH, as an installed package puts it.
  const PATH = [BIN, path.dirname(process.execPath), process.env.PATH].join(path.delimiter);
  const steps = await neovim(dir, init, { PATH });
  assert.deepStrictEqual(steps.map((s) => s.step), ['opened', 'include changed on disk',
    'project file changed on disk', 'buffer set up', 'call mended', 'gd', 'tag', 'omnifunc']);
  const byStep = Object.fromEntries(steps.map((s) => [s.step, s]));
  assert.deepStrictEqual(byStep['buffer set up'].options,
    { filetype: 'angelscript', omnifunc: 'v:lua.vim.lsp.omnifunc', tagfunc: 'v:lua.vim.lsp.tagfunc' });
  for (const key of ['gd', 'gi', 'gr', 'K', '[d', ']d']) assert.ok(byStep['buffer set up'].keys.includes(key), key);
  assert.deepStrictEqual([byStep.gd.file, byStep.gd.cursor], ['lib.as', [1, 5]]);
  assert.deepStrictEqual([byStep.tag.file, byStep.tag.cursor], ['lib.as', [1, 5]]);
  assert.ok(byStep.omnifunc.words.includes('renamed'), JSON.stringify(byStep.omnifunc.words));
});
