'use strict';
// What the code at a place of a check's SymbolIndex can name: the names in
// scope there, whether a member is accessible from it, and the type of a
// simple expression (`a.b().c[i]`) from the types the check recorded.

const inside = (extent, row, col) => Boolean(extent) && extent.start.row > 0 &&
  (row > extent.start.row || (row === extent.start.row && col >= extent.start.col)) &&
  (row < extent.end.row || (row === extent.end.row && col <= extent.end.col));

// The types `type` derives from or implements, at any depth.
function ancestorsOf(type, found = new Set()) {
  for (const base of type.bases) {
    if (!found.has(base)) {
      found.add(base);
      ancestorsOf(base, found);
    }
  }
  return found;
}

// The function or method of the script whose body holds row:col of `file`.
function enclosing(index, file, row, col) {
  return index.symbols.find((s) => (s.kind === 'method' || s.kind === 'function') && !s.host &&
    s.section === file && inside(s.extent, row, col)) || null;
}

// Whether code in `around` (a function symbol, or null outside any) may
// name `member`: a private one only in its class, a protected one in its
// class and those derived from it, as the compiler allows.
function accessible(member, around) {
  if (!member.access) return true;
  const from = around && around.kind === 'method' ? around.parent : null;
  if (!from || !member.parent) return false;
  if (from === member.parent) return true;
  return member.access === 'protected' && ancestorsOf(from).has(member.parent);
}

// A type as a declaration names it, without what makes it a handle, a
// reference or const: what the check's type symbols are declared as.
const bareType = (declaration) => declaration.replace(/\bconst\b|&(?:in|out|inout)?|@|\?/g, '')
  .replace(/\s+/g, ' ').trim().replace(/\s*([<>,[\]])\s*/g, '$1');

// What a function or method returns, as its declaration says.
function returnType(symbol) {
  const name = symbol.name.replace(/\W/g, '');
  const match = new RegExp(`^(.*?)\\s*\\b(?:[\\w:]+::)?${name}\\s*\\(`).exec(symbol.declaration);
  return match ? match[1] : '';
}

class Scope {
  #index;
  #file;
  #row;
  #col;
  #declared;
  index;
  around;

  // Row:col of `file` in `index`; `declared` ([{ type, name }]) are
  // variables declared since the check, before that place.
  constructor(index, file, row, col, declared = []) {
    this.index = index;
    this.#index = index;
    this.#file = file;
    this.#row = row;
    this.#col = col;
    this.#declared = declared;
    this.around = enclosing(index, file, row, col);
  }

