'use strict';
// The outline of a document (namespaces, types, their members, functions)
// and the search of the workspace's symbols, from the declarations the
// compiler recorded.
const { SymbolKind } = require('vscode-languageserver/node');
const { qualified } = require('./describe');
const { structure } = require('./structure');
const { engineRowColumn, textOf } = require('../positions');

const KINDS = {
  class: SymbolKind.Class,
  interface: SymbolKind.Interface,
  enum: SymbolKind.Enum,
  funcdef: SymbolKind.Function,
  typedef: SymbolKind.Class,
  function: SymbolKind.Function,
  method: SymbolKind.Method,
  property: SymbolKind.Property,
  global: SymbolKind.Variable,
  enumValue: SymbolKind.EnumMember,
};

const byPosition = (a, b) => a.row - b.row || a.col - b.col;

class Outline {
  #files;
  #say;

  // `say` tells the user something, such as an answer given from part of
  // the workspace.
  /** @param {(message: string) => void} [say] */
  constructor(files, say = () => {}) {
    this.#files = files;
    this.#say = say;
  }

  async documentSymbols({ textDocument }) {
    const file = this.#files.pathOf(textDocument.uri);
    if (!file) return null;
    const version = this.#files.version(textDocument.uri);
    const [index] = await this.#files.indexesFor(file);
    if (!index || this.#files.version(textDocument.uri) !== version) return null;
    // A virtual property stands for its accessors.
    const declared = index.declaredIn(file).filter((s) => KINDS[s.kind] && !s.property).sort(byPosition);
    const entry = (symbol) => ({
      name: symbol.name,
      detail: symbol.kind === 'function' || symbol.kind === 'method' || symbol.kind === 'funcdef'
        ? symbol.declaration : symbol.kind === 'property' || symbol.kind === 'global' ? symbol.declaration : undefined,
      kind: symbol.kind === 'method' && symbol.parent && symbol.name.replace(/^~/, '') === symbol.parent.name
        ? SymbolKind.Constructor : KINDS[symbol.kind],
      range: this.#files.extentRange(symbol),
      selectionRange: this.#files.range(symbol),
      children: declared.filter((s) => s.parent === symbol).map(entry),
    });
    // Top level: what no declared type holds, in the namespace block that
    // holds it, from its `namespace` line to its closing brace.
    const top = declared.filter((s) => !s.parent || s.parent.host || s.parent.section !== file);
    const text = textOf(this.#files.textOf(file));
    const at = (offset) => engineRowColumn(text, offset);
    const blocks = structure(text).blocks.filter((b) => b.namespace).map((b) => ({
      start: at(b.start), end: at(b.end),
      node: {
        name: b.namespace.text, kind: SymbolKind.Namespace, children: [],
        range: this.#files.rangeOf(file, at(b.start), at(b.end)),
        selectionRange: this.#files.rangeOf(file, at(b.namespace.start), at(b.namespace.end)),
      },
    }));
    const within = (place, block) => !before(place, block.start) && before(place, block.end);
    const root = { children: [] };
    // The innermost block around a place, whose node holds what is there.
    const holder = (place, self) => blocks.filter((b) => b !== self && within(place, b)).pop() || null;
    for (const block of blocks) (holder(block.start, block)?.node || root).children.push(block.node);
    for (const symbol of top) {
      const start = symbol.extent && symbol.extent.start.row ? symbol.extent.start : symbol;
      (holder(start)?.node || root).children.push(entry(symbol));
    }
    const order = (node) => {
      node.children.sort((a, b) => a.range.start.line - b.range.start.line ||
        a.range.start.character - b.range.start.character);
      node.children.forEach(order);
    };
    order(root);
    return root.children;
  }

  async workspaceSymbols({ query }) {
    const wanted = (query || '').toLowerCase();
    const seen = new Set();
    const found = [];
    const { indexes, complete } = await this.#files.recordedIndexes();
    if (!complete) {
      this.#say(`workspace symbols: answered from the ${indexes.length} roots recorded so far; ` +
        'the others are being recorded, and the next search sees them');
    }
    for (const index of indexes) {
      for (const symbol of index.symbols) {
        if (symbol.host || !KINDS[symbol.kind] || symbol.property || seen.has(symbol.id)) continue;
        if (!fuzzy(symbol.name.toLowerCase(), wanted)) continue;
        seen.add(symbol.id);
        const container = symbol.parent ? symbol.parent.declaration : symbol.namespace;
        found.push({
          name: symbol.kind === 'function' ? qualified(symbol) : symbol.name,
          kind: KINDS[symbol.kind],
          location: this.#files.location(symbol),
          ...(container ? { containerName: container } : {}),
        });
      }
    }
    return found;
  }
}

// Whether engine place a ({ row, col }) comes before b.
const before = (a, b) => a.row < b.row || (a.row === b.row && a.col < b.col);

// Whether the letters of `query` appear in `name` in order.
function fuzzy(name, query) {
  let at = 0;
  for (const c of query) {
    at = name.indexOf(c, at) + 1;
    if (at === 0) return false;
  }
  return true;
}

module.exports = { Outline };
