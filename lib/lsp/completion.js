'use strict';
// Completion and signature help. Code being typed seldom compiles, so the
// root is checked again with a copy of the document whose line at the
// cursor is completed (or cut): the compiler then says what the object
// before a `.` is, which variables are in scope, which functions a name
// means.
const { CompletionItemKind } = require('vscode-languageserver/node');
const { KEYWORDS } = require('./keywords');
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

const inside = (extent, row, col) => extent && extent.start.row &&
  (row > extent.start.row || (row === extent.start.row && col >= extent.start.col)) &&
  (row < extent.end.row || (row === extent.end.row && col <= extent.end.col));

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
    const text = this.#files.textOf(at.file);
    const prefix = Buffer.from(at.line).subarray(0, at.col - 1).toString();
    const wanted = context(prefix);
    const head = prefix.slice(0, prefix.length - wanted.word.length);
    // The line as far as the cursor, made a statement of its own.
    const line = wanted.kind === 'names' && !head.trim()
      ? '' : `${head}${PLACEHOLDER}${closers(head)};`;
    const index = await this.#checks.checkCopy(at.file, replaceLine(text, at.row, line), signal);
    if (!index || this.#files.version(textDocument.uri) !== version) return null;
    const col = Buffer.byteLength(head) + 1;
    let symbols;
    if (wanted.kind === 'member') {
      const type = index.accessAt(at.file, at.row, col);
      symbols = type ? index.members(type) : [];
    } else if (wanted.kind === 'scope') {
      symbols = this.#inScope(index, wanted.scope);
    } else {
      symbols = this.#visible(index, at.file, at.row, col);
    }
    const items = new Map();
    for (const symbol of symbols) {
      // Operators are written as operators, constructors as the type;
      // accessors as their property.
      if (!KINDS[symbol.kind] || /^(?:\$|op[A-Z]|~)/.test(symbol.name) || symbol.property) continue;
      if (symbol.kind === 'method' && symbol.parent && symbol.name === symbol.parent.name) continue;
      const label = symbol.name;
      if (items.has(label)) continue;
      items.set(label, { label, kind: KINDS[symbol.kind], detail: symbol.declaration || undefined });
    }
    if (wanted.kind === 'scope') {
      for (const name of namespacesIn(index, wanted.scope)) {
        if (!items.has(name)) items.set(name, { label: name, kind: CompletionItemKind.Module });
      }
    }
    if (wanted.kind === 'names') {
      for (const name of namespacesIn(index, '')) {
        if (!items.has(name)) items.set(name, { label: name, kind: CompletionItemKind.Module });
      }
      for (const word of KEYWORDS) {
        if (!items.has(word)) items.set(word, { label: word, kind: CompletionItemKind.Keyword });
      }
    }
    return { isIncomplete: false, items: [...items.values()] };
  }

  // What `scope::` names: a namespace's symbols, an enum's values, a
  // class's child types.
  #inScope(index, scope) {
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

  // Every name in scope at row:col of `file`: the locals and parameters
  // declared before it in its blocks, the members of the class whose method
  // holds it, then what the script and the host declare globally.
  #visible(index, file, row, col) {
    const found = [];
    const before = (s) => s.row < row || (s.row === row && s.col < col);
    for (const s of index.symbols) {
      if ((s.kind === 'local' || s.kind === 'parameter') && s.section === file && before(s) &&
          inside(s.extent, row, col)) found.push(s);
    }
    found.sort((a, b) => b.row - a.row || b.col - a.col);
    const around = index.symbols.find((s) => (s.kind === 'method' || s.kind === 'function') && !s.host &&
      s.section === file && inside(s.extent, row, col));
    if (around && around.kind === 'method' && around.parent) found.push(...index.members(around.parent));
    // The names of the namespace the code is in and of those around it.
    const nameSpace = around ? around.namespace : '';
    const visible = (ns) => !ns || ns === nameSpace || nameSpace.startsWith(`${ns}::`);
    for (const s of index.symbols) {
      if (!s.parent && s.kind !== 'local' && s.kind !== 'parameter' && s.kind !== 'typeParameter' &&
          visible(s.namespace)) found.push(s);
    }
    return found;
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
    // The call cut at its name: what is left compiles, and says which
    // object the name is a member of.
    const lineEnd = text.indexOf('\n', offset);
    const end = lineEnd < 0 ? text.length : lineEnd;
    const copy = `${text.slice(0, call.open)};${text.slice(call.open + 1, end).replace(/[^\r\n]/g, ' ')}${text.slice(end)}`;
    // The check of the text as it is knows the overload the compiler
    // picked, when the call is whole and compiles.
    const [index, current] = await Promise.all([
      this.#checks.checkCopy(at.file, copy, signal), this.#files.indexesFor(at.file),
    ]);
    if (!index || this.#files.version(textDocument.uri) !== version) return null;
    const upTo = text.slice(0, call.nameEnd);
    const nameRow = upTo.split('\n').length;
    const nameCol = Buffer.byteLength(upTo.slice(upTo.lastIndexOf('\n') + 1));
    let candidates;
    const type = call.qualified === '.' ? index.accessAt(at.file, nameRow, nameCol) : null;
    if (type) {
      candidates = index.members(type).filter((s) => s.name === call.name && s.kind === 'method');
    } else {
      const scope = call.qualified === '::' ? /(\w+)\s*::\s*\w+\s*$/.exec(upTo) : null;
      candidates = index.symbols.filter((s) => s.name === call.name &&
        (s.kind === 'function' || (s.kind === 'method' && !call.qualified)) &&
        (!scope || s.namespace === scope[1] || s.namespace.endsWith(`::${scope[1]}`)));
    }
    const seen = new Set();
    candidates = candidates.filter((s) => !seen.has(s.declaration) && seen.add(s.declaration));
    if (!candidates.length) return null;
    const signatures = candidates.map((s) => ({
      label: s.declaration,
      parameters: parameters(s.declaration).map((range) => ({ label: range })),
    }));
    const picked = current.map((i) => i.nameAt(at.file, nameRow, nameCol)).find((name) => name && !name.declaration);
    const chosen = picked ? candidates.findIndex((s) => s.declaration === picked.symbol.declaration) : -1;
    const active = chosen >= 0 ? chosen : Math.max(0, signatures.findIndex((s) => s.parameters.length > call.commas));
    return { signatures, activeSignature: active, activeParameter: call.commas };
  }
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
