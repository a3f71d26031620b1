'use strict';
// The VS Code extension's package: its grammar on the fixtures, what its
// manifest contributes, and the server it bundles, run from a copy outside
// this tree as an installed extension runs it. The extension in a real
// VS Code is `make test-editor`.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');
const { Client, uri, messages } = require('./lsp-client');
const { SETTINGS } = require('../lib/project');
const { readSettings } = require('../lib/lsp/settings');
const { version } = require('../package.json');

const extension = path.join(__dirname, '..', 'editors', 'vscode');
const manifest = require('../editors/vscode/package.json');
const { clientSettings } = require('../editors/vscode/src/settings');
const read = (file) => JSON.parse(fs.readFileSync(path.join(extension, file), 'utf8'));

test('the grammar gives each construct its scopes in the fixtures', () => {
  const cli = path.join(extension, 'node_modules', 'vscode-tmgrammar-test', 'dist', 'unit.js');
  const result = spawnSync(process.execPath, [cli, '-g', 'syntaxes/angelscript.tmLanguage.json',
    'test/grammar/*.as'], { cwd: extension, encoding: 'utf8' });
  assert.strictEqual(result.status, 0, result.stdout + result.stderr);
  assert.match(result.stdout, /declarations\.as run successfuly/);
});

// Every scope the fixtures produce, tokenized as VS Code does.
async function fixtureScopes(grammarFile) {
  // The tokenizer and regular expressions that vscode-tmgrammar-test uses.
  const resolve = (name) => require.resolve(name, { paths: [path.join(extension, 'node_modules', 'vscode-tmgrammar-test')] });
  const textmate = require(resolve('vscode-textmate'));
  const oniguruma = require(resolve('vscode-oniguruma'));
  const wasm = path.join(path.dirname(resolve('vscode-oniguruma')), 'onig.wasm');
  await oniguruma.loadWASM(fs.readFileSync(wasm).buffer);
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (sources) => new oniguruma.OnigScanner(sources),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async () => textmate.parseRawGrammar(fs.readFileSync(grammarFile, 'utf8'), grammarFile),
  });
  const grammar = await registry.loadGrammar('source.angelscript');
  const scopes = new Set();
  const dir = path.join(extension, 'test', 'grammar');
  for (const file of fs.readdirSync(dir)) {
    let stack = textmate.INITIAL;
    for (const line of fs.readFileSync(path.join(dir, file), 'utf8').split('\n')) {
      const { tokens, ruleStack } = grammar.tokenizeLine(line, stack);
      stack = ruleStack;
      for (const token of tokens) for (const scope of token.scopes) scopes.add(scope);
    }
  }
  return scopes;
}

test('every rule of the grammar is met in the fixtures', async () => {
  const file = path.join(extension, 'syntaxes', 'angelscript.tmLanguage.json');
  const names = new Set();
  (function collect(node) {
    if (Array.isArray(node)) node.forEach(collect);
    else if (node && typeof node === 'object') {
      if (typeof node.name === 'string') names.add(node.name);
      Object.values(node).forEach(collect);
    }
  }(JSON.parse(fs.readFileSync(file, 'utf8')).repository));
  const scopes = [...await fixtureScopes(file)];
  // A name with a capture in it ("keyword.control.$1") stands for each word.
  const unmet = [...names].filter((name) => {
    const pattern = new RegExp(`^${name.replace(/[.]/g, '\\.').replace(/\$\d+/g, '[\\w-]+')}$`);
    return !scopes.some((scope) => pattern.test(scope));
  });
  assert.deepStrictEqual(unmet, []);
});

test('the manifest contributes the language, its grammar and configuration, and the commands', () => {
  const [language] = manifest.contributes.languages;
  assert.strictEqual(language.id, 'angelscript');
  assert.deepStrictEqual(language.extensions, ['.as', '.d.as']);
  const [grammar] = manifest.contributes.grammars;
  assert.strictEqual(grammar.language, 'angelscript');
  assert.strictEqual(read(grammar.path).scopeName, grammar.scopeName);

  const config = read(language.configuration);
  assert.deepStrictEqual(config.comments, { lineComment: '//', blockComment: ['/*', '*/'] });
  const { start, end } = config.folding.markers;
  for (const [line, marker] of [
    ['#if DEBUG', start], ['  #if EDITOR', start], ['// region setup', start], ['//#region', start],
    ['#endif', end], ['  #endif', end], ['// endregion', end], ['// #endregion', end],
  ]) {
    assert.match(line, new RegExp(marker), line);
  }
  assert.doesNotMatch('#ifdef X', new RegExp(start));
  assert.doesNotMatch('#include "a.as"', new RegExp(start));
  const { increaseIndentPattern, decreaseIndentPattern } = config.indentationRules;
  assert.match('void main() {', new RegExp(increaseIndentPattern));
  assert.doesNotMatch('void main() {}', new RegExp(increaseIndentPattern));
  assert.doesNotMatch('// {', new RegExp(increaseIndentPattern));
  assert.match('  }', new RegExp(decreaseIndentPattern));

  const commands = manifest.contributes.commands.map((c) => c.command);
  assert.ok(commands.includes('tolvi.restartServer'));
  assert.ok(manifest.activationEvents.includes('workspaceContains:**/tolvi.json'));
  for (const file of [manifest.icon, language.icon.dark, 'README.md', 'CHANGELOG.md']) {
    assert.ok(fs.statSync(path.join(extension, file)).size > 0, file);
  }
});

