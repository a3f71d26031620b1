'use strict';
// Definition, hover, references, highlight and rename, from the names the
// compiler resolved in the last check of each root.
const { ResponseError, ErrorCodes } = require('vscode-languageserver/node');
const { describe, commentBefore } = require('./describe');
const { KEYWORDS } = require('./keywords');

const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*$/;

class Navigation {
  #files;

  // `files` is the server's view of documents and checks (see Files in
  // server.js): where a position is, which indexes answer for a file.
  constructor(files) {
    this.#files = files;
  }

  // The symbol named at the request's position, with the name and the
  // indexes that answered; null when none is.
  async #named({ textDocument, position }) {
    const at = this.#files.locate(textDocument.uri, position);
    if (!at) return null;
    for (const index of await this.#files.indexesFor(at.file)) {
      const name = index.nameAt(at.file, at.row, at.col);
      if (name) return { ...at, name, symbol: name.symbol, index };
    }
    return null;
  }

  // Answers with `answer(found)` unless the document changed meanwhile.
  async #answer(params, answer) {
    const version = this.#files.version(params.textDocument.uri);
    const found = await this.#named(params);
    if (!found || this.#files.version(params.textDocument.uri) !== version) return null;
    const answered = await answer(found);
    return this.#files.version(params.textDocument.uri) === version ? answered : null;
  }

  definition(params) {
    return this.#answer(params, ({ symbol }) => this.#files.declarationOf(symbol));
  }

  hover(params) {
    return this.#answer(params, ({ symbol, name, file }) => {
      const comment = symbol.host ? symbol.comment || '' : commentBefore(this.#files.textOf(symbol.section), symbol);
      const value = ['```angelscript', describe(symbol), '```'];
      if (comment) value.push('', comment);
      return {
        contents: { kind: 'markdown', value: value.join('\n') },
        range: this.#files.range({ section: file, ...name }),
      };
    });
  }

  // Where the symbol is named in every fresh check, each place once. With
  // `constructors`, a class's constructors and destructor too, which are
  // named by it (a constructor's call resolves to the constructor).
  async #occurrences(symbol, { includeDeclaration = true, constructors = false } = {}) {
    const seen = new Map();
    for (const index of await this.#files.allIndexes()) {
      const ids = [symbol.id];
      if (constructors && (symbol.kind === 'class')) {
        const own = index.byId(symbol.id);
        for (const member of own ? index.symbols.filter((s) => s.parent === own) : []) {
          if (member.kind === 'method' && member.name.replace(/^~/, '') === symbol.name) {
            ids.push(member.id);
          }
        }
      }
      for (const id of ids) {
        for (const name of index.occurrences(id)) {
          if (!includeDeclaration && name.declaration) continue;
          seen.set(`${name.section}\0${name.row}\0${name.col}`, name);
        }
      }
    }
    return [...seen.values()];
  }

  references(params) {
    const includeDeclaration = Boolean(params.context && params.context.includeDeclaration);
    // A class is named by the calls of its constructors too.
    return this.#answer(params, async ({ symbol }) => (await this.#occurrences(symbol,
      { includeDeclaration, constructors: true }))
      .map((name) => this.#files.location(name)));
  }

  highlight(params) {
    return this.#answer(params, ({ symbol, index, file }) => index.occurrences(symbol.id)
      .filter((name) => name.section === file)
      .map((name) => ({ range: this.#files.range(name), kind: name.declaration ? 3 : 2 })));
  }

  // What renaming the name at `found` renames: a constructor's name is its
  // class's. Refuses what the host declares.
  #renamed(found) {
    const { symbol } = found;
    const constructor = symbol.kind === 'method' && symbol.parent && symbol.name === symbol.parent.name;
    const target = constructor ? symbol.parent : symbol;
    if (target.host) {
      throw new ResponseError(ErrorCodes.InvalidRequest,
        `'${target.name}' is declared by the host application, not in a script: it cannot be renamed`);
    }
    return target;
  }

  prepareRename(params) {
    return this.#answer(params, (found) => {
      const target = this.#renamed(found);
      return { range: this.#files.range({ section: found.file, ...found.name }), placeholder: target.name };
    });
  }

  rename(params) {
    if (!IDENTIFIER.test(params.newName) || KEYWORDS.includes(params.newName)) {
      throw new ResponseError(ErrorCodes.InvalidParams, `'${params.newName}' is not a name`);
    }
    return this.#answer(params, async (found) => {
      const target = this.#renamed(found);
      const changes = {};
      for (const name of await this.#occurrences(target, { constructors: true })) {
        const uri = this.#files.uriOf(name.section);
        (changes[uri] = changes[uri] || []).push({ range: this.#files.range(name), newText: params.newName });
      }
      return { changes };
    });
  }
}

module.exports = { Navigation };
