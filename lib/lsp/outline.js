'use strict';
// The outline of a document (namespaces, types, their members, functions)
// and the search of the workspace's symbols, from the declarations the
// compiler recorded.
const { SymbolKind } = require('vscode-languageserver/node');
const { qualified } = require('./describe');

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

  constructor(files) {
    this.#files = files;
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
    // Top level: what no declared type holds, under its namespaces.
    const top = declared.filter((s) => !s.parent || s.parent.host || s.parent.section !== file);
    const root = { children: [], namespaces: new Map() };
    for (const symbol of top) {
      let node = root;
      for (const part of symbol.namespace ? symbol.namespace.split('::') : []) {
        if (!node.namespaces.has(part)) {
          const child = { name: part, kind: SymbolKind.Namespace, children: [], namespaces: new Map() };
          node.namespaces.set(part, child);
          node.children.push(child);
        }
        node = node.namespaces.get(part);
      }
      node.children.push(entry(symbol));
    }
    // A namespace spans what it holds.
    const finish = (node) => {
      for (const child of node.children) {
        if (child.kind !== SymbolKind.Namespace) continue;
        finish(child);
        const ranges = child.children.map((c) => c.range);
        child.range = {
          start: ranges.reduce((a, r) => (before(r.start, a) ? r.start : a), ranges[0].start),
          end: ranges.reduce((a, r) => (before(a, r.end) ? r.end : a), ranges[0].end),
        };
        child.selectionRange = child.range;
        delete child.namespaces;
      }
    };
    finish(root);
    return root.children;
  }

  async workspaceSymbols({ query }) {
    const wanted = (query || '').toLowerCase();
    const seen = new Set();
    const found = [];
    for (const index of await this.#files.allIndexes()) {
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

const before = (a, b) => a.line < b.line || (a.line === b.line && a.character < b.character);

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
