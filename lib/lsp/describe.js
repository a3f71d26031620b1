'use strict';
// How a symbol is shown: its declaration as the engine prints it, and the
// comment written before it.
const { splitLines, textOf } = require('../positions');

const qualified = (symbol) => (symbol.namespace ? `${symbol.namespace}::${symbol.name}` : symbol.name);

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
      return `${symbol.declaration} ${symbol.parent ? symbol.parent.declaration : symbol.namespace}::${symbol.name}`;
    case 'global':
      return `${symbol.declaration} ${qualified(symbol)}`;
    case 'local':
    case 'parameter':
      return `${symbol.declaration} ${symbol.name}`;
    case 'enumValue':
      return `${symbol.parent ? symbol.parent.declaration : symbol.namespace}::${symbol.name} = ${symbol.value}`;
    default:
      return symbol.declaration;
  }
}

// The comment on the lines right before the declaration of `symbol` in
// `text` (a string or a file's bytes), without its markers; '' if none.
function commentBefore(text, symbol) {
  const start = symbol.extent && symbol.extent.start.row ? symbol.extent.start.row : symbol.row;
  const lines = splitLines(text).map(textOf);
  const found = [];
  let row = start - 2;
  if (row >= 0 && /\*\/\s*$/.test(lines[row])) {
    for (; row >= 0; row--) {
      found.unshift(lines[row]);
      if (lines[row].includes('/*')) break;
    }
    return found.join('\n').replace(/^\s*\/\*+\s?/, '').replace(/\s*\*+\/\s*$/, '')
      .split('\n').map((line) => line.replace(/^\s*\* ?/, '')).join('\n').trim();
  }
  for (; row >= 0 && /^\s*\/\//.test(lines[row]); row--) found.unshift(lines[row].replace(/^\s*\/\/+\s?/, ''));
  return found.join('\n').trim();
}

module.exports = { describe, commentBefore, qualified };