test('every server setting is contributed, and the defaults mean what the server does unset', () => {
  const properties = manifest.contributes.configuration.properties;
  const defaults = {};
  for (const key of Object.keys(SETTINGS)) {
    const property = properties[`tolvi.${key}`];
    assert.ok(property, `tolvi.${key} is contributed`);
    assert.ok(property.markdownDescription || property.description, key);
    defaults[key] = property.default;
  }
  // As the client answers workspace/configuration with the defaults alone.
  const { settings, errors } = readSettings(clientSettings(defaults), 'workspace/configuration');
  assert.deepStrictEqual(errors, []);
  assert.strictEqual(settings.config, undefined);
  assert.strictEqual(settings.jobs, undefined);
  for (const config of ['standard', ['standard', 'api/game.d.as']]) {
    assert.deepStrictEqual(readSettings(clientSettings({ ...defaults, config, jobs: 2 }), 'x').settings,
      { ...settings, config, jobs: 2 });
  }
});

test('the bundled server, copied away from this tree, checks and completes with its own module, child and dump', async (t) => {
  execFileSync(process.execPath, [path.join(extension, 'scripts', 'bundle.js')], { stdio: 'inherit' });
  const schema = read(manifest.contributes.jsonValidation[0].url);
  assert.ok(schema.properties.roots, 'the project file\'s schema is laid out for VS Code');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-vscode-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  fs.cpSync(path.join(extension, 'server'), path.join(dir, 'server'), { recursive: true });
  const server = path.join(dir, 'server', 'lib', 'tolvi-lsp.js');
  assert.strictEqual(execFileSync(process.execPath, [server, '--version'], { encoding: 'utf8' }).trim(), version);

  const workspace = path.join(dir, 'workspace');
  fs.mkdirSync(workspace);
  const file = path.join(workspace, 'main.as');
  const text = 'class Point { int x; int y; }\nstring greeting = "hello";\n' +
    'void main() {\n  int n = missing;\n  Point p;\n  p.x = n;\n}\n';
  fs.writeFileSync(file, text);
  for (const [config, expected] of [
    [null, /Identifier 'string' is not a data type/],
    ['standard', /No matching symbol 'missing'/],
  ]) {
    const client = new Client({ server, settings: { config } });
    try {
      const { serverInfo } = await client.initialize({ folder: workspace });
      assert.deepStrictEqual(serverInfo, { name: 'tolvi-lsp', version });
      await client.open(file, text);
      const diagnostics = await client.waitFor(file, (list) => list.length > 0);
      assert.match(messages(diagnostics).join('\n'), expected);
      // What the compiler resolved comes back from the bundled child too
      // (where the globals compile: functions are compiled after them).
      if (!config) continue;
      const completion = await client.connection.sendRequest('textDocument/completion', {
        textDocument: { uri: uri(file) }, position: { line: 5, character: 4 },
      });
      const labels = (Array.isArray(completion) ? completion : completion.items).map((item) => item.label);
      assert.ok(['x', 'y'].every((label) => labels.includes(label)), labels.join(' '));
    } finally {
      await client.shutdown();
    }
  }
});

test('the universal package\'s server, with no native module, checks on the WebAssembly build', {
  skip: fs.existsSync(path.join(__dirname, '..', 'prebuilds', 'wasm32', 'tolvi.wasm')) ? false : 'no WebAssembly build (make cross)',
}, async (t) => {
  execFileSync(process.execPath, [path.join(extension, 'scripts', 'bundle.js')],
    { stdio: 'inherit', env: { ...process.env, TOLVI_TARGET: 'universal' } });
  t.after(() => execFileSync(process.execPath, [path.join(extension, 'scripts', 'bundle.js')], { stdio: 'inherit' }));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-vscode-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  fs.cpSync(path.join(extension, 'server'), path.join(dir, 'server'), { recursive: true });
  assert.deepStrictEqual(fs.readdirSync(path.join(dir, 'server', 'prebuilds')), ['wasm32']);
  const workspace = path.join(dir, 'workspace');
  fs.mkdirSync(workspace);
  const file = path.join(workspace, 'main.as');
  const text = 'void main() {\n  int n = missing;\n}\n';
  fs.writeFileSync(file, text);
  const client = new Client({ server: path.join(dir, 'server', 'lib', 'tolvi-lsp.js') });
  try {
    await client.initialize({ folder: workspace });
    await client.open(file, text);
    const diagnostics = await client.waitFor(file, (list) => list.length > 0);
    assert.deepStrictEqual(messages(diagnostics), ["No matching symbol 'missing'"]);
  } finally {
    await client.shutdown();
  }
});
