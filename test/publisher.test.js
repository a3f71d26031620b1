'use strict';
// The language server's publisher, on its own: what reaches the client of
// the results of several roots, held back, released and converted.
const { describe, test } = require('node:test');
const assert = require('node:assert');
const { Publisher } = require('../lib/lsp/publisher');
const { FakeDocuments, FakeConnection } = require('./lsp-fakes');

const A = '/w/a.as';
const B = '/w/b.as';
const error = (section, row, col, message, related = []) => ({ section, row, col, type: 0, message, related });

function publisher(client = {}) {
  const connection = new FakeConnection();
  const documents = new FakeDocuments();
  documents.disk.set(A, 'int x = y;\nvoid f() {}\n');
  documents.disk.set(B, 'void g() { h(); }\n');
  const made = new Publisher({
    connection, documents, client: { encoding: 'utf-16', versions: false, related: true, ...client },
  });
  return { publisher: made, connection, documents };
}

describe('publisher', () => {
  test('a diagnostic two roots report is sent once, on the file it is in', () => {
    const { publisher: p, connection } = publisher();
    const found = error(A, 1, 9, "No matching symbol 'y'");
    p.set('root1', new Map([[A, [found]]]));
    p.set('root2', new Map([[A, [found]], [B, []]]));
    p.flush();
    assert.strictEqual(connection.sent.length, 1, 'a file never shown and clean is not sent');
    const [{ diagnostics }] = connection.sent;
    assert.deepStrictEqual(diagnostics, [{
      range: { start: { line: 0, character: 8 }, end: { line: 0, character: 9 } },
      severity: 1, source: 'tolvi', message: "No matching symbol 'y'",
    }]);
  });

  test('what did not change is not sent again; what went is cleared', () => {
    const { publisher: p, connection } = publisher();
    p.set('root', new Map([[A, [error(A, 1, 9, 'first')]]]));
    p.flush();
    p.set('root', new Map([[A, [error(A, 1, 9, 'first')]]]));
    p.flush();
    assert.strictEqual(connection.sent.length, 1);
    p.set('root', new Map([[A, []]]));
    p.flush();
    assert.deepStrictEqual(connection.last(A).diagnostics, []);
    p.delete('root');
    p.flush();
    assert.strictEqual(connection.sent.length, 2, 'a cleared file is not cleared twice');
  });

  test('a held root keeps its files back until its new result or its release', () => {
    const { publisher: p, connection } = publisher();
    p.set('one', new Map([[A, [error(A, 1, 9, 'old')]]]));
    p.set('two', new Map([[A, []], [B, [error(B, 1, 12, 'of two')]]]));
    p.flush();
    const before = connection.sent.length;
    p.hold('one');
    p.set('two', new Map([[A, [error(A, 2, 6, 'new in two')]], [B, []]]));
    p.flush();
    // B is reported by `two` alone; A waits for `one`.
    assert.deepStrictEqual(connection.sent.slice(before).map((s) => s.uri), ['file:///w/b.as']);
    p.set('one', new Map([[A, []]]));
    p.flush();
    assert.deepStrictEqual(connection.last(A).diagnostics.map((d) => d.message), ['new in two']);
    // A file of a held root waits even for another root's new result.
    p.hold('two');
    p.set('one', new Map([[A, [error(A, 1, 9, 'from one')]]]));
    p.flush();
    assert.deepStrictEqual(connection.last(A).diagnostics.map((d) => d.message), ['new in two']);
    p.release('two');
    p.flush();
    assert.deepStrictEqual(connection.last(A).diagnostics.map((d) => d.message), ['from one', 'new in two']);
  });

  test('an open document gets an empty list, with its version where the client takes one', () => {
    const { publisher: p, connection, documents } = publisher({ versions: true });
    documents.open.set(B, { text: 'void g() {}\n', version: 7 });
    p.set('root', new Map([[A, []], [B, []]]));
    p.flush();
    assert.deepStrictEqual(connection.sent, [{ uri: 'file:///w/b.as', version: 7, diagnostics: [] }]);
  });

  test('ranges follow the open text and the encoding', () => {
    const { publisher: p, connection, documents } = publisher({ encoding: 'utf-8' });
    documents.open.set(A, { text: 'string é = y;\n', version: 1 });
    // The engine's column counts bytes: `y` is at byte 13 (from 1).
    p.set('root', new Map([[A, [error(A, 1, 13, 'y')]]]));
    p.flush();
    assert.deepStrictEqual(connection.last(A).diagnostics[0].range,
      { start: { line: 0, character: 12 }, end: { line: 0, character: 13 } });
  });

  test('related information has its own place, or goes into the message', () => {
    const related = [{ section: B, row: 1, col: 12, type: 2, message: 'called from here' }];
    for (const [client, check] of [
      [{ related: true }, (d) => {
        assert.strictEqual(d.message, 'broken');
        assert.deepStrictEqual(d.relatedInformation, [{
          location: { uri: 'file:///w/b.as', range: { start: { line: 0, character: 11 }, end: { line: 0, character: 12 } } },
          message: 'called from here',
        }]);
      }],
      [{ related: false }, (d) => {
        assert.strictEqual(d.message, 'broken\ncalled from here');
        assert.strictEqual(d.relatedInformation, undefined);
      }],
    ]) {
      const { publisher: p, connection } = publisher(client);
      p.set('root', new Map([[A, [error(A, 1, 9, 'broken', related)]]]));
      p.flush();
      check(connection.last(A).diagnostics[0]);
    }
  });
});
