'use strict';
// Definition, hover, references, highlight and rename, from the names the
// compiler resolved in the last check of each root.
const { ResponseError, ErrorCodes } = require('vscode-languageserver/node');
const path = require('path');
const { describe, shorten, commentBefore, refusedText } = require('./describe');
const { KEYWORDS, CONTEXT_WORDS } = require('./keywords');
const { defaultArgNames } = require('./default-args');
const { ancestorsOf } = require('./scope');
const { namespaceAt } = require('./structure');
const { textOf } = require('../positions');

const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*$/;

class Navigation {
  #files;

  // `files` is the server's view of documents and checks (see Files in
  // server.js): where a position is, which indexes answer for a file.
  constructor(files) {
    this.#files = files;
  }


  // Answers with `answer(found)` unless the document changed meanwhile;
  // with `refused(error)` where the interface of the file's root was
  // refused, so nothing could be found.
  async #answer(params, answer, refused = () => null) {
    const version = this.#files.version(params.textDocument.uri);
    const found = await this.#files.namedAt(params);
    if (!found) {
      const at = this.#files.locate(params.textDocument.uri, params.position);
      const error = at && this.#files.refusalFor(at.file);
      return error ? refused(error) : null;
    }
    if (this.#files.version(params.textDocument.uri) !== version) return null;
    const answered = await answer(found);
    return this.#files.version(params.textDocument.uri) === version ? answered : null;
  }

  // The symbols the name at `found` stands for: itself, and where it lies
  // in a mixin class's code, the member of that name of each class that
  // mixes it in, from every check that read it.
  async #namedTogether({ file, name, symbol }) {
    const named = new Map([[symbol.id, symbol]]);
    for (const index of await this.#files.indexesFor(file)) {
      for (const other of index.namesAt(file, name.row, name.col)) {
        if (!named.has(other.symbol.id) && memberOfAnother(symbol, other.symbol)) named.set(other.symbol.id, other.symbol);
      }
    }
    return [...named.values()];
  }

  // Where the interface is refused is where a name of it would be.
  definition(params) {
    return this.#answer(params, async (found) => {
      const places = new Map();
      for (const symbol of await this.#namedTogether(found)) {
        const place = await this.#files.declarationOf(symbol);
        if (place) places.set(JSON.stringify(place), place);
      }
      return places.size > 1 ? [...places.values()] : places.values().next().value ?? null;
    },
      (error) => (error.section.startsWith('/') ? this.#files.location({ section: error.section,
        row: error.row || 1, col: error.col || 1, length: 0 }) : null));
  }

  hover(params) {
    return this.#answer(params, ({ symbol, name, file, row, col }) => {
      const comment = symbol.host ? symbol.comment || '' : commentBefore(this.#files.textOf(symbol.section), symbol);
      // Types as the code at the cursor would write them.
      const here = namespaceAt(textOf(this.#files.textOf(file)), row, col);
      const value = ['```angelscript', shorten(describe(symbol), here), '```'];
      if (comment) value.push('', comment);
      if (symbol.host) {
        const declared = symbol.section && path.isAbsolute(symbol.section)
          ? `, declared in [${path.relative(path.dirname(file), symbol.section).split(path.sep).join('/')}]` +
            `(${this.#files.uriOf(symbol.section)})` : '';
        value.push('', `Registered by the host application${declared}`);
      }
      return {
        contents: { kind: 'markdown', value: value.join('\n') },
        range: this.#files.range({ section: file, ...name }),
      };
    }, (error) => ({ contents: { kind: 'plaintext', value: refusedText(error) } }));
  }

  // Where the symbol is named in every fresh check, each place once. With
  // `constructors`, a class's constructors and destructor too, which are
  // named by it (a constructor's call resolves to the constructor).
  // With `overrides`, a method's overrides and what it overrides too.
  async #occurrences(symbol, { includeDeclaration = true, constructors = false, overrides = false } = {}) {
    const seen = new Map();
    for (const index of await this.#files.allIndexes()) {
      const ids = overrides ? overrideFamily(index, symbol).map((s) => s.id) : [symbol.id];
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
  // class's; a method's is that of the methods it overrides and that
  // override it. Refuses what the host declares.
  #renamed(found) {
    const { symbol } = found;
    const constructor = symbol.kind === 'method' && symbol.parent && symbol.name === symbol.parent.name;
    const target = constructor ? symbol.parent : symbol;
    // A script class derives from script classes only: overrides are the
    // script's too.
    if (target.host) {
      throw new ResponseError(ErrorCodes.InvalidRequest,
        `'${target.name}' is declared by the host application, not in a script: it cannot be renamed`);
    }
    return target;
  }

  // `target` with the symbols that must be renamed with it: a name in a
  // mixin class's code stands for the member of that name of each class
  // that mixes it in, so renaming one class's renames the others', and
  // each class still has what the code names. One of them the host
  // declares refuses the rename.
  async #renamedTogether(target) {
    const together = new Map([[target.id, target]]);
    const indexes = await this.#files.allIndexes();
    for (const symbol of together.values()) {
      for (const name of await this.#occurrences(symbol, { constructors: true, overrides: true })) {
        for (const index of indexes) {
          for (const other of index.namesAt(name.section, name.row, name.col)) {
            if (together.has(other.symbol.id) || !memberOfAnother(symbol, other.symbol)) continue;
            if (other.symbol.host) {
              throw new ResponseError(ErrorCodes.InvalidRequest, `'${target.name}' is also named where it stands ` +
                `for what the host application declares: it cannot be renamed`);
            }
            together.set(other.symbol.id, other.symbol);
          }
        }
      }
    }
    await this.#refuseUncompiledDefaults(target.name, indexes);
    return [...together.values()];
  }

  // A default argument that no call compiles resolved nothing: where it
  // names `name`, renaming could leave it naming what no longer exists, or
  // something else, and the rename is refused.
  async #refuseUncompiledDefaults(name, indexes) {
    const word = new RegExp(`=[^]*\\b${name}\\b`);
    for (const index of indexes) {
      for (const symbol of index.symbols) {
        if (symbol.host || (symbol.kind !== 'function' && symbol.kind !== 'method') || !word.test(symbol.declaration)) continue;
        const text = this.#files.textOf(symbol.section);
        for (const place of defaultArgNames(text, symbol.row, symbol.col, name)) {
          if (indexes.some((i) => i.namesAt(symbol.section, place.row, place.col).length > 0)) continue;
          throw new ResponseError(ErrorCodes.InvalidRequest, `'${name}' is named in a default argument of ` +
            `'${symbol.declaration}' that no call compiles, so what it stands for there is not known: ` +
            'it cannot be renamed');
        }
      }
    }
  }

  // A name some symbol already has could be shadowed by the renamed one,
  // shadow it, or clash with it: the code would no longer mean the same, so
  // such a rename is refused.
  async #refuseTaken(newName) {
    for (const index of await this.#files.allIndexes()) {
      const taken = index.symbols.find((s) => s.name === newName);
      if (taken) {
        const where = taken.host ? 'by the host application' : `in ${this.#files.uriOf(taken.section)}`;
        throw new ResponseError(ErrorCodes.InvalidParams,
          `'${newName}' is already declared ${where}: renaming to it could change what the code means`);
      }
    }
  }

  prepareRename(params) {
    return this.#answer(params, (found) => {
      const target = this.#renamed(found);
      return { range: this.#files.range({ section: found.file, ...found.name }), placeholder: target.name };
    });
  }

  rename(params) {
    const { newName } = params;
    if (!IDENTIFIER.test(newName) || KEYWORDS.includes(newName)) {
      throw new ResponseError(ErrorCodes.InvalidParams, `'${newName}' is not a name`);
    }
    if (CONTEXT_WORDS.includes(newName)) {
      throw new ResponseError(ErrorCodes.InvalidParams,
        `'${newName}' has a meaning of its own in some places: choose another name`);
    }
    return this.#answer(params, async (found) => {
      const target = this.#renamed(found);
      if (newName !== target.name) await this.#refuseTaken(newName);
      const changes = {};
      const seen = new Set();
      for (const symbol of await this.#renamedTogether(target)) {
        for (const name of await this.#occurrences(symbol, { constructors: true, overrides: true })) {
          const key = `${name.section}\0${name.row}\0${name.col}`;
          if (seen.has(key)) continue;
          seen.add(key);
          const uri = this.#files.uriOf(name.section);
          (changes[uri] = changes[uri] || []).push({ range: this.#files.range(name), newText: newName });
        }
      }
      return { changes };
    });
  }
}

