'use strict';
// Go to implementation, the type hierarchy and the call hierarchy, from
// what the compiler resolved in the last checks of the roots: the bases of
// each class, and which function each call chose.
const { SymbolKind } = require('vscode-languageserver/node');
const { ancestorsOf, enclosing } = require('./scope');

const KINDS = { class: SymbolKind.Class, interface: SymbolKind.Interface, function: SymbolKind.Function,
  method: SymbolKind.Method };
const TYPES = new Set(['class', 'interface']);
const CALLABLE = new Set(['function', 'method']);

// What a method's name means apart from its class: as an override declares it.
const signature = (method) => method.declaration.replace(/^.*?(\w+)\(/, '$1(').replace(/\s+/g, '');

class Hierarchy {
  #files;

  // `files` (SymbolStore) answer from the roots' last checks.
  constructor(files) {
    this.#files = files;
  }

  // The symbol named at a request's position, or null.
  async #named(params) {
    const found = await this.#files.namedAt(params);
    return found && found.symbol;
  }

  // The symbol of an item (from #item) in each fresh index that has it.
  async #each(item, answer) {
    const found = new Map();
    for (const index of await this.#files.allIndexes()) {
      const symbol = index.byId(item.data.id);
      if (symbol) for (const result of answer(symbol, index)) found.set(result.id, result);
    }
    return [...found.values()];
  }

  // The protocol's item for a type or a function; null for a host symbol
  // that no declaration file places.
  #item(symbol) {
    const location = this.#files.declarationOf(symbol);
    if (!location) return null;
    return {
      name: symbol.name, kind: KINDS[symbol.kind], detail: symbol.declaration, uri: location.uri,
      range: symbol.host ? location.range : this.#files.extentRange(symbol), selectionRange: location.range,
      data: { id: symbol.id },
    };
  }

  // From a type, the classes that derive from it or implement it, at any
  // depth; from a method, the methods that override it.
  async implementation(params) {
    const symbol = await this.#named(params);
    if (!symbol) return null;
    const found = new Map();
    for (const index of await this.#files.allIndexes()) {
      const own = index.byId(symbol.id);
      if (!own) continue;
      const below = (type) => index.symbols.filter((s) => TYPES.has(s.kind) && s !== type && ancestorsOf(s).has(type));
      let implementations = [];
      if (TYPES.has(own.kind)) {
        implementations = below(own);
      } else if (own.kind === 'method' && own.parent) {
        const key = signature(own);
        const types = new Set(below(own.parent));
        implementations = index.symbols.filter((s) => s.kind === 'method' && s.parent && types.has(s.parent) &&
          s.name === own.name && signature(s) === key);
      }
      for (const s of implementations) if (!s.host) found.set(s.id, this.#files.location(s));
    }
    return [...found.values()];
  }

  async prepareTypeHierarchy(params) {
    const symbol = await this.#named(params);
    // A constructor names its class.
    const type = symbol && symbol.kind === 'method' && symbol.parent && symbol.name === symbol.parent.name
      ? symbol.parent : symbol;
    const item = type && TYPES.has(type.kind) && this.#item(type);
    return item ? [item] : null;
  }

  supertypes({ item }) {
    return this.#each(item, (type) => type.bases.map((base) => this.#item(base)).filter(Boolean)
      .map((found) => ({ ...found, id: found.data.id })));
  }

  subtypes({ item }) {
    return this.#each(item, (type, index) => index.symbols.filter((s) => TYPES.has(s.kind) && s.bases.includes(type))
      .map((s) => this.#item(s)).filter(Boolean).map((found) => ({ ...found, id: found.data.id })));
  }

  async prepareCallHierarchy(params) {
    const symbol = await this.#named(params);
    const item = symbol && CALLABLE.has(symbol.kind) && this.#item(symbol);
    return item ? [item] : null;
  }

  // The functions whose bodies call the item, each with where.
  async incomingCalls({ item }) {
    const calls = new Map();
    for (const index of await this.#files.allIndexes()) {
      for (const name of index.occurrences(item.data.id)) {
        if (name.declaration) continue;
        const caller = enclosing(index, name.section, name.row, name.col);
        if (!caller) continue;
        if (!calls.has(caller.id)) calls.set(caller.id, { from: this.#item(caller), fromRanges: new Map() });
        calls.get(caller.id).fromRanges.set(`${name.row}:${name.col}`, this.#files.range(name));
      }
    }
    return [...calls.values()].filter((call) => call.from)
      .map(({ from, fromRanges }) => ({ from, fromRanges: [...fromRanges.values()] }));
  }

  // What the item's body calls, each with where.
  async outgoingCalls({ item }) {
    const calls = new Map();
    for (const index of await this.#files.allIndexes()) {
      const own = index.byId(item.data.id);
      if (!own || own.host) continue;
      const { start, end } = own.extent;
      const inBody = (n) => (n.row > start.row || (n.row === start.row && n.col >= start.col)) &&
        (n.row < end.row || (n.row === end.row && n.col <= end.col));
      for (const name of index.namesIn(own.section)) {
        if (name.declaration || !CALLABLE.has(name.symbol.kind) || !inBody(name)) continue;
        const callee = name.symbol;
        if (!calls.has(callee.id)) calls.set(callee.id, { to: this.#item(callee), fromRanges: new Map() });
        calls.get(callee.id).fromRanges.set(`${name.row}:${name.col}`, this.#files.range({ section: own.section, ...name }));
      }
    }
    return [...calls.values()].filter((call) => call.to)
      .map(({ to, fromRanges }) => ({ to, fromRanges: [...fromRanges.values()] }));
  }
}

module.exports = { Hierarchy };
