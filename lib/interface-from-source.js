'use strict';
// The declaration file that a host's C and C++ sources register: their
// calls of the engine's Register* methods, read as written, never guessed.
// What is plain is read: string literals and the macros, constants and
// parameters of helpers that spell them, the namespace in effect at each
// call, flags, behaviours and engine properties by their names. Each call
// that cannot be read is listed in the output with its place and why.
const fs = require('fs');
const path = require('path');

const SOURCE = /\.(c|cc|cpp|cxx|c\+\+|h|hh|hpp|hxx|inl|ipp)$/i;

// The calls read, by the number of their arguments that matter.
const CALLS = new Set([
  'RegisterObjectType', 'RegisterObjectBehaviour', 'RegisterObjectMethod', 'RegisterObjectProperty',
  'RegisterGlobalFunction', 'RegisterGlobalProperty', 'RegisterEnum', 'RegisterEnumValue', 'RegisterTypedef',
  'RegisterFuncdef', 'RegisterInterface', 'RegisterInterfaceMethod', 'SetDefaultNamespace', 'SetEngineProperty',
  'RegisterStringFactory', 'RegisterDefaultArrayType', 'SetDefaultAccessMask',
]);

// Behaviours without a syntax of their own, by their metadata name.
const BEHAVIOUR_NAMES = {
  asBEHAVE_ADDREF: 'addref', asBEHAVE_RELEASE: 'release', asBEHAVE_GET_WEAKREF_FLAG: 'get_weakref_flag',
  asBEHAVE_GETREFCOUNT: 'getrefcount', asBEHAVE_SETGCFLAG: 'setgcflag', asBEHAVE_GETGCFLAG: 'getgcflag',
  asBEHAVE_ENUMREFS: 'enumrefs', asBEHAVE_RELEASEREFS: 'releaserefs',
};
const CONSTRUCTORS = new Set(['asBEHAVE_CONSTRUCT', 'asBEHAVE_LIST_CONSTRUCT', 'asBEHAVE_FACTORY',
  'asBEHAVE_LIST_FACTORY']);

// Macros and helpers expand into each other at most this deep.
const DEEPEST = 32;

class Unreadable extends Error {}