  // Every name in scope: the locals and parameters declared before the
  // place in its blocks, nearest first, the members of the class whose
  // method holds it, then what the script and the host declare in its
  // namespace and those around it.
  names() {
    const { row, col } = { row: this.#row, col: this.#col };
    const found = [];
    const before = (s) => s.row < row || (s.row === row && s.col < col);
    for (const s of this.#index.symbols) {
      if ((s.kind === 'local' || s.kind === 'parameter') && s.section === this.#file && before(s) &&
          inside(s.extent, row, col)) found.push(s);
    }
    found.sort((a, b) => b.row - a.row || b.col - a.col);
    const { around } = this;
    if (around && around.kind === 'method' && around.parent) {
      found.push(...this.#index.members(around.parent).filter((m) => accessible(m, around)));
    }
    const nameSpace = around ? around.namespace : '';
    const visible = (ns) => !ns || ns === nameSpace || nameSpace.startsWith(`${ns}::`);
    for (const s of this.#index.symbols) {
      if (!s.parent && s.kind !== 'local' && s.kind !== 'parameter' && s.kind !== 'typeParameter' &&
          visible(s.namespace)) found.push(s);
    }
    return found;
  }

  // The members of `type` the place may name.
  members(type) {
    return this.#index.members(type).filter((m) => accessible(m, this.around));
  }

  // The type symbol a type's declaration names, or null.
  typeNamed(declaration) {
    return this.#index.typeNamed(bareType(declaration));
  }

  // The type of `expression`, a chain of names, calls and indexes
  // (`game::world.player(1).items[2]`), from the types the check recorded;
  // null where one of its steps is not known.
  typeOf(expression) {
    const steps = chain(expression);
    if (!steps) return null;
    let type = null;
    for (const [i, { name, scope, call, indexes }] of steps.entries()) {
      let declaration;
      if (i === 0) {
        if (name === 'this' && !scope) {
          type = this.around && this.around.kind === 'method' ? this.around.parent : null;
          declaration = null;
        } else {
          const symbol = this.#named(name, scope);
          if (!symbol) return null;
          declaration = this.#typeOfSymbol(symbol, call);
        }
      } else {
        const member = this.members(type).find((m) => m.name === name && (call ? m.kind === 'method' : m.kind !== 'method'));
        if (!member) return null;
        declaration = this.#typeOfSymbol(member, call);
      }
      if (declaration !== null) type = declaration && this.typeNamed(declaration);
      for (let n = 0; n < indexes && type; n++) {
        const opIndex = this.#index.members(type).find((m) => m.name === 'opIndex');
        type = opIndex ? this.typeNamed(returnType(opIndex)) : null;
      }
      if (!type) return null;
    }
    return type;
  }

  // The type's declaration of what `symbol` gives, called or not.
  #typeOfSymbol(symbol, call) {
    switch (symbol.kind) {
      case 'function':
      case 'method':
        return call ? returnType(symbol) : '';
      case 'class':
      case 'interface':
        // A construct call, or a name in a type's place.
        return symbol.declaration;
      case 'enumValue':
        return symbol.parent ? symbol.parent.declaration : '';
      case 'local':
      case 'parameter':
      case 'global':
      case 'property':
        return call ? '' : symbol.declaration;
      default:
        return '';
    }
  }

  // What the first name of a chain names at the place: a variable declared
  // since the check, a local or parameter, a member of the class around,
  // or what the namespaces declare.
  #named(name, scope) {
    if (!scope) {
      const declared = this.#declared.filter((d) => d.name === name).pop();
      if (declared) return { kind: 'local', name, declaration: declared.type };
    }
    const wanted = (s) => s.name === name;
    const candidates = scope ? this.#index.symbols.filter((s) => wanted(s) && !s.parent &&
      (s.namespace === scope || s.namespace.endsWith(`::${scope}`))) : this.names().filter(wanted);
    return candidates[0] || null;
  }
}

// The chain of names, calls and indexes that ends `text` (what comes before
// a `.`), as far back as it goes.
function expressionBefore(text) {
  let i = text.length;
  for (;;) {
    while (i > 0 && /\s/.test(text[i - 1])) i--;
    while (i > 0 && (text[i - 1] === ')' || text[i - 1] === ']')) {
      const open = matching(text, i - 1);
      if (open < 0) return text.slice(i);
      i = open;
    }
    const word = /\w+$/.exec(text.slice(0, i));
    if (!word) return text.slice(i);
    i -= word[0].length;
    let j = i;
    while (j > 0 && /\s/.test(text[j - 1])) j--;
    if (text[j - 1] === '.') i = j - 1;
    else if (text.slice(j - 2, j) === '::') i = j - 2;
    else return text.slice(i);
  }
}

// The steps of a chain of names, or null when it is more than one:
// [{ name, scope, call, indexes }].
function chain(expression) {
  const steps = [];
  let text = expression.trim();
  while (text) {
    // The last step, from its end: brackets, then a name and its scope.
    let indexes = 0;
    let call = false;
    for (;;) {
      const last = text[text.length - 1];
      if (last !== ')' && last !== ']') break;
      const open = matching(text, text.length - 1);
      if (open < 0) return null;
      if (last === ']') indexes++;
      else if (indexes) return null;
      else call = true;
      text = text.slice(0, open).trimEnd();
    }
    const match = /((?:\w+\s*::\s*)*)(\w+)$/.exec(text);
    if (!match) return null;
    steps.unshift({ name: match[2], scope: match[1].replace(/\s|::$/g, '').replace(/::$/, ''), call, indexes });
    text = text.slice(0, match.index).trimEnd();
    if (!text) break;
    if (!text.endsWith('.')) return null;
    text = text.slice(0, -1).trimEnd();
  }
  return steps.length ? steps : null;
}

// The index of the bracket that opens the one that closes at `close`.
function matching(text, close) {
  let depth = 0;
  for (let i = close; i >= 0; i--) {
    const c = text[i];
    if (c === ')' || c === ']') depth++;
    else if (c === '(' || c === '[') {
      depth--;
      if (depth === 0) return i;
    } else if (c === '"' || c === "'") return -1;
  }
  return -1;
}

module.exports = { Scope, ancestorsOf, enclosing, inside, bareType, returnType, expressionBefore };
