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

// The symbols of a check of `text` as FILE, as a root's check gives them:
// with the text it read and the rows of its errors.
function checkOf(text) {
  const db = new Database();
  db.loadScript(FILE, text);
  db.build({ symbols: true });
  const errors = new Map();
  for (const m of db.messages().filter((d) => d.type === 0)) errors.set(m.section, [...(errors.get(m.section) || []), m.row]);
  return new SymbolIndex(db.symbols(), { files: new Set([FILE]), texts: new Map([[FILE, text]]), errors });
}

// Editing as above, once a root's check of `before` is in.
function editingAfter(before, line, code) {
  const editor = editing(line, code);
  editor.checks.emit('symbols', 'root', checkOf(before));
  return editor;
}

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

  test('from the last check that compiled where the cursor is, with nothing checked again', async () => {
    // [line typed, what the check before had there, labels expected]
    const cases = [
      ['  p.', '  ', ['move', 'x', 'y']],
      ['  p.mo', '  int typed = 1;', ['move', 'x', 'y']],
      ['  shapes::', '  ', ['count', 'reset']],
    ];
    for (const [line, before, expected] of cases) {
      const { completion, checks, params } = editingAfter(CODE.replace('\n  \n', `\n${before}\n`), line);
      assert.deepStrictEqual(labels(await completion.complete(params)).sort(), expected, line);
      assert.deepStrictEqual(checks.copies, [], line);
    }
    // A variable declared since, with its type written, and chains of calls.
    const code = CODE.replace('void main() {', 'Point@ make() { return null; }\nvoid main() {');
    const declared = `${code.replace('\n  \n', '\n  Point q = p;\n  \n')}`;
    const since = editingAfter(code, '  q.', declared);
    assert.deepStrictEqual(labels(await since.completion.complete({ ...since.params,
      position: { line: 8, character: 4 } })).sort(), ['move', 'x', 'y']);
    assert.deepStrictEqual(since.checks.copies, []);
    const chained = editingAfter(code, '  make().', code);
    assert.deepStrictEqual(labels(await chained.completion.complete({ ...chained.params,
      position: { line: 7, character: 9 } })).sort(), ['move', 'x', 'y']);
    assert.deepStrictEqual(chained.checks.copies, []);
  });

  test('a copy is checked where the last check cannot tell: a block opened since, or a function that did not compile', async () => {
    const opened = editingAfter(CODE, '  if (local > 0) { Point r; r.', CODE);
    assert.deepStrictEqual(labels(await opened.completion.complete(opened.params)).sort(), ['move', 'x', 'y']);
    assert.strictEqual(opened.checks.copies.length, 1);
    const broken = CODE.replace('\n  \n', '\n  nope;\n');
    const failed = editingAfter(broken, '  p.');
    assert.deepStrictEqual(labels(await failed.completion.complete(failed.params)).sort(), ['move', 'x', 'y']);
    assert.strictEqual(failed.checks.copies.length, 1);
  });

  test("another class's private members are left out, protected ones but in derived classes", async () => {
    const code = [
      'class Base { private int secret; protected int shared; int open; private void hidden() {} }',
      'class Derived : Base { void inside(Base@ other) {',
      '  ',
      '} }',
      'void outside(Base@ b) {',
      '  ',
      '}',
    ].join('\n');
    const at = (row, line) => {
      const text = code.split('\n').map((l, i) => (i === row ? line : l)).join('\n');
      const editor = editingAfter(code, line, text);
      return editor.completion.complete({ ...editor.params, position: { line: row, character: line.length } });
    };
    assert.deepStrictEqual(labels(await at(5, '  b.')).sort(), ['open']);
    assert.deepStrictEqual(labels(await at(2, '  other.')).sort(), ['open', 'shared']);
    const names = labels(await at(2, '  '));
    assert.ok(names.includes('shared') && !names.includes('secret') && !names.includes('hidden'));
    // In the class itself, all of them.
    const own = code.replace('private void hidden() {}', 'private void hidden() {\n  \n}');
    const inOwn = editingAfter(own, '  this.', own.replace('hidden() {\n  \n', 'hidden() {\n  this.\n'));
    assert.deepStrictEqual(labels(await inOwn.completion.complete({ ...inOwn.params,
      position: { line: 1, character: 7 } })).sort(), ['hidden', 'open', 'secret', 'shared']);
  });

  test('overloads are items of their own, each with its parameters', async () => {
    const code = CODE.replace('void f(int a, float b) {}', 'void f(int a, float b) {}\nvoid f(Point s) {}');
    const { completion, params } = editingAfter(code, '  f', code.replace('\n  \n', '\n  f\n'));
    const found = (await completion.complete({ ...params, position: { line: 7, character: 3 } })).items
      .filter((i) => i.label === 'f').map((i) => i.labelDetails.detail).sort();
    assert.deepStrictEqual(found, ['(Point s)', '(int a, float b)']);
  });

  test('signature help makes active the overload that the arguments typed fit, by their types', async () => {
    const code = [
      'class UIElement {}',
      'class UIManager {}',
      'class Menu : UIElement {',
      '  void ShowDropDownList(UIManager@ manager, int x) {}',
      '  void ShowDropDownList(UIElement@ owner, int x) {}',
      '  void open(UIManager@ m) {',
      '    ',
      '  }',
      '}',
    ].join('\n');
    const help = async (line) => {
      const text = code.replace('\n    \n', `\n${line}\n`);
      const editor = editingAfter(code, line, text);
      const found = await editor.completion.signatureHelp({ ...editor.params, position: { line: 6, character: line.length } });
      assert.deepStrictEqual(editor.checks.copies, [], line);
      return found.signatures[found.activeSignature].label;
    };
    assert.strictEqual(await help('    ShowDropDownList(this, '), 'void Menu::ShowDropDownList(UIElement@ owner, int x)');
    assert.strictEqual(await help('    ShowDropDownList(m, '), 'void Menu::ShowDropDownList(UIManager@ manager, int x)');
    assert.strictEqual(await help('    this.ShowDropDownList(null, '), 'void Menu::ShowDropDownList(UIManager@ manager, int x)');
  });

  test('outside a call there is no signature help', async () => {
    const { completion, params } = editing('  local');
    assert.strictEqual(await completion.signatureHelp(params), null);
  });
});