// The tokens, matched where the tokenizer stands.
const RAW = /(?:u8|u|U|L)?R"([^(\s]*)\(/y;
const QUOTE = /(?:u8|u|U|L)?(["'])/y;
const WORD = /[A-Za-z_$][\w$]*/y;
const NUMBER = /(?:0[xX][\da-fA-F']+|0[bB][01']+|\d[\d']*(?:\.\d*)?(?:[eE][+-]?\d+)?|\.\d+)[uUlLfF]*/y;
const PUNCT = /->|::|<<|>>|&&|\|\||[<>=!]=|\+\+|--|##|[^]/y;

// The tokens of a C or C++ text: { kind: id | num | str | chr | punct | pp,
// text, line }; a string's `value` is what it spells, a directive's text
// its whole logical line. A macro's body has no directives: its '#' makes
// a string of a parameter.
function tokenize(text, { directives = true } = {}) {
  const tokens = [];
  let line = 1;
  let at = 0;
  let lineStart = directives;
  const push = (kind, start, extra = {}) => tokens.push({ kind, text: text.slice(start, at), line, ...extra });
  while (at < text.length) {
    const c = text[at];
    if (c === '\n') {
      line++;
      at++;
      lineStart = directives;
      continue;
    }
    if (c === ' ' || c === '\t' || c === '\r' || c === '\f' || c === '\v') {
      at++;
      continue;
    }
    if (text.startsWith('//', at)) {
      while (at < text.length && text[at] !== '\n') at += text[at] === '\\' && text[at + 1] === '\n' ? 2 : 1;
      continue;
    }
    if (text.startsWith('/*', at)) {
      const end = text.indexOf('*/', at + 2);
      const stop = end < 0 ? text.length : end + 2;
      for (let i = at; i < stop; i++) if (text[i] === '\n') line++;
      at = stop;
      continue;
    }
    if (c === '#' && lineStart) {
      const first = line;
      let directive = '';
      while (at < text.length && text[at] !== '\n') {
        if (text[at] === '\\' && (text[at + 1] === '\n' || text.startsWith('\r\n', at + 1))) {
          at += text[at + 1] === '\r' ? 3 : 2;
          line++;
          directive += ' ';
          continue;
        }
        if (text.startsWith('//', at)) {
          while (at < text.length && text[at] !== '\n') at++;
          break;
        }
        directive += text[at++];
      }
      tokens.push({ kind: 'pp', text: directive.replace(/\/\*.*?\*\//g, ' ').trim(), line: first });
      continue;
    }
    lineStart = false;
    const start = at;
    const match = (pattern) => {
      pattern.lastIndex = at;
      return pattern.exec(text);
    };
    const raw = /[uULR]/.test(c) ? match(RAW) : null;
    if (raw) {
      const close = `)${raw[1]}"`;
      const end = text.indexOf(close, at + raw[0].length);
      const stop = end < 0 ? text.length : end + close.length;
      const value = text.slice(at + raw[0].length, end < 0 ? text.length : end);
      for (const ch of value) if (ch === '\n') line++;
      at = stop;
      push('str', start, { value });
      continue;
    }
    const quoted = c === '"' || c === "'" || /[uUL]/.test(c) ? match(QUOTE) : null;
    if (quoted) {
      at += quoted[0].length;
      let value = '';
      while (at < text.length && text[at] !== quoted[1] && text[at] !== '\n') {
        if (text[at] === '\\') {
          const next = text[at + 1];
          const escapes = { n: '\n', t: '\t', r: '\r', 0: '\0', '\\': '\\', '"': '"', "'": "'", '?': '?' };
          value += escapes[next] ?? next;
          at += 2;
        } else {
          value += text[at++];
        }
      }
      at++;
      push(quoted[1] === '"' ? 'str' : 'chr', start, { value });
      continue;
    }
    const word = match(WORD);
    if (word) {
      at += word[0].length;
      push('id', start);
      continue;
    }
    const number = match(NUMBER);
    if (number) {
      at += number[0].length;
      push('num', start);
      continue;
    }
    const punct = match(PUNCT);
    at += punct[0].length;
    push('punct', start);
  }
  return tokens;
}

// The arguments of the call whose '(' is tokens[open]: token lists split at
// the commas of its own depth, and the index of its ')'.
function callArguments(tokens, open) {
  const args = [];
  let current = [];
  let depth = 0;
  for (let i = open + 1; i < tokens.length; i++) {
    const t = tokens[i];
    if (t.kind === 'punct' && (t.text === '(' || t.text === '[' || t.text === '{')) depth++;
    if (t.kind === 'punct' && (t.text === ')' || t.text === ']' || t.text === '}')) {
      if (depth === 0) {
        if (current.length || args.length) args.push(current);
        return { args, close: i };
      }
      depth--;
    }
    if (depth === 0 && t.kind === 'punct' && t.text === ',') {
      args.push(current);
      current = [];
    } else {
      current.push(t);
    }
  }
  return { args, close: tokens.length - 1 };
}

const spelled = (tokens) => tokens.map((t) => t.text).join(' ').replace(/ ?(::|->|\.|\(|\)) ?/g, '$1');

// What the sources define that calls may name: string and number macros,
// function-like macros, string constants, C++ enumerators, and helper
// functions.
class Definitions {
  strings = new Map();
  numbers = new Map();
  macros = new Map(); // name -> { params, body }
  helpers = new Map(); // name -> { params, body, file, line }

  // Reads the definitions of the file `name`'s tokens (directives apart).
  readFile(name, tokens, directives) {
    this.file = name;
    for (const { text } of directives) {
      const define = /^#\s*define\s+([A-Za-z_]\w*)(\(([^)]*)\))?\s*(.*)$/s.exec(text);
      if (!define) continue;
      const body = tokenize(define[4], { directives: false });
      if (define[2] !== undefined) {
        this.macros.set(define[1], { params: define[3].split(',').map((p) => p.trim()).filter(Boolean), body });
      } else if (body.length && body.every((t) => t.kind === 'str')) {
        this.strings.set(define[1], body.map((t) => t.value).join(''));
      } else if (body.length) {
        const value = evaluate(body, this);
        if (value !== null) this.numbers.set(define[1], value);
      }
    }
    for (let i = 0; i < tokens.length; i++) {
      const t = tokens[i];
      // NAME = "text";  (const char*, std::string, char[])
      if (t.kind === 'id' && tokens[i + 1]?.text === '=' && tokens[i + 2]?.kind === 'str') {
        let end = i + 2;
        while (tokens[end]?.kind === 'str') end++;
        if (tokens[end]?.text === ';' || tokens[end]?.text === ',') {
          this.strings.set(t.text, tokens.slice(i + 2, end).map((s) => s.value).join(''));
        }
      }
      // NAME[] = "text";
      if (t.kind === 'id' && tokens[i + 1]?.text === '[' && tokens[i + 2]?.text === ']' &&
          tokens[i + 3]?.text === '=' && tokens[i + 4]?.kind === 'str') {
        this.strings.set(t.text, tokens[i + 4].value);
      }
      if (t.text === 'enum' && t.kind === 'id') this.#readEnum(tokens, i);
      if (t.kind === 'id' && tokens[i + 1]?.text === '(' && i > 0) this.#readFunction(tokens, i);
    }
  }

  #readEnum(tokens, at) {
    let i = at + 1;
    while (i < tokens.length && tokens[i].text !== '{' && tokens[i].text !== ';') i++;
    if (tokens[i]?.text !== '{') return;
    let next = 0;
    for (i++; i < tokens.length && tokens[i].text !== '}';) {
      if (tokens[i].kind !== 'id') return;
      const name = tokens[i].text;
      i++;
      if (tokens[i]?.text === '=') {
        const start = ++i;
        let depth = 0;
        while (i < tokens.length && !(depth === 0 && (tokens[i].text === ',' || tokens[i].text === '}'))) {
          if (tokens[i].text === '(') depth++;
          if (tokens[i].text === ')') depth--;
          i++;
        }
        const value = evaluate(tokens.slice(start, i), this);
        if (value === null) return;
        next = value;
      }
      this.numbers.set(name, next);
      next++;
      if (tokens[i]?.text === ',') i++;
    }
  }

  // NAME(params) { body } where NAME follows a type: a function that may
  // register what its callers name.
  #readFunction(tokens, at) {
    const before = tokens[at - 1];
    if (!(before.kind === 'id' || before.text === '*' || before.text === '&' || before.text === '>') ||
        ['return', 'else', 'new', 'delete', 'case'].includes(before.text)) return;
    const { args, close } = callArguments(tokens, at + 1);
    let open = close + 1;
    while (tokens[open]?.kind === 'id' && ['const', 'noexcept', 'override'].includes(tokens[open].text)) open++;
    if (tokens[open]?.text !== '{') return;
    let depth = 0;
    let end = open;
    for (; end < tokens.length; end++) {
      if (tokens[end].text === '{') depth++;
      if (tokens[end].text === '}' && --depth === 0) break;
    }
    const params = args.map((param) => {
      const named = param.filter((t) => t.kind === 'id');
      const equals = param.findIndex((t) => t.text === '=');
      const own = equals < 0 ? named : param.slice(0, equals).filter((t) => t.kind === 'id');
      return own.length > 1 ? own[own.length - 1].text : null;
    });
    const body = tokens.slice(open + 1, end);
    const name = tokens[at].text;
    // Only a function whose registration calls take what it is given is
    // read at its callers.
    const given = new Set(params.filter(Boolean));
    const takes = body.some((t, i) => t.kind === 'id' && (CALLS.has(t.text) || this.macros.has(t.text)) &&
      body[i + 1]?.text === '(' && callArguments(body, i + 1).args.some((arg) =>
        arg.some((a, k) => a.kind === 'id' && given.has(a.text) && !['->', '.'].includes(arg[k + 1]?.text))));
    if (takes) this.helpers.set(name, { params, body, file: this.file, line: tokens[at].line, called: false });
  }
}

// The number that `tokens` spell, or null: literals, known names, and
// + - * | & << >> ~ ( ) between them.
function evaluate(tokens, definitions, bound = new Map()) {
  let expression = '';
  for (const t of tokens) {
    if (t.kind === 'num') {
      const literal = t.text.replace(/'/g, '').replace(/[uUlL]+$/, '');
      if (!/^(0[xX][\da-fA-F]+|0[bB][01]+|\d+)$/.test(literal)) return null;
      expression += ` ${Number(literal)}`;
    } else if (t.kind === 'id') {
      if (t.text === 'true' || t.text === 'false') {
        expression += t.text === 'true' ? ' 1' : ' 0';
        continue;
      }
      const value = bound.has(t.text) ? bound.get(t.text).number : definitions.numbers.get(t.text);
      if (typeof value !== 'number') return null;
      expression += ` ${value}`;
    } else if (t.kind === 'punct' && /^(\+|-|\*|\||&|<<|>>|~|\(|\)|::)$/.test(t.text)) {
      if (t.text === '::') return null;
      expression += ` ${t.text}`;
    } else {
      return null;
    }
  }
  if (!expression.trim()) return null;
  try {
    // Only numbers and the operators above reach here.
    // eslint-disable-next-line no-new-func
    const value = Function(`"use strict"; return (${expression});`)();
    return Number.isInteger(value) ? value : null;
  } catch {
    return null;
  }
}

// Whether the condition of an #if or #elif holds, as the preprocessor
// takes it with the words `defined` (name -> value): defined(X), numbers,
// names (0 when not defined) and C's operators; null for what it cannot
// tell.
function holds(condition, defined) {
  const expression = condition
    .replace(/\bdefined\s*\(\s*(\w+)\s*\)|\bdefined\s+(\w+)/g, (_, a, b) => (defined.has(a || b) ? ' 1 ' : ' 0 '))
    .replace(/\b([A-Za-z_]\w*)\b/g, (name) => {
      const value = defined.get(name);
      return ` ${value === undefined ? 0 : /^\s*-?\d+\s*$/.test(value) ? Number(value) : value === '' ? 1 : 'NaN'} `;
    })
    .replace(/(\d+)[uUlL]+/g, '$1');
  if (!/^[\d\s()!&|=<>+\-*/%~^?:NaN]*$/.test(expression) || /NaN/.test(expression)) return null;
  try {
    // Only numbers and C's operators reach here.
    // eslint-disable-next-line no-new-func
    const value = Function(`"use strict"; return (${expression});`)();
    return typeof value === 'number' || typeof value === 'boolean' ? Boolean(value) : null;
  } catch {
    return null;
  }
}

// The tokens of a file that are read: those of the branch of each #if that
// the preprocessor takes with the words `defines` and what the file
// defines; where that cannot be told, the first branch. The others are
// `skipped`, each with its #if and whether it was told. Directives are in
// neither.
function branches(all, defines) {
  const defined = new Map(defines.map((word) => [word, '1']));
  const conditions = []; // { line, text, taken, skipping, outer, told }
  const live = [];
  const skipped = [];
  for (const t of all) {
    if (t.kind === 'pp') {
      const [, word, rest = ''] = /^#\s*(\w+)\s*(.*)$/.exec(t.text) || [];
      const outer = conditions.length > 0 && conditions[conditions.length - 1].skipping;
      if (!outer && word === 'define') {
        const [, name, value = ''] = /^(\w+)(?:\([^)]*\))?\s*(.*)$/.exec(rest) || [];
        if (name) defined.set(name, value.trim());
      } else if (!outer && word === 'undef') {
        defined.delete(rest.trim());
      }
      if (word === 'if' || word === 'ifdef' || word === 'ifndef') {
        const name = rest.trim().split(/\s/)[0];
        const told = word === 'if' ? holds(rest, defined) : word === 'ifdef' ? defined.has(name) : !defined.has(name);
        const take = told === null ? true : told;
        conditions.push({ line: t.line, text: t.text, taken: take, skipping: outer || !take, outer, told: told !== null });
      } else if ((word === 'else' || word === 'elif') && conditions.length) {
        const c = conditions[conditions.length - 1];
        const told = word === 'else' ? true : holds(rest, defined);
        const take = !c.taken && (told === null ? !c.told : told);
        if (told === null) c.told = false;
        Object.assign(c, { line: t.line, text: t.text });
        c.skipping = c.outer || !take;
        c.taken = c.taken || take;
      } else if (word === 'endif') {
        conditions.pop();
      }
      continue;
    }
    const c = conditions[conditions.length - 1];
    if (c && c.skipping) skipped.push({ ...t, condition: c });
    else live.push(t);
  }
  return { live, skipped };
}

// The declarations being written: namespaces in the order met, each with
// its declarations, and the types by name for their members.
class Interface {
  pragmas = [];
  tail = [];
  unread = [];
  namespaces = new Map(); // ns -> [entry]
  types = new Map(); // "ns\0name" -> entry

  add(ns, entry) {
    if (!this.namespaces.has(ns)) this.namespaces.set(ns, []);
    this.namespaces.get(ns).push(entry);
    return entry;
  }

  // The type `name` as the engine finds it from namespace `ns`: there or
  // in a namespace around it; else one that an earlier entry declared,
  // which these declarations add to.
  type(ns, name, kind = 'class') {
    const base = name.replace(/<.*$/, '').trim();
    for (let scope = ns; ; scope = scope.includes('::') ? scope.slice(0, scope.lastIndexOf('::')) : '') {
      const found = this.types.get(`${scope}\0${base}`);
      if (found) return found;
      if (scope === '') break;
    }
    return this.declareType(ns, name, kind, [], null);
  }

  declareType(ns, name, kind, flags, where) {
    const base = name.replace(/<.*$/, '').trim();
    const subtypes = /<(.*)>/.exec(name);
    const declared = {
      kind, name: base, where, flags,
      subtypes: subtypes ? subtypes[1].split(',').map((s) => s.replace(/\bclass\b/, '').trim()) : [],
    };
    // Members met before the type (in a file read earlier) are its own.
    const met = this.types.get(`${ns}\0${base}`);
    if (met && met.where === null && where !== null) return Object.assign(met, declared);
    const entry = { ...declared, members: [] };
    this.types.set(`${ns}\0${base}`, entry);
    return this.add(ns, entry);
  }
}

// Reads the registration calls of the files, in order.
class Reader {
  #definitions = new Definitions();
  #interface = new Interface();
  #ns = '';
  #access = null;
  #depth = 0;

  constructor(files, defines) {
    const lexed = files.map(({ name, text }) => {
      const all = tokenize(text);
      return { name, ...branches(all, defines), directives: all.filter((t) => t.kind === 'pp') };
    });
    for (const file of lexed) this.#definitions.readFile(file.name, file.live, file.directives);
    for (const file of lexed) this.#readFile(file);
    // A helper that no call gives its values to is read as it is, so that
    // what it cannot say is listed.
    for (const helper of this.#definitions.helpers.values()) {
      if (!helper.called) this.#readTokens(helper.file, helper.body, new Map(), true);
    }
  }

  get interface() {
    return this.#interface;
  }

  // The calls of a file, outside the bodies of helpers, which their callers
  // read; the calls in the branches of an #if that are not read, listed.
  #readFile({ name, live, skipped }) {
    this.#readTokens(name, live, new Map(), false);
    // A call in a branch that is not taken is listed, unread.
    for (let i = 0; i < skipped.length; i++) {
      const t = skipped[i];
      if (t.kind === 'id' && CALLS.has(t.text) && skipped[i + 1]?.text === '(') {
        const { text, line, told } = t.condition;
        this.#unread(`${name}:${t.line}`, `${t.text}: in a branch of '${text}' (line ${line}) that is not taken` +
          (told ? ' with the words defined (-D)' : ': the condition cannot be told, and the first branch is read'));
      }
    }
  }

  // Reads the calls in `tokens`; `bound` gives the parameters of a helper
  // being read at a call site their values ({ string } or { number }).
  #readTokens(file, tokens, bound, inHelper) {
    if (++this.#depth > DEEPEST) {
      this.#depth--;
      throw new Unreadable(`macros or helpers nested more than ${DEEPEST} deep`);
    }
    try {
      for (let i = 0; i < tokens.length; i++) {
        const t = tokens[i];
        if (t.kind !== 'id') continue;
        // A helper called with template arguments: NAME<T>(...).
        if (tokens[i + 1]?.text === '<' && this.#definitions.helpers.has(t.text)) {
          let close = i + 1;
          for (let depth = 0; close < tokens.length; close++) {
            if (tokens[close].text === '<') depth++;
            if (tokens[close].text === '>' && --depth === 0) break;
          }
          if (tokens[close + 1]?.text === '(') tokens = [...tokens.slice(0, i + 1), ...tokens.slice(close + 1)];
        }
        if (tokens[i + 1]?.text !== '(') continue;
        const where = `${file}:${t.line}`;
        const macro = this.#definitions.macros.get(t.text);
        const helper = this.#definitions.helpers.get(t.text);
        if (CALLS.has(t.text)) {
          const { args, close } = callArguments(tokens, i + 1);
          try {
            this.#call(t.text, args, bound, where);
          } catch (error) {
            if (!(error instanceof Unreadable)) throw error;
            this.#unread(where, `${t.text}: ${error.message}`);
          }
          i = close;
        } else if (macro && this.#expands(macro)) {
          const { args, close } = callArguments(tokens, i + 1);
          this.#readTokens(file, expandMacro(macro, args, t.line), bound, inHelper);
          i = close;
        } else if (helper && !this.#isDefinition(tokens, i)) {
          const { args, close } = callArguments(tokens, i + 1);
          helper.called = true;
          const values = new Map();
          helper.params.forEach((param, n) => {
            if (!param || !args[n]) return;
            const value = this.#value(args[n], bound);
            if (value) values.set(param, value);
          });
          this.#readTokens(file, helper.body.map((b) => ({ ...b, line: t.line })), values, true);
          i = close;
        } else if (helper && !inHelper) {
          // The definition of a helper: its callers read it.
          i = this.#skipBody(tokens, i);
        }
      }
    } finally {
      this.#depth--;
    }
  }

  #expands(macro) {
    return macro.body.some((t) => t.kind === 'id' && (CALLS.has(t.text) || this.#definitions.helpers.has(t.text) ||
      this.#definitions.macros.has(t.text)));
  }

  // Whether the helper named at tokens[i] is being defined there.
  #isDefinition(tokens, i) {
    const before = tokens[i - 1];
    if (!before || !(before.kind === 'id' || before.text === '*' || before.text === '&')) return false;
    if (['return', 'else'].includes(before.text)) return false;
    const { close } = callArguments(tokens, i + 1);
    let next = close + 1;
    while (tokens[next]?.kind === 'id' && ['const', 'noexcept'].includes(tokens[next].text)) next++;
    return tokens[next]?.text === '{';
  }

  #skipBody(tokens, i) {
    let at = callArguments(tokens, i + 1).close + 1;
    while (at < tokens.length && tokens[at].text !== '{') at++;
    let depth = 0;
    for (; at < tokens.length; at++) {
      if (tokens[at].text === '{') depth++;
      if (tokens[at].text === '}' && --depth === 0) return at;
    }
    return at;
  }

  #unread(where, why) {
    this.#interface.unread.push(`${where}: ${why}`);
  }

  // `tokens` with the function-like macros in them expanded.
  #expanded(tokens, depth = 0) {
    if (depth > DEEPEST) throw new Unreadable(`macros nested more than ${DEEPEST} deep`);
    const out = [];
    for (let i = 0; i < tokens.length; i++) {
      const macro = tokens[i].kind === 'id' && tokens[i + 1]?.text === '(' && this.#definitions.macros.get(tokens[i].text);
      if (!macro) {
        out.push(tokens[i]);
        continue;
      }
      const { args, close } = callArguments(tokens, i + 1);
      out.push(...this.#expanded(expandMacro(macro, args, tokens[i].line), depth + 1));
      i = close;
    }
    return out;
  }

  // A string or a number that an argument spells, or null.
  #value(tokens, bound) {
    try {
      return { string: this.#string(tokens, bound) };
    } catch (error) {
      if (!(error instanceof Unreadable)) throw error;
      const number = evaluate(tokens, this.#definitions, bound);
      return number === null ? null : { number };
    }
  }

  // The text that an argument spells: literals, macros, constants, the
  // parameters of the helper being read, joined by + or written one after
  // another, in std::string(...) or with .c_str().
  #string(written, bound) {
    const tokens = this.#expanded(written);
    let parts = tokens.filter((t) => !(t.kind === 'punct' && (t.text === '(' || t.text === ')')));
    // Wrappers that leave the text as it is.
    parts = parts.filter((t, i) => !(t.kind === 'id' && ['std', 'string', 'c_str', 'data', 'CString', 'asCString']
      .includes(t.text)) && !(t.text === '::' || (t.text === '.' && parts[i + 1]?.text === 'c_str')));
    if (parts.length === 0) throw new Unreadable(`'${spelled(tokens)}' spells no text`);
    let text = '';
    for (const t of parts) {
      if (t.kind === 'str') text += t.value;
      else if (t.kind === 'punct' && t.text === '+') continue;
      else if (t.kind === 'id' && bound.has(t.text) && bound.get(t.text).string !== undefined) text += bound.get(t.text).string;
      else if (t.kind === 'id' && this.#definitions.strings.has(t.text)) text += this.#definitions.strings.get(t.text);
      else throw new Unreadable(`'${spelled(tokens)}' is not text that the source spells out`);
    }
    return text;
  }

  #number(written, bound, what) {
    const tokens = this.#expanded(written);
    const value = evaluate(tokens, this.#definitions, bound);
    if (value === null) throw new Unreadable(`${what} '${spelled(tokens)}' is not a number that the source spells out`);
    return value;
  }

  // One registration call.
  #call(name, args, bound, where) {
    const str = (n, what) => {
      if (!args[n]) throw new Unreadable(`no ${what}`);
      return this.#string(args[n], bound);
    };
    const iface = this.#interface;
    const ns = this.#ns;
    const access = this.#access;
    switch (name) {
      case 'SetDefaultNamespace':
        this.#ns = str(0, 'namespace');
        return;
      case 'SetDefaultAccessMask':
        this.#access = this.#number(args[0] || [], bound, 'the access mask');
        return;
      case 'SetEngineProperty': {
        const property = (args[0] || []).map((t) => t.text).join('');
        if (!/^asEP_\w+$/.test(property)) throw new Unreadable(`the property '${property}' is not named`);
        const value = spelled(args[1] || []);
        const written = value === 'true' || value === 'false' ? value : String(this.#number(args[1] || [], bound, 'the value'));
        iface.pragmas.push({ where, text: `#pragma engine ${property} ${written}` });
        return;
      }
      case 'RegisterStringFactory':
        iface.tail.push({ where, text: `#pragma stringfactory ${str(0, 'type')}` });
        return;
      case 'RegisterDefaultArrayType':
        iface.tail.push({ where, text: `#pragma defaultarray ${str(0, 'type')}` });
        return;
      case 'RegisterObjectType': {
        const type = str(0, 'type');
        const flags = this.#flags(args[2] || [], bound);
        const entry = iface.declareType(ns, type, 'class', flags, where);
        entry.access = access;
        return;
      }
      case 'RegisterInterface': {
        const entry = iface.declareType(ns, str(0, 'interface'), 'interface', [], where);
        entry.access = access;
        return;
      }
      case 'RegisterInterfaceMethod':
        iface.type(ns, str(0, 'interface'), 'interface').members.push({ where, access, text: `${str(1, 'declaration')};` });
        return;
      case 'RegisterObjectMethod':
        iface.type(ns, str(0, 'type')).members.push({ where, access, text: `${str(1, 'declaration')};` });
        return;
      case 'RegisterObjectProperty': {
        const type = iface.type(ns, str(0, 'type'));
        const composite = args[3] && spelled(args[3]) !== '0';
        const indirect = args[4] && spelled(args[4]) === 'true';
        const flags = [composite && 'composite', indirect && 'indirect'].filter(Boolean);
        type.members.push({ where, access, text: `${flags.length ? `[${flags.join(', ')}] ` : ''}${str(1, 'declaration')};` });
        return;
      }
      case 'RegisterObjectBehaviour': {
        const type = iface.type(ns, str(0, 'type'));
        const behaviour = (args[1] || []).map((t) => t.text).join('');
        const declaration = str(2, 'declaration');
        type.members.push({ where, access, text: behaviourDeclaration(type, behaviour, declaration) });
        return;
      }
      case 'RegisterGlobalFunction':
        iface.add(ns, { kind: 'line', where, access, text: `${str(0, 'declaration')};` });
        return;
      case 'RegisterGlobalProperty':
        iface.add(ns, { kind: 'line', where, access, text: `${str(0, 'declaration')};` });
        return;
      case 'RegisterFuncdef': {
        const declaration = str(0, 'declaration');
        const child = /^(.*?)\b(\w+)::(\w+\s*\(.*)$/s.exec(declaration);
        if (child) {
          iface.type(ns, child[2]).members.push({ where, access, text: `funcdef ${child[1]}${child[3]};` });
        } else {
          iface.add(ns, { kind: 'line', where, access, text: `funcdef ${declaration};` });
        }
        return;
      }
      case 'RegisterTypedef':
        iface.add(ns, { kind: 'line', where, access, text: `typedef ${str(1, 'type')} ${str(0, 'name')};` });
        return;
      case 'RegisterEnum':
        iface.declareType(ns, str(0, 'enum'), 'enum', [], where).access = access;
        return;
      case 'RegisterEnumValue': {
        const value = this.#number(args[2] || [], bound, 'the value');
        iface.type(ns, str(0, 'enum'), 'enum').members.push({ where, access, text: `${str(1, 'name')} = ${value},` });
        return;
      }
      default:
    }
  }

  // The metadata of a type's flags: each asOBJ_ flag by its name; what only
  // native calls need (asOBJ_APP_*, asGetTypeTraits) is left out, as the
  // engine takes some of those only with the others that the traits give.
  #flags(tokens, bound) {
    const flags = [];
    let term = [];
    const take = () => {
      const text = term.map((t) => t.text).join('');
      term = [];
      if (/^asOBJ_\w+$/.test(text)) flags.push(text.slice(6).toLowerCase());
      else if (/^asGetTypeTraits<.*>\(\)$/.test(text)) return;
      else if (bound.has(text) || this.#definitions.numbers.has(text)) throw new Unreadable(`the flags '${text}' are not named`);
      else if (text) throw new Unreadable(`the flag '${text}' is not one of asOBJ_*`);
    };
    for (const t of tokens) {
      if (t.text === '|') take();
      else term.push(t);
    }
    take();
    return flags.filter((flag) => flag !== 'ref' && !flag.startsWith('app_'));
  }
}

// The class member that a behaviour registers: a constructor as a script
// writes it (a template's without its hidden type parameter), a destructor,
// or the behaviour by its metadata name.
function behaviourDeclaration(type, behaviour, declaration) {
  if (CONSTRUCTORS.has(behaviour)) {
    const open = declaration.indexOf('(');
    let params = declaration.slice(open + 1, declaration.lastIndexOf(')'));
    const pattern = declaration.slice(declaration.lastIndexOf(')') + 1).trim();
    if (type.subtypes.length) params = params.replace(/^\s*int\s*&\s*in\b\s*\w*\s*,?\s*/, '');
    return `${type.name}(${params.trim()})${pattern ? ` ${pattern}` : ''};`;
  }
  if (behaviour === 'asBEHAVE_DESTRUCT') return `~${type.name}();`;
  if (behaviour === 'asBEHAVE_TEMPLATE_CALLBACK') {
    return `// template callback '${declaration}' left out: only the host's own code can run it`;
  }
  const named = BEHAVIOUR_NAMES[behaviour];
  if (!named) throw new Unreadable(`the behaviour '${behaviour}' is not one of asBEHAVE_*`);
  return `[${named}] ${declaration};`;
}

function expandMacro(macro, args, line) {
  const bound = new Map(macro.params.map((p, i) => [p, args[i] || []]));
  const out = [];
  for (let i = 0; i < macro.body.length; i++) {
    const t = macro.body[i];
    if (t.text === '#' && bound.has(macro.body[i + 1]?.text)) {
      const arg = bound.get(macro.body[++i].text);
      out.push({ kind: 'str', text: '""', value: arg.map((a) => a.text).join(' '), line });
    } else if (t.text === '##') {
      continue;
    } else if (t.kind === 'id' && bound.has(t.text)) {
      out.push(...bound.get(t.text).map((a) => ({ ...a, line })));
    } else {
      out.push({ ...t, line });
    }
  }
  return out;
}

// The C and C++ files of `paths` (files, or folders searched through), in
// order.
function sourceFiles(paths) {
  const files = [];
  const visit = (file, given) => {
    const stat = fs.statSync(file, { throwIfNoEntry: false });
    if (!stat) throw Object.assign(new Error(`${file}: no such file or folder`), { code: 'ENOENT', file });
    if (stat.isDirectory()) {
      for (const entry of fs.readdirSync(file).sort()) {
        const inner = path.join(file, entry);
        const kind = fs.lstatSync(inner);
        if (kind.isDirectory() || (kind.isFile() && SOURCE.test(entry))) visit(inner, false);
      }
    } else if (stat.isFile() && (given || SOURCE.test(file))) {
      files.push(file);
    }
  };
  for (const given of paths) visit(given, true);
  return files;
}

// The declaration file that the registration calls in `files` ({ name,
// text }) register, with the words `defines` defined for #if, and the
// calls it could not read.
function interfaceFromSource(files, { defines = [] } = {}) {
  const { interface: iface } = new Reader(files, defines);
  const place = (line) => /^(.*):(\d+): /.exec(line);
  iface.unread.sort((a, b) => {
    const [, fileA, lineA] = place(a);
    const [, fileB, lineB] = place(b);
    return fileA === fileB ? lineA - lineB : 0;
  });
  const out = [`// Read from the registration calls in ${files.map((f) => f.name).join(', ')}.`];
  if (iface.unread.length) {
    out.push('//', `// Not read, ${iface.unread.length === 1 ? 'one call' : `${iface.unread.length} calls`}: write ` +
      'these by hand.');
    for (const line of iface.unread) out.push(`//   ${line}`);
  }
  let access = null;
  const setAccess = (mask, indent) => {
    const wanted = mask === null ? 0xFFFFFFFF : mask >>> 0;
    if (wanted === (access === null ? 0xFFFFFFFF : access)) return;
    access = wanted;
    out.push(`${indent}#pragma access ${wanted.toString(16)}`);
  };
  for (const { where, text } of iface.pragmas) out.push(`// ${where}`, text);
  for (const [ns, entries] of iface.namespaces) {
    const indent = ns ? '  ' : '';
    out.push('');
    if (ns) out.push(`namespace ${ns} {`);
    for (const entry of entries) {
      if (entry.kind === 'line') {
        setAccess(entry.access, indent);
        out.push(`${indent}// ${entry.where}`, `${indent}${entry.text}`);
        continue;
      }
      setAccess(entry.access ?? null, indent);
      const flags = entry.flags.length ? `[${entry.flags.join(', ')}] ` : '';
      const subtypes = entry.subtypes.length ? `<${entry.subtypes.join(', ')}>` : '';
      if (entry.where) out.push(`${indent}// ${entry.where}`);
      else out.push(`${indent}// Adds to '${entry.name}', declared by an earlier entry of the config.`);
      out.push(`${indent}${flags}${entry.kind} ${entry.name}${subtypes} {`);
      for (const member of entry.members) {
        // An enum's values have no access of their own.
        if (entry.kind !== 'enum') setAccess(member.access, `${indent}  `);
        out.push(`${indent}  // ${member.where}`, `${indent}  ${member.text}`);
      }
      out.push(`${indent}}`);
    }
    setAccess(null, indent);
    if (ns) out.push('}');
  }
  if (iface.tail.length) out.push('');
  for (const { where, text } of iface.tail) out.push(`// ${where}`, text);
  return { text: `${out.join('\n')}\n`, unread: iface.unread };
}

module.exports = { interfaceFromSource, sourceFiles };
