'use strict';
// Code actions on what the compiler said and resolved: the `#include` a
// name the compiler could not find needs, when another file of the project
// declares it; "did you mean" the name in scope nearest a misspelt one; and
// the removal of a local variable that nothing reads.
const path = require('path');
const { CodeActionKind } = require('vscode-languageserver/node');
const { Scope } = require('./scope');

// The name in a message of a name the compiler could not find.
const UNKNOWN = /^(?:No matching symbol '([\w:]+)'|Identifier '([\w:]+)' is not a data type|'([\w:]+)' is not declared)/;

// How many single-letter edits make `a` into `b`, up to `limit` (then
// limit + 1).
function distance(a, b, limit) {
  if (Math.abs(a.length - b.length) > limit) return limit + 1;
  let previous = Array.from({ length: b.length + 1 }, (_, i) => i);
  for (let i = 1; i <= a.length; i++) {
    const row = [i];
    for (let j = 1; j <= b.length; j++) {
      row[j] = Math.min(previous[j] + 1, row[j - 1] + 1,
        previous[j - 1] + (a[i - 1].toLowerCase() === b[j - 1].toLowerCase() ? 0 : 1));
    }
    if (Math.min(...row) > limit) return limit + 1;
    previous = row;
  }
  return previous[b.length];
}

class CodeActions {
  #files;

  // `files` (SymbolStore) answer from the roots' last checks.
  constructor(files) {
    this.#files = files;
  }

  async codeActions({ textDocument, range, context }) {
    const file = this.#files.pathOf(textDocument.uri);
    if (!file || !range) return null;
    const version = this.#files.version(textDocument.uri);
    const indexes = await this.#files.indexesFor(file);
    if (this.#files.version(textDocument.uri) !== version) return null;
    const actions = [];
    for (const diagnostic of (context && context.diagnostics) || []) {
      const match = UNKNOWN.exec(diagnostic.message || '');
      if (!match) continue;
      const name = (match[1] || match[2] || match[3]).split('::').pop();
      actions.push(...await this.#includes(file, textDocument.uri, name, diagnostic));
      actions.push(...this.#nearest(indexes, file, textDocument.uri, name, diagnostic));
    }
    actions.push(...this.#unused(indexes, file, textDocument.uri, range));
    return actions;
  }

  // `#include` lines for the files of the project that declare `name`,
  // put after the document's last include (or at its top).
  async #includes(file, uri, name, diagnostic) {
    const declaring = new Set();
    for (const index of await this.#files.allIndexes()) {
      for (const s of index.symbols) {
        if (!s.host && !s.parent && s.name === name && s.section !== file && s.kind !== 'local' &&
            s.kind !== 'parameter' && path.isAbsolute(s.section)) declaring.add(s.section);
      }
    }
    const text = String(this.#files.textOf(file));
    const lines = text.split('\n');
    let after = -1;
    lines.forEach((line, i) => {
      if (/^\s*#\s*include\b/.test(line)) after = i;
    });
    return [...declaring].sort().map((section) => {
      const relative = path.relative(path.dirname(file), section).split(path.sep).join('/');
      const position = { line: after + 1, character: 0 };
      return {
        title: `Add #include "${relative}"`,
        kind: CodeActionKind.QuickFix,
        diagnostics: [diagnostic],
        edit: { changes: { [uri]: [{ range: { start: position, end: position }, newText: `#include "${relative}"\n` }] } },
      };
    });
  }

  // The names in scope at the diagnostic nearest the one it names.
  #nearest(indexes, file, uri, name, diagnostic) {
    const [index] = indexes;
    const at = index && this.#files.locate(uri, diagnostic.range.start);
    if (!at) return [];
    const limit = Math.max(1, Math.floor(name.length / 3));
    const scored = new Map();
    for (const symbol of new Scope(index, file, at.row, at.col).names()) {
      if (symbol.name === name || /^(?:\$|op[A-Z]|~|[gs]et_)/.test(symbol.name)) continue;
      const d = distance(name, symbol.name, limit);
      if (d <= limit && !(scored.get(symbol.name) <= d)) scored.set(symbol.name, d);
    }
    return [...scored].sort((a, b) => a[1] - b[1] || a[0].localeCompare(b[0])).slice(0, 3).map(([replacement], i) => ({
      title: `Change to '${replacement}'`,
      kind: CodeActionKind.QuickFix,
      diagnostics: [diagnostic],
      isPreferred: i === 0,
      edit: { changes: { [uri]: [{ range: this.#nameRange(uri, diagnostic.range, name), newText: replacement }] } },
    }));
  }

  // The range of `name` where a diagnostic starts.
  #nameRange(uri, range, name) {
    const start = range.start;
    return { start, end: { line: start.line, character: start.character + name.length } };
  }

  // The removal of each local variable in `range` that nothing reads, when
  // its declaration is a statement of its own whose value has no call.
  #unused(indexes, file, uri, range) {
    const [index] = indexes;
    if (!index) return [];
    const text = String(this.#files.textOf(file));
    const lines = text.split('\n');
    const actions = [];
    for (const symbol of index.declaredIn(file)) {
      if (symbol.kind !== 'local') continue;
      const place = this.#files.range(symbol);
      if (place.start.line < range.start.line || place.start.line > range.end.line) continue;
      if (index.occurrences(symbol.id).some((name) => !name.declaration)) continue;
      const line = lines[symbol.row - 1] || '';
      const statement = new RegExp(`^\\s*(?:const\\s+)?[\\w:<>\\[\\]@&\\s]+?\\s+${symbol.name}\\s*(?:=[^;(]*)?;\\s*\\r?$`);
      if (!statement.test(line)) continue;
      const next = { line: place.start.line + 1, character: 0 };
      actions.push({
        title: `Remove the unused variable '${symbol.name}'`,
        kind: CodeActionKind.QuickFix,
        edit: { changes: { [uri]: [{ range: { start: { line: place.start.line, character: 0 }, end: next }, newText: '' }] } },
      });
    }
    return actions;
  }
}

module.exports = { CodeActions, distance };
