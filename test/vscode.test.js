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
const { Client, messages } = require('./lsp-client');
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
  assert.deepStrictEqual(readSettings(clientSettings({ ...defaults, config: 'standard', jobs: 2 }), 'x').settings,
    { ...settings, config: 'standard', jobs: 2 });
});

test('the bundled server, copied away from this tree, checks with its own module, child and dump', async (t) => {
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
  const text = 'string greeting = "hello";\nvoid main() { int n = missing; }\n';
  fs.writeFileSync(file, text);
  for (const [config, expected] of [
    [null, [/Identifier 'string' is not a data type/]],
    ['standard', [/No matching symbol 'missing'/]],
  ]) {
    const client = new Client({ server, settings: { config } });
    try {
      const { serverInfo } = await client.initialize({ folder: workspace });
      assert.deepStrictEqual(serverInfo, { name: 'tolvi-lsp', version });
      await client.open(file, text);
      const diagnostics = await client.waitFor(file, (list) => list.length > 0);
      assert.deepStrictEqual(messages(diagnostics).map((m, i) => expected[i].test(m)), expected.map(() => true),
        messages(diagnostics).join('\n'));
    } finally {
      await client.shutdown();
    }
  }
});
