'use strict';
// What one check of a root resolved (Database#symbols), indexed for the
// questions an editor asks: which symbol is named at a position, where a
// symbol is named, what a type's members are.

const { Database } = require('../index');

class SymbolIndex {
  #recorded;
  #symbols = null;
  #names = null; // section -> [{ row, col, length, symbol, declaration }] by position
  #accesses = null; // section -> [{ row, col, length, type }]
  #byId = new Map(); // id -> symbol
  #members = new Map(); // type symbol -> its own members
  #types = null; // declaration -> type symbol

  // `recorded` is { symbols, uses, memberAccesses } (Database#symbols), which
  // the index takes over: a symbol's parent and bases become the symbols
  // themselves; or the same packed (symbols({ packed: true })), unpacked by
  // the first question, since most checks are never asked one.
  // `files` are the files the check read, `texts` maps those it read from
  // the editor to their text, for telling a fresh index from a stale one.
  // `errors` are the rows of each section where the check found errors.
  constructor(recorded, { files = new Set(), texts = new Map(), errors = new Map() } = {}) {
    this.files = files;
    this.texts = texts;
    this.errors = errors;
    this.#recorded = recorded;
  }

  get symbols() {
    return this.#unpack();
  }

  #unpack() {
    if (this.#symbols) return this.#symbols;
    if (ArrayBuffer.isView(this.#recorded.symbols)) this.#recorded = Database.unpackSymbols(this.#recorded);
    this.#symbols = this.#recorded.symbols;
    for (const symbol of this.#symbols) {
      symbol.parent = symbol.parent === undefined ? null : this.#symbols[symbol.parent];
      symbol.bases = (symbol.bases || []).map((i) => this.#symbols[i]);
      // A virtual property and its accessors know each other.
      for (const accessor of ['getter', 'setter']) {
        if (symbol[accessor] === undefined) continue;
        symbol[accessor] = this.#symbols[symbol[accessor]];
        symbol[accessor].property = symbol;
      }
      if (!this.#byId.has(symbol.id)) this.#byId.set(symbol.id, symbol);
      if (symbol.parent) {
        if (!this.#members.has(symbol.parent)) this.#members.set(symbol.parent, []);
        this.#members.get(symbol.parent).push(symbol);
      }
    }
    return this.#symbols;
  }

  // The names by file, made when first asked for: completion never needs
  // them.
  #byFile() {
    if (this.#names) return this.#names;
    const names = new Map();
    const add = (section, entry) => {
      let list = names.get(section);
      if (!list) names.set(section, (list = []));
      list.push(entry);
    };
    for (const s of this.symbols) {
      if (!s.host) add(s.section, { row: s.row, col: s.col, length: s.length, symbol: s, declaration: true });
    }
    for (const u of this.#recorded.uses) {
      add(u.section, { row: u.row, col: u.col, length: u.length, symbol: this.symbols[u.symbol], declaration: false });
    }
    for (const list of names.values()) list.sort(byPosition);
    this.#names = names;
    return names;
  }

  #accessesByFile() {
    if (this.#accesses) return this.#accesses;
    this.#unpack();
    this.#accesses = new Map();
    for (const a of this.#recorded.memberAccesses) {
      if (!this.#accesses.has(a.section)) this.#accesses.set(a.section, []);
      this.#accesses.get(a.section).push({ row: a.row, col: a.col, length: a.length, type: this.symbols[a.type] });
    }
    return this.#accesses;
  }

  // Whether the check read `section` (a root, an open document, an include).
  has(section) {
    return this.files.has(section) || this.#byFile().has(section);
  }

  byId(id) {
    this.#unpack();
    return this.#byId.get(id);
  }

  // The name at byte column `col` of row `row`, or its end (a cursor just
  // after a name is on it).
  nameAt(section, row, col) {
    const list = this.#byFile().get(section) || [];
    return list.find((n) => n.row === row && n.col <= col && col <= n.col + n.length) || null;
  }

  // Every name that starts at row:col: a name in a mixin class's code is
  // the member of that name of each class that mixes it in.
  namesAt(section, row, col) {
    return (this.#byFile().get(section) || []).filter((n) => n.row === row && n.col === col);
  }

  // The names in `section`, in order.
  namesIn(section) {
    return this.#byFile().get(section) || [];
  }

  // Every place that names the symbol `id`, its declaration included.
  occurrences(id) {
    const found = [];
    for (const [section, list] of this.#byFile()) {
      for (const name of list) if (name.symbol.id === id) found.push({ section, ...name });
    }
    return found;
  }

  // The type whose member is named at row:col, or null.
  accessAt(section, row, col) {
    const list = this.#accessesByFile().get(section) || [];
    const access = list.find((a) => a.row === row && a.col <= col && col <= a.col + a.length);
    return access ? access.type : null;
  }

  // The members of `type` and of the types it derives from, nearest first;
  // a member a derived type overrides is given once.
  members(type) {
    const seen = new Set();
    const list = [];
    this.#unpack();
    const visit = (t, depth) => {
      if (!t || depth > 32) return;
      for (const member of this.#members.get(t) || []) {
        const key = `${member.kind}\0${member.name}\0${member.declaration.replace(/^.*?(\w+)\(/, '$1(')}`;
        if (seen.has(key)) continue;
        seen.add(key);
        list.push(member);
      }
      for (const base of t.bases) visit(base, depth + 1);
    };
    visit(type, 0);
    return list;
  }

  // The type whose declaration is `declaration` ("geo::Circle", "int[]"),
  // or null.
  typeNamed(declaration) {
    if (!this.#types) {
      this.#types = new Map();
      for (const s of this.symbols) {
        if (TYPES.has(s.kind) && !this.#types.has(s.declaration)) this.#types.set(s.declaration, s);
      }
    }
    return this.#types.get(declaration) || null;
  }

  // The symbols declared in `section`.
  declaredIn(section) {
    return this.symbols.filter((s) => !s.host && s.section === section);
  }
}

const TYPES = new Set(['class', 'interface', 'enum', 'funcdef', 'typedef']);
const byPosition = (a, b) => a.row - b.row || a.col - b.col;

module.exports = { SymbolIndex };
