'use strict';
// The language server's symbol store, on its own: requests answered only
// from checks of the current text, woken by the checks' events, and the
// client's positions against the engine's.
const { describe, test } = require('node:test');
const assert = require('node:assert');
const EventEmitter = require('events');
const { Database } = require('..');
const { SymbolIndex } = require('../lib/lsp/symbol-index');
const { SymbolStore } = require('../lib/lsp/symbol-store');
const { FakeDocuments } = require('./lsp-fakes');

const FILE = '/w/a.as';
const URI = 'file:///w/a.as';

// What the store asks of the checks (RootChecks): whether one is to come,
// and that roots record symbols; `wanted` lists the files asked for.
class FakeChecks extends EventEmitter {
  pending = false;
  wanted = [];

  busy() {
    return this.pending;
  }

  async wantSymbols(file) {
    this.wanted.push(file);
  }
}

// The index of a real check of `text` as the open document FILE.
function indexOf(text) {
  const db = new Database();
  db.loadScript(FILE, text);
  db.build({ symbols: true });
  return new SymbolIndex(db.symbols(), { files: new Set([FILE]), texts: new Map([[FILE, text]]) });
}

function store(text) {
  const documents = new FakeDocuments();
  documents.open.set(FILE, { text, version: 1 });
  const checks = new FakeChecks();
  return { symbols: new SymbolStore(documents, checks), documents, checks };
}

describe('symbol store', () => {
  test('a request waits for the check of the current text, and is woken by its result', async () => {
    const { symbols, documents, checks } = store('int a;\n');
    checks.emit('symbols', 'root', indexOf('int a;\n'));
    documents.open.set(FILE, { text: 'int b;\n', version: 2 });
    checks.pending = true;
    let answer = null;
    const asked = symbols.indexesFor(FILE).then((found) => { answer = found; });
    await new Promise((resolve) => setImmediate(resolve));
    assert.strictEqual(answer, null, 'the index of the older text does not answer');
    assert.deepStrictEqual(checks.wanted, [FILE]);
    const fresh = indexOf('int b;\n');
    checks.emit('symbols', 'root', fresh);
    await asked;
    assert.deepStrictEqual(answer, [fresh]);
  });

  test('once no check is to come a request gets what is fresh, which may be nothing', async () => {
    const { symbols, documents, checks } = store('int a;\n');
    checks.emit('symbols', 'root', indexOf('int a;\n'));
    documents.open.set(FILE, { text: 'int b;\n', version: 2 });
    checks.pending = true;
    const asked = symbols.indexesFor(FILE);
    checks.pending = false;
    checks.emit('settled', 'root');
    assert.deepStrictEqual(await asked, []);
  });

  test('a root that goes takes its index with it', async () => {
    const { symbols, checks } = store('int a;\n');
    checks.emit('symbols', 'root', indexOf('int a;\n'));
    assert.strictEqual((await symbols.allIndexes()).length, 1);
    checks.emit('symbols', 'root', null);
    assert.deepStrictEqual(await symbols.allIndexes(), []);
    assert.deepStrictEqual(checks.wanted, [null, null], 'what spans all roots asks them all');
  });

  test('positions: the client\'s encoding against the engine\'s byte columns', () => {
    const text = 'string é = "x";\r\nint b;';
    for (const [encoding, character, col] of [['utf-16', 9, 11], ['utf-8', 10, 11]]) {
      const { symbols, documents } = store(text);
      documents.encoding = encoding;
      const at = symbols.locate(URI, { line: 0, character });
      assert.deepStrictEqual([at.file, at.row, at.col], [FILE, 1, col], encoding);
      assert.deepStrictEqual(symbols.range({ section: FILE, row: 1, col: 8, length: 2 }),
        { start: { line: 0, character: 7 }, end: { line: 0, character: encoding === 'utf-8' ? 9 : 8 } });
    }
  });

  test('a position outside the document, or in no document, is none; a file not open is read from disk', () => {
    const { symbols, documents } = store('int a;\nint b;');
    for (const position of [{ line: 2, character: 0 }, { line: -1, character: 0 }, { line: 0, character: -1 },
      { line: 0.5, character: 0 }, null]) {
      assert.strictEqual(symbols.locate(URI, position), null, JSON.stringify(position));
    }
    assert.deepStrictEqual(symbols.locate(URI, { line: 0, character: 99 }).col, 7, 'past the end is at the end');
    documents.disk.set('/w/other.as', 'int c;\r\nint d;');
    assert.deepStrictEqual(symbols.locate('file:///w/other.as', { line: 1, character: 4 }),
      { file: '/w/other.as', row: 2, col: 5, line: 'int d;' });
    assert.strictEqual(symbols.locate('file:///w/other.as', { line: 2, character: 0 }), null);
    assert.strictEqual(symbols.locate('git:/w/a.as', { line: 0, character: 0 }), null);
  });

  test('what spans all roots waits for the roots to record, unless many are: then a second at most', async () => {
    const { symbols, checks } = store('int a;\n');
    const recorded = indexOf('int a;\n');
    checks.emit('symbols', 'root', recorded);
    checks.pending = true;
    let starting = 20;
    checks.wantSymbols = async () => starting;
    // The store's timers do not keep a process alive; a server's connection does.
    const alive = setInterval(() => {}, 100);
    try {
      assert.deepStrictEqual(await symbols.recordedIndexes(), { indexes: [recorded], complete: false });
      // A few roots to record: the answer waits for them.
      starting = 2;
      const asked = symbols.recordedIndexes();
      const other = indexOf('int a;\n');
      setTimeout(() => {
        checks.emit('symbols', 'other', other);
        checks.pending = false;
        checks.emit('settled', 'other');
      }, 1500);
      assert.deepStrictEqual(await asked, { indexes: [recorded, other], complete: true });
    } finally {
      clearInterval(alive);
    }
  });
});
