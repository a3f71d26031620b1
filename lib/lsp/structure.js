'use strict';
// The shape of a script's text, read without compiling it: its blocks
// (namespaces with their names), comments, `#if` regions and runs of
// `#include` lines, as UTF-16 offsets [start, end). What the editor folds
// and selects, and where a namespace starts, which the compiler does not
// record.

const PREPROCESSOR = /^[ \t]*#[ \t]*(\w+)/;

function structure(text) {
  const blocks = []; // { start, end, open, namespace?: { name, start, end } }
  const comments = []; // { start, end }
  const regions = []; // { start, end } from #if to #endif
  const includes = []; // { start, end } of runs of #include lines
  const open = [];
  const conditions = [];
  let pending = null; // a `namespace name` waiting for its `{`
  let lineStart = true;
  for (let i = 0; i < text.length;) {
    const c = text[i];
    if (lineStart) {
      lineStart = false;
      const directive = PREPROCESSOR.exec(text.slice(i, i + 80));
      if (directive) {
        const end = lineEnd(text, i);
        const word = directive[1];
        if (word === 'if' || word === 'ifdef' || word === 'ifndef') conditions.push(i);
        else if (word === 'endif' && conditions.length) regions.push({ start: conditions.pop(), end });
        else if (word === 'include') {
          const last = includes[includes.length - 1];
          if (last && !text.slice(last.end, i).trim()) last.end = end;
          else includes.push({ start: i, end });
        }
        i = end;
        continue;
      }
    }
    if (c === '\n') {
      lineStart = true;
      i++;
    } else if (text.startsWith('//', i)) {
      const end = lineEnd(text, i);
      const last = comments[comments.length - 1];
      // A run of line comments is one.
      if (last && last.line && !text.slice(last.end, i).trim()) last.end = end;
      else comments.push({ start: i, end, line: true });
      i = end;
    } else if (text.startsWith('/*', i)) {
      const close = text.indexOf('*/', i + 2);
      const end = close < 0 ? text.length : close + 2;
      comments.push({ start: i, end, line: false });
      i = end;
    } else if (text.startsWith('"""', i)) {
      const close = text.indexOf('"""', i + 3);
      i = close < 0 ? text.length : close + 3;
    } else if (c === '"' || c === "'") {
      let j = i + 1;
      while (j < text.length && text[j] !== c && text[j] !== '\n') j += text[j] === '\\' ? 2 : 1;
      i = j + 1;
    } else if (c === '{') {
      open.push({ start: pending ? pending.start : i, open: i, namespace: pending && pending.name });
      pending = null;
      i++;
    } else if (c === '}') {
      const block = open.pop();
      if (block) blocks.push({ ...block, end: i + 1 });
      pending = null;
      i++;
    } else if (/[A-Za-z_]/.test(c)) {
      const word = /^\w+/.exec(text.slice(i, i + 256))[0];
      if (word === 'namespace') {
        const named = /^namespace\s+(\w+(?:\s*::\s*\w+)*)\s*/.exec(text.slice(i, i + 1024));
        if (named) {
          const nameStart = i + named[0].indexOf(named[1]);
          pending = { start: i, name: { text: named[1].replace(/\s+/g, ''), start: nameStart, end: nameStart + named[1].length } };
          i += named[0].length;
          continue;
        }
      } else if (pending) {
        pending = null;
      }
      i += word.length;
    } else {
      if (c === ';') pending = null;
      i++;
    }
  }
  blocks.sort((a, b) => a.start - b.start);
  return { blocks, comments, regions, includes };
}

// The namespace the code at the engine's row and byte column of `text` is
// in: the names of the namespace blocks around it, joined.
function namespaceAt(text, row, col) {
  let offset = 0;
  for (let r = 1; r < row && offset >= 0; r++) offset = text.indexOf('\n', offset) + (offset >= 0 ? 1 : 0);
  if (offset < 0) return '';
  offset += Buffer.from(text.slice(offset, lineEnd(text, offset))).subarray(0, col - 1).toString().length;
  return structure(text).blocks.filter((b) => b.namespace && b.open < offset && offset < b.end)
    .map((b) => b.namespace.text).join('::');
}

function lineEnd(text, from) {
  const end = text.indexOf('\n', from);
  return end < 0 ? text.length : end;
}

module.exports = { structure, namespaceAt };
