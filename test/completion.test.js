'use strict';
// Completion and signature help on their own: the copy of the document
// they have checked, and what they make of the real engine's symbols of it.
const { describe, test } = require('node:test');
const assert = require('node:assert');
const EventEmitter = require('events');
const { CompletionItemKind } = require('vscode-languageserver/node');
const { Database } = require('..');
const { SymbolIndex } = require('../lib/lsp/symbol-index');
const { SymbolStore } = require('../lib/lsp/symbol-store');
const { Completion } = require('../lib/lsp/completion');
const { FakeDocuments } = require('./lsp-fakes');

const FILE = '/w/a.as';
const URI = 'file:///w/a.as';

// Checks copies of FILE with the real engine, and records each copy.
class EngineChecks extends EventEmitter {
  copies = [];
  onCopy = () => {};

  busy() {
    return false;
  }

  async wantSymbols() {}

  async checkCopy(file, text) {
    this.copies.push(text);
    this.onCopy();
    const db = new Database();
    db.loadScript(file, text);
    db.build({ symbols: true });
    const recorded = db.symbols();
    return recorded ? new SymbolIndex(recorded, { files: new Set([file]) }) : null;
  }
}

const CODE = [
  'class Point { int x; int y; void move(int dx, int dy) {} }',
  'namespace shapes { int count; void reset() {} }',
  'void f(int a, float b) {}',
  'void main() {',
  '  Point p;',
  '  int local = 1;',
  '  ',
  '}',
].join('\n');

// `code` open as FILE with `line` as its 7th line, and the cursor at its end.
function editing(line, code = CODE) {
  const text = code.replace('\n  \n', `\n${line}\n`);
  const documents = new FakeDocuments();
  documents.open.set(FILE, { text, version: 1 });
  const checks = new EngineChecks();
  const completion = new Completion(new SymbolStore(documents, checks), checks);
  const params = { textDocument: { uri: URI }, position: { line: 6, character: line.length } };
  return { completion, checks, documents, params };
}

const labels = (result) => result.items.map((item) => item.label);

describe('completion', () => {
  test('after a dot: the members of the object\'s type, from a copy whose line is completed', async () => {
    const { completion, checks, params } = editing('  p.mo');
    const result = await completion.complete(params);
    assert.deepStrictEqual(labels(result).sort(), ['move', 'x', 'y']);
    assert.strictEqual(result.items.find((i) => i.label === 'move').kind, CompletionItemKind.Method);
    assert.strictEqual(checks.copies[0].split('\n')[6], '  p._;');
  });

  test('after a scope: the names of the namespace', async () => {
    const { completion, params } = editing('  shapes::');
    assert.deepStrictEqual(labels(await completion.complete(params)).sort(), ['count', 'reset']);
  });

  test('at a name: locals before the cursor, globals, namespaces and keywords', async () => {
    const { completion, checks, params } = editing('  lo');
    const found = labels(await completion.complete(params));
    for (const name of ['local', 'p', 'main', 'f', 'Point', 'shapes', 'while']) assert.ok(found.includes(name), name);
    // An empty line is left out of the copy: what is around it compiles.
    assert.strictEqual(checks.copies[0].split('\n')[6], '');
  });

  test('a document edited while its copy is checked gets no answer', async () => {
    const { completion, checks, documents, params } = editing('  p.');
    checks.onCopy = () => documents.open.set(FILE, { text: documents.openText(FILE), version: 2 });
    assert.strictEqual(await completion.complete(params), null);
  });

  test('signature help: the overload called, and the parameter at the cursor', async () => {
    const { completion, checks, params } = editing('  f(1, ');
    const help = await completion.signatureHelp(params);
    assert.deepStrictEqual(help.signatures.map((s) => s.label), ['void f(int a, float b)']);
    assert.strictEqual(help.activeParameter, 1);
    const { parameters, label } = help.signatures[0];
    assert.deepStrictEqual(parameters.map((p) => label.slice(...p.label)), ['int a', 'float b']);
    // The call is cut at its name; the rest of the line is blanked.
    assert.strictEqual(checks.copies[0].split('\n')[6], '  f;   ');
    const member = editing('  p.move(1');
    const called = await member.completion.signatureHelp(member.params);
    assert.ok(called.signatures.some((s) => s.label === 'void Point::move(int dx, int dy)'));
    assert.strictEqual(called.activeParameter, 0);
  });

  test('outside a call there is no signature help', async () => {
    const { completion, params } = editing('  local');
    assert.strictEqual(await completion.signatureHelp(params), null);
  });
});
