'use strict';
// Completion and signature help. They answer from the last check of the
// document that compiled where the cursor is, the cursor moved to where it
// was in that check's text: the names in scope there, and the types the
// check recorded for what comes before a `.`. Where that cannot tell (a
// block opened since, an expression whose type no check recorded), the
// root is checked again with a copy of the document whose line at the
// cursor is completed (or cut), and the compiler says.
const { CompletionItemKind } = require('vscode-languageserver/node');
const { KEYWORDS } = require('./keywords');
const { Scope, ancestorsOf, bareType, expressionBefore } = require('./scope');
const { placeBefore } = require('./edits');
const { refusedText } = require('./describe');

const PLACEHOLDER = '_';

const KINDS = {
  class: CompletionItemKind.Class,
  interface: CompletionItemKind.Interface,
  enum: CompletionItemKind.Enum,
  funcdef: CompletionItemKind.Interface,
  typedef: CompletionItemKind.Class,
  typeParameter: CompletionItemKind.TypeParameter,
  function: CompletionItemKind.Function,
  method: CompletionItemKind.Method,
  property: CompletionItemKind.Field,
  global: CompletionItemKind.Variable,
  local: CompletionItemKind.Variable,
  parameter: CompletionItemKind.Variable,
  enumValue: CompletionItemKind.EnumMember,
};

// What the text before the cursor asks for: members after `.`, the names
// of a scope after `::`, or the names in scope; `word` is what is typed of
// the name already.
function context(prefix) {
  let match = /\.\s*(\w*)$/.exec(prefix);
  if (match) return { kind: 'member', word: match[1] };
  match = /((?:\w+\s*::\s*)+)(\w*)$/.exec(prefix);
  if (match) return { kind: 'scope', scope: match[1].replace(/\s/g, '').replace(/::$/, ''), word: match[2] };
  return { kind: 'names', word: /(\w*)$/.exec(prefix)[1] };
}

