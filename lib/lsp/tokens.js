'use strict';
// Semantic tokens (every name the compiler resolved, by what it resolved
// to) and inlay hints (the type each auto variable became).
const { InlayHintKind } = require('vscode-languageserver/node');
const { lineAt, textOf } = require('../positions');
const { shorten } = require('./describe');
const { namespaceAt } = require('./structure');

const TYPES = ['namespace', 'class', 'enum', 'interface', 'type', 'typeParameter', 'function', 'method',
  'property', 'variable', 'parameter', 'enumMember'];
const MODIFIERS = ['declaration', 'readonly', 'defaultLibrary'];
const LEGEND = { tokenTypes: TYPES, tokenModifiers: MODIFIERS };

const TYPE_OF = {
  class: 'class', interface: 'interface', enum: 'enum', funcdef: 'type', typedef: 'type',
  typeParameter: 'typeParameter', function: 'function', method: 'method', property: 'property',
  global: 'variable', local: 'variable', parameter: 'parameter', enumValue: 'enumMember',
};

const within = (range, line) => !range || (line >= range.start.line && line <= range.end.line);

class Tokens {
  #files;

  constructor(files) {
    this.#files = files;
  }

  // The fresh index of the document and its names, or null.
  async #names(uri) {
    const file = this.#files.pathOf(uri);
    if (!file) return null;
    const version = this.#files.version(uri);
    const [index] = await this.#files.indexesFor(file);
    if (!index || this.#files.version(uri) !== version) return null;
    return { file, index, names: index.namesIn(file) };
  }

  async semanticTokens({ textDocument, range }) {
    const found = await this.#names(textDocument.uri);
    if (!found) return { data: [] };
    const text = this.#files.textOf(found.file);
    const tokens = [];
    for (const name of found.names) {
      // A constructor's call names its class.
      const constructor = name.symbol.kind === 'method' && name.symbol.parent &&
        name.symbol.name === name.symbol.parent.name;
      const type = constructor ? 'class' : TYPE_OF[name.symbol.kind];
      if (!type) continue;
      const { start, end } = this.#files.range({ section: found.file, ...name });
      if (!within(range, start.line)) continue;
      // The namespaces that qualify the name are written before it.
      const line = typeof text === 'string' ? lineAt(text, start.line) : '';
      const qualifier = /((?:\w+\s*::\s*)+)$/.exec(line.slice(0, start.character));
      if (qualifier && name.symbol.namespace) {
        const re = /\w+/g;
        let part;
        while ((part = re.exec(qualifier[1]))) {
          const at = start.character - qualifier[1].length + part.index;
          tokens.push([start.line, at, part[0].length, TYPES.indexOf('namespace'), 0]);
        }
      }
      let modifiers = 0;
      if (name.declaration) modifiers |= 1;
      if ((/^const\b/.test(name.symbol.declaration) && TYPE_OF[name.symbol.kind] === 'variable') ||
          (name.symbol.getter && !name.symbol.setter)) modifiers |= 2;
      if (name.symbol.host) modifiers |= 4;
      tokens.push([start.line, start.character, end.character - start.character, TYPES.indexOf(type), modifiers]);
    }
    tokens.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    const data = [];
    let line = 0;
    let character = 0;
    let last = null;
    for (const token of tokens) {
      if (last && last[0] === token[0] && last[1] === token[1]) continue;
      data.push(token[0] - line, token[0] === line ? token[1] - character : token[1], token[2], token[3], token[4]);
      line = token[0];
      character = token[1];
      last = token;
    }
    return { data };
  }

  async inlayHints({ textDocument, range }) {
    const found = await this.#names(textDocument.uri);
    if (!found) return [];
    const text = textOf(this.#files.textOf(found.file));
    return found.index.declaredIn(found.file)
      .filter((symbol) => symbol.auto)
      .map((symbol) => ({ symbol, at: this.#files.range(symbol).end }))
      .filter(({ at }) => within(range, at.line))
      .map(({ symbol, at }) => ({
        // The type as the code there would write it.
        position: at, label: `: ${shorten(symbol.declaration, namespaceAt(text, symbol.row, symbol.col))}`,
        kind: InlayHintKind.Type, paddingLeft: false,
      }));
  }
}

module.exports = { Tokens, LEGEND };