// Whether two symbols are the members of one name and kind of two types,
// as a mixin class's code names them in each class that mixes it in.
const memberOfAnother = (one, other) => Boolean(one.parent && other.parent) && one.parent.id !== other.parent.id &&
  one.kind === other.kind && one.name === other.name;

// What a method's name means apart from its class: return type and class
// left out, as an override declares it.
const signature = (method) => method.declaration.replace(/^.*?(\w+)\(/, '$1(').replace(/\s+/g, '');

// `symbol` of `index` with the methods that override it or that it
// overrides, up and down the hierarchy (siblings overriding the same
// method too); `symbol` alone when it is no method of a type.
function overrideFamily(index, symbol) {
  const own = symbol.kind === 'method' && index.byId(symbol.id);
  if (!own || !own.parent) return [symbol];
  const key = signature(own);
  const same = index.symbols.filter((s) => s.kind === 'method' && s.name === own.name && s.parent &&
    signature(s) === key);
  const ancestors = new Map(same.map((s) => [s.parent, ancestorsOf(s.parent)]));
  const declaring = new Set(ancestors.keys());
  const above = ancestorsOf(own.parent);
  // Where the method is first declared, over the symbol's class.
  const tops = [...declaring].filter((type) => (type === own.parent || above.has(type)) &&
    ![...ancestors.get(type)].some((t) => declaring.has(t)));
  return same.filter((s) => tops.includes(s.parent) || tops.some((top) => ancestors.get(s.parent).has(top)));
}

module.exports = { Navigation };