// The brackets `text` leaves open, closed.
function closers(text) {
  const open = [];
  for (const c of text.replace(/"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'/g, '')) {
    if (c === '(' || c === '[') open.push(c === '(' ? ')' : ']');
    else if ((c === ')' || c === ']') && open.length) open.pop();
  }
  return open.reverse().join('');
}

// The blocks `text` opens and leaves open, closed after the statement.
function blockClosers(text) {
  let depth = 0;
  for (const c of text.replace(/"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'/g, '')) {
    if (c === '{') depth++;
    else if (c === '}' && depth > 0) depth--;
  }
  return '}'.repeat(depth);
}

// `text` with line `row` (from 1) replaced by `line`.
function replaceLine(text, row, line) {
  const lines = text.split('\n');
  const cr = lines[row - 1].endsWith('\r') ? '\r' : '';
  lines[row - 1] = line + cr;
  return lines.join('\n');
}

// The parameters of a declaration as the engine prints it, each with its
// place in the text.
function parameters(declaration) {
  const open = declaration.indexOf('(');
  const list = [];
  let depth = 0;
  let start = open + 1;
  for (let i = open + 1; i < declaration.length; i++) {
    const c = declaration[i];
    if (c === '<' || c === '(' || c === '[') depth++;
    else if ((c === '>' || c === ']') && depth > 0) depth--;
    else if (c === ')' && depth-- === 0) {
      if (declaration.slice(start, i).trim()) list.push([start, i]);
      break;
    } else if (c === ',' && depth === 0) {
      list.push([start, i]);
      start = i + 1;
    }
  }
  return list.map(([s, e]) => {
    while (declaration[s] === ' ') s++;
    return [s, e];
  });
}

// The call the cursor is in: the offset of its `(`, the name before it and
// its qualifier (`obj.`, `ns::`), and how many arguments come before the
// cursor's.
function callAt(text, offset) {
  let depth = 0;
  let commas = 0;
  for (let i = offset - 1; i >= 0 && offset - i < 4000; i--) {
    const c = text[i];
    if (c === ')' || c === ']') depth++;
    else if (c === '[' && depth > 0) depth--;
    else if (c === '(') {
      if (depth > 0) {
        depth--;
        continue;
      }
      const before = /(\.|::)?\s*(\w+)\s*$/.exec(text.slice(Math.max(0, i - 200), i));
      if (!before) return null;
      return { open: i, name: before[2], qualified: before[1] || '', nameEnd: i - (before[0].length - before[0].trimEnd().length), commas };
    } else if (c === ',' && depth === 0) commas++;
    else if (c === ';' || c === '{' || c === '}') return null;
  }
  return null;
}

class Completion {
  #files;
  #checks;

  // `files` (SymbolStore) answer from the roots' last checks; `checks`
  // (RootChecks) check a copy of a file's roots with the text being typed.
  constructor(files, checks) {
    this.#files = files;
    this.#checks = checks;
  }

  // A Scope at row:col of `file` (its current text) in the last check of
  // the document that compiled where the place is, the place moved to
  // where it was then; null when none will do, and a copy is checked.
  async #recorded(file, row, col) {
    // The next checks of its roots record what they resolve, for the
    // requests to come.
    await this.#files.want(file);
    const text = this.#files.textOf(file);
    for (const index of this.#files.recentIndexes(file)) {
      const place = placeBefore(index.texts.get(file), text, row, col);
      if (!place) continue;
      const scope = new Scope(index, file, place.row, place.col, place.declared);
      const rows = index.errors.get(file) || [];
      const extent = scope.around && scope.around.extent;
      const broken = extent ? rows.some((r) => r >= extent.start.row && r <= extent.end.row) : rows.includes(place.row);
      if (!broken) return scope;
    }
    return null;
  }

  async complete({ textDocument, position }, signal) {
    const at = this.#files.locate(textDocument.uri, position);
    if (!at) return null;
    const refused = this.#files.refusalFor(at.file);
    if (refused) {
      // Said where completions are looked for, inserting nothing.
      return [{ label: 'The interface is refused', kind: CompletionItemKind.Text, insertText: '',
        detail: refused.message.split('\n')[0], documentation: refusedText(refused) }];
    }
    const version = this.#files.version(textDocument.uri);
    const prefix = Buffer.from(at.line).subarray(0, at.col - 1).toString();
    const wanted = context(prefix);
    const head = prefix.slice(0, prefix.length - wanted.word.length);
    // From the last check that compiled there, when it tells all.
    const scope = await this.#recorded(at.file, at.row, at.col);
    let found = scope && this.#candidates(scope, wanted, () => scope.typeOf(expressionBefore(head.replace(/\.\s*$/, ''))));
    if (!found) {
      // Else the line as far as the cursor, made a statement of its own.
      const line = wanted.kind === 'names' && !head.trim() ? ''
        : `${head}${PLACEHOLDER}${closers(head)};${blockClosers(head)}`;
      const text = this.#files.textOf(at.file);
      const index = await this.#checks.checkCopy(at.file, replaceLine(text, at.row, line), signal);
      if (!index) return null;
      const col = Buffer.byteLength(head) + 1;
      const copy = new Scope(index, at.file, at.row, col);
      found = this.#candidates(copy, wanted, () => index.accessAt(at.file, at.row, col)) || { symbols: [], index };
    }
    if (this.#files.version(textDocument.uri) !== version) return null;
    return { isIncomplete: false, items: items(found, wanted) };
  }

  // { symbols, index } that may follow what is typed, from `scope`;
  // `objectType()` gives the type before a `.`. Null when it is not known.
  #candidates(scope, wanted, objectType) {
    const index = scope.index;
    if (wanted.kind === 'member') {
      const type = objectType();
      return type ? { symbols: scope.members(type), index } : null;
    }
    if (wanted.kind === 'scope') return { symbols: inScope(index, wanted.scope), index };
    return { symbols: scope.names(), index };
  }

  async signatureHelp({ textDocument, position }, signal) {
    const at = this.#files.locate(textDocument.uri, position);
    if (!at) return null;
    const version = this.#files.version(textDocument.uri);
    const text = this.#files.textOf(at.file);
    const lines = text.split('\n');
    const lineStart = lines.slice(0, at.row - 1).reduce((n, l) => n + l.length + 1, 0);
    const offset = lineStart + Buffer.from(at.line).subarray(0, at.col - 1).toString().length;
    const call = callAt(text, offset);
    if (!call) return null;
    const upTo = text.slice(0, call.nameEnd);
    const nameRow = upTo.split('\n').length;
    const nameCol = Buffer.byteLength(upTo.slice(upTo.lastIndexOf('\n') + 1));
    const receiver = call.qualified === '.'
      ? expressionBefore(upTo.slice(0, upTo.length - call.name.length).replace(/\.\s*$/, '')) : null;
    const args = argumentsOf(text.slice(call.open + 1, offset));
    let scope = await this.#recorded(at.file, at.row, at.col);
    let candidates = scope && callees(scope, call, upTo, () => scope.typeOf(receiver));
    if (!candidates) {
      // The call cut at its name: what is left compiles, and says which
      // object the name is a member of.
      const lineEnd = text.indexOf('\n', offset);
      const end = lineEnd < 0 ? text.length : lineEnd;
      const copy = `${text.slice(0, call.open)};${text.slice(call.open + 1, end).replace(/[^\r\n]/g, ' ')}${text.slice(end)}`;
      const index = await this.#checks.checkCopy(at.file, copy, signal);
      if (!index) return null;
      scope = new Scope(index, at.file, nameRow, nameCol);
      candidates = callees(scope, call, upTo, () => index.accessAt(at.file, nameRow, nameCol)) || [];
    }
    if (this.#files.version(textDocument.uri) !== version) return null;
    const seen = new Set();
    candidates = candidates.filter((s) => !seen.has(s.declaration) && seen.add(s.declaration));
    if (!candidates.length) return null;
    const signatures = candidates.map((s) => ({
      label: s.declaration,
      parameters: parameters(s.declaration).map((range) => ({ label: range })),
    }));
    // In a whole call of the text checked, the overload the compiler
    // picked; else the one the arguments typed fit best.
    const fresh = this.#files.freshIndexesFor(at.file);
    const picked = fresh.map((i) => i.nameAt(at.file, nameRow, nameCol)).find((name) => name && !name.declaration);
    const chosen = picked ? candidates.findIndex((s) => s.declaration === picked.symbol.declaration) : -1;
    const types = args.map((arg) => argumentType(scope, arg));
    const active = chosen >= 0 ? chosen : bestFit(candidates, types, call.commas);
    return { signatures, activeSignature: active, activeParameter: call.commas };
  }
}

// The symbols a call's name may mean in `scope`, or null when the type of
// the object it is called on is not known: `objectType()` gives that type.
function callees(scope, call, upTo, objectType) {
  if (call.qualified === '.') {
    const type = objectType();
    return type ? scope.members(type).filter((s) => s.name === call.name && s.kind === 'method') : null;
  }
  const qualifier = call.qualified === '::' ? /(\w+)\s*::\s*\w+\s*$/.exec(upTo) : null;
  const names = qualifier ? scope.index.symbols : scope.names();
  return names.filter((s) => s.name === call.name &&
    (s.kind === 'function' || (s.kind === 'method' && !call.qualified)) &&
    (!qualifier || s.namespace === qualifier[1] || s.namespace.endsWith(`::${qualifier[1]}`)));
}

// The items of `found` ({ symbols, index }) for what is `wanted`: each
// overload an item of its own, with its signature.
function items({ symbols, index }, wanted) {
  const found = new Map();
  for (const symbol of symbols) {
    // Operators are written as operators, constructors as the type;
    // accessors as their property.
    if (!KINDS[symbol.kind] || /^(?:\$|op[A-Z]|~)/.test(symbol.name) || symbol.property) continue;
    if (symbol.kind === 'method' && symbol.parent && symbol.name === symbol.parent.name) continue;
    const callable = symbol.kind === 'function' || symbol.kind === 'method';
    // An overload is its parameters' types; the declaration that names the
    // parameters is the one shown.
    const key = callable ? `${symbol.name}(${parameterTypes(symbol.declaration)})` : symbol.name;
    const known = found.get(key);
    if ((known && !(callable && known.detail.length < symbol.declaration.length)) ||
        (!callable && found.has(symbol.name))) continue;
    const item = { label: symbol.name, kind: KINDS[symbol.kind], detail: symbol.declaration || undefined };
    if (callable) item.labelDetails = { detail: symbol.declaration.slice(symbol.declaration.indexOf('(')) };
    found.set(key, item);
  }
  const add = (label, kind) => {
    if (!found.has(label)) found.set(label, { label, kind });
  };
  if (wanted.kind === 'scope') for (const name of namespacesIn(index, wanted.scope)) add(name, CompletionItemKind.Module);
  if (wanted.kind === 'names') {
    for (const name of namespacesIn(index, '')) add(name, CompletionItemKind.Module);
    for (const word of KEYWORDS) add(word, CompletionItemKind.Keyword);
  }
  return [...found.values()];
}

// A parameter's type as a declaration writes it, its name and default
// value left out.
const parameterType = (text) => text.replace(/\s*=.*$/, '')
  .replace(/\s+(\w+)$/, (name, word) => (/^(?:in|out|inout|const)$/.test(word) ? name : '')).trim();

// The types of a declaration's parameters, and what follows them (`const`).
function parameterTypes(declaration) {
  const list = parameters(declaration).map(([s, e]) => parameterType(declaration.slice(s, e)));
  return `${list.join(', ')})${declaration.slice(declaration.lastIndexOf(')') + 1)}`;
}

// What `scope::` names: a namespace's symbols, an enum's values, a class's
// child types.
function inScope(index, scope) {
  return index.symbols.filter((s) => {
    if (s.kind === 'local' || s.kind === 'parameter') return false;
    if (s.parent) {
      return (s.kind === 'enumValue' || s.kind === 'funcdef') &&
        (s.parent.name === scope || s.parent.declaration === scope ||
          `${s.parent.namespace}::${s.parent.name}`.endsWith(`::${scope}`));
    }
    return s.namespace === scope || s.namespace.endsWith(`::${scope}`);
  });
}

// The arguments typed of a call (the text after its `(`), split at the
// commas between them.
function argumentsOf(text) {
  const list = [];
  let depth = 0;
  let start = 0;
  const plain = text.replace(/"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'/g, (s) => s.replace(/[,()[\]{}]/g, ' '));
  for (let i = 0; i < plain.length; i++) {
    const c = plain[i];
    if (c === '(' || c === '[' || c === '{') depth++;
    else if (c === ')' || c === ']' || c === '}') depth--;
    else if (c === ',' && depth === 0) {
      list.push(text.slice(start, i).trim());
      start = i + 1;
    }
  }
  list.push(text.slice(start).trim());
  return list;
}

const NUMERIC = new Set(['int', 'uint', 'int8', 'int16', 'int64', 'uint8', 'uint16', 'uint64', 'float', 'double']);

// The type of an argument as typed: a literal's, or an expression's from
// the check (a type symbol); null when not known.
function argumentType(scope, text) {
  if (/^-?\d+$/.test(text) || /^0x[\da-f]+$/i.test(text)) return 'int';
  if (/^-?(?:\d+\.\d*|\.\d+)(?:e[+-]?\d+)?f$/i.test(text)) return 'float';
  if (/^-?(?:\d+\.\d*|\.\d+)(?:e[+-]?\d+)?$/i.test(text)) return 'double';
  if (/^(?:true|false)$/.test(text)) return 'bool';
  if (text === 'null') return 'null';
  if (/^"(?:[^"\\]|\\.)*"$/.test(text)) return 'string';
  return text ? scope.typeOf(text) : null;
}

// How well an argument of `type` fits a parameter declared `parameter`, as
// the compiler ranks conversions: 2 the same type, 1 a derived one, a
// handle's null or a number that converts; -1 not at all; 0 when the
// argument's type is not known.
function fit(type, parameter) {
  if (type === null) return 0;
  const bare = bareType(parameterType(parameter));
  if (typeof type === 'string') {
    if (type === bare) return 2;
    if (type === 'null') return /@/.test(parameter) ? 1 : -1;
    return NUMERIC.has(type) && NUMERIC.has(bare) ? 1 : -1;
  }
  if (type.declaration === bare) return 2;
  return [...ancestorsOf(type)].some((base) => base.declaration === bare) ? 1 : -1;
}

// The index of the candidate whose parameters fit the arguments `types`
// best, among those that take more than `commas` of them.
function bestFit(candidates, types, commas) {
  let best = -1;
  let score = -Infinity;
  candidates.forEach((candidate, i) => {
    const params = parameters(candidate.declaration).map(([s, e]) => candidate.declaration.slice(s, e));
    if (params.length <= commas) return;
    let total = 0;
    for (const [n, type] of types.entries()) {
      const f = fit(type, params[n]);
      if (f < 0) return;
      total += f;
    }
    if (total > score) {
      best = i;
      score = total;
    }
  });
  return Math.max(0, best);
}

// The names of the namespaces right inside `scope` ('' for the global one).
function namespacesIn(index, scope) {
  const names = new Set();
  for (const s of index.symbols) {
    if (!s.namespace) continue;
    const parts = s.namespace.split('::');
    const at = scope ? parts.indexOf(scope.split('::').pop()) + 1 : 0;
    if ((!scope || at > 0) && at < parts.length) names.add(parts[at]);
  }
  return names;
}

module.exports = { Completion };
