'use strict';
// The names written in the default arguments of a function's declaration.
// The compiler compiles a default argument only at a call that leaves it
// out: one that no call compiles resolved nothing, and what a name in it
// stands for is not known.

// The places { row, col } (engine rows and byte columns, from 1) where the
// identifier `name` is written in a default argument of the parameter list
// that follows row:col of `text` (a function's name).
function defaultArgNames(text, row, col, name) {
  const bytes = Buffer.from(text);
  let at = 0;
  for (let r = 1; r < row && at < bytes.length; r++) {
    const end = bytes.indexOf(0x0a, at);
    at = end < 0 ? bytes.length : end + 1;
  }
  at += col - 1;
  const code = bytes.toString('latin1');
  const open = code.indexOf('(', at);
  if (open < 0) return [];
  const found = [];
  let depth = 0;
  let inDefault = false;
  for (let i = open; i < code.length; i++) {
    const c = code[i];
    if (c === '"' || c === "'") {
      // A string or character literal: nothing in it is a name.
      for (i++; i < code.length && code[i] !== c; i++) if (code[i] === '\\') i++;
    } else if (c === '/' && code[i + 1] === '/') {
      while (i < code.length && code[i] !== '\n') i++;
    } else if (c === '/' && code[i + 1] === '*') {
      const end = code.indexOf('*/', i + 2);
      i = end < 0 ? code.length : end + 1;
    } else if ('([{'.includes(c)) {
      depth++;
    } else if (')]}'.includes(c)) {
      if (--depth === 0) break;
    } else if (depth === 1 && c === ',') {
      inDefault = false;
    } else if (depth === 1 && c === '=' && code[i + 1] !== '=') {
      inDefault = true;
    } else if (inDefault && /[A-Za-z_]/.test(c)) {
      let end = i;
      while (end < code.length && /\w/.test(code[end])) end++;
      if (code.slice(i, end) === name && !/\w/.test(code[i - 1] || '')) found.push(placeOf(bytes, i));
      i = end - 1;
    } else if (inDefault && /[0-9]/.test(c)) {
      while (i + 1 < code.length && /[\w.]/.test(code[i + 1])) i++;
    }
  }
  return found;
}

// The engine row and byte column of byte offset `offset`.
function placeOf(bytes, offset) {
  const lineStart = bytes.lastIndexOf(0x0a, offset - 1) + 1;
  let row = 1;
  for (let i = bytes.indexOf(0x0a); i >= 0 && i < offset; i = bytes.indexOf(0x0a, i + 1)) row++;
  return { row, col: offset - lineStart + 1 };
}

module.exports = { defaultArgNames };
