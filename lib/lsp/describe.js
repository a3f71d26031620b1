'use strict';
// How a symbol is shown: its declaration as the engine prints it, and the
// comment written before it.
const { splitLines, textOf } = require('../positions');

const qualified = (symbol) => (symbol.namespace ? `${symbol.namespace}::${symbol.name}` : symbol.name);

// What a virtual property lets a script do: ` { get; set; }`, as C# writes it.
function accessors(symbol) {
  if (!symbol.getter && !symbol.setter) return '';
  return ` { ${[symbol.getter && 'get;', symbol.setter && 'set;'].filter(Boolean).join(' ')} }`;
}

// One line that declares `symbol`.
function describe(symbol) {
  switch (symbol.kind) {
    case 'class':
    case 'interface': {
      const bases = symbol.bases.length ? ` : ${symbol.bases.map((b) => b.declaration).join(', ')}` : '';
      return `${symbol.kind} ${symbol.declaration}${bases}`;
    }
    case 'enum':
    case 'funcdef':
    case 'typedef':
      return `${symbol.kind} ${symbol.declaration}`;
    case 'property':
      return `${symbol.declaration} ${symbol.parent ? symbol.parent.declaration : symbol.namespace}::${symbol.name}` +
        accessors(symbol);
    case 'global':
      return `${symbol.declaration} ${qualified(symbol)}${accessors(symbol)}`;
    case 'local':
    case 'parameter':
      return `${symbol.declaration} ${symbol.name}`;
    case 'enumValue':
      return `${symbol.parent ? symbol.parent.declaration : symbol.namespace}::${symbol.name} = ${symbol.value}`;
    default:
      return symbol.declaration;
  }
}

// `text` with each qualified name written as code in namespace `here`
// would write it: what the namespaces around the code hold needs no
// qualifier (`geo::Circle` inside `namespace geo` is `Circle`), and of a
// name in another, the namespaces it shares with `here` are left out.
function shorten(text, here) {
  if (!here) return text;
  const around = here.split('::');
  return text.replace(/\b((?:\w+::)+)(?=\w)/g, (qualifier, parts, offset) => {
    if (offset > 0 && text[offset - 1] === ':') return qualifier;
    const names = qualifier.slice(0, -2).split('::');
    let shared = 0;
    while (shared < names.length && shared < around.length && names[shared] === around[shared]) shared++;
    return names.slice(shared).map((n) => `${n}::`).join('');
  });
}

// The comment on the lines right before the declaration of `symbol` in
// `text` (a string or a file's bytes), without its markers; '' if none.
function commentBefore(text, symbol) {
  const extent = symbol.extent && symbol.extent.start.row ? symbol.extent.start : symbol;
  const start = extent.row;
  const lines = splitLines(text);
  // A block comment on the declaration's own line, before it.
  const own = textOf(Buffer.from(textOf(lines[start - 1] || '')).subarray(0, extent.col - 1));
  const inline = /\/\*((?:(?!\*\/)[^])*)\*\/\s*$/.exec(own);
  if (inline) return inline[1].trim();
  const found = [];
  let row = start - 2;
  if (row >= 0 && /\*\/\s*$/.test(textOf(lines[row]))) {
    for (; row >= 0; row--) {
      found.unshift(textOf(lines[row]));
      if (textOf(lines[row]).includes('/*')) break;
    }
    return found.join('\n').replace(/^\s*\/\*+\s?/, '').replace(/\s*\*+\/\s*$/, '')
      .split('\n').map((line) => line.replace(/^\s*\* ?/, '')).join('\n').trim();
  }
  for (; row >= 0 && /^\s*\/\//.test(textOf(lines[row])); row--) {
    found.unshift(textOf(lines[row]).replace(/^\s*\/\/+\s?/, ''));
  }
  return found.join('\n').trim();
}

// What requests answer while the interface of a file's root is refused.
const refusedText = (error) => `The interface is refused, so nothing of it is known here:\n${error.message}`;

module.exports = { describe, shorten, commentBefore, qualified, refusedText };
