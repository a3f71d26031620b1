'use strict';
// Where a place of a document's current text was in the text an earlier
// check read: the lines before the first changed one and after the last
// are where they were; a place among the changed lines is taken to be at
// the end of the last line before them.

// { type, name } of a line that declares one variable with its type
// written out (`Type name = …;`), or null.
const DECLARATION = /^\s*(?:const\s+)?((?:\w+\s*::\s*)*\w+(?:\s*<[^;={}]*>)?(?:\s*\[\s*\])*\s*[@&]?)\s+(\w+)\s*(?:=[^{};]*)?;\s*$/;
const KEYWORD = /^(?:return|delete|throw|else|case|goto|break|continue|auto|yield)$/;

// Whether a line that is no plain declaration may still declare something
// (`Type name(…)`, several names, `auto`).
function declaresMore(line) {
  const match = /^\s*(?:const\s+)?(\w+)[\w:<>[\]\s]*?[@&]?\s+\w+\s*[(,;=]/.exec(line);
  return /\bauto\b/.test(line) || Boolean(match && !KEYWORD.test(match[1]));
}

function declaredBy(line) {
  const match = DECLARATION.exec(line);
  if (!match) return null;
  const type = match[1].replace(/\s+/g, '');
  return KEYWORD.test(type) || KEYWORD.test(match[2]) ? null : { type, name: match[2] };
}

// The lines (rows from 1) that differ between `before` and `text`: the
// first, the last in `before` and the last in `text` (the one before the
// first when lines were only taken out or put in), with the lines of each;
// null when the texts are the same.
function changedLines(before, text) {
  if (before === text) return null;
  const old = before.split('\n');
  const now = text.split('\n');
  let first = 0;
  while (first < old.length && first < now.length && old[first] === now[first]) first++;
  let last = 0;
  while (last < old.length - first && last < now.length - first &&
         old[old.length - 1 - last] === now[now.length - 1 - last]) last++;
  return { first: first + 1, lastBefore: old.length - last, lastAfter: now.length - last, old, now };
}

// { row, col, declared } of row:col (engine rows, byte columns, from 1) of
// `text` in `before`, the text of the check: `declared` are the variables
// the changed lines other than row's declare. Null when those lines do more
// than declare variables (a block opened or closed, a statement), which a
// check of the text as it is would need to tell.
function placeBefore(before, text, row, col) {
  const changed = changedLines(before, text);
  if (!changed || row < changed.first) return { row, col, declared: [] };
  const { first: firstChanged, lastBefore, lastAfter, old, now } = changed;
  const first = firstChanged - 1;
  if (row > lastAfter) return { row: row - (lastAfter - lastBefore), col, declared: [] };
  const declared = [];
  for (let r = first + 1; r <= lastAfter; r++) {
    const line = now[r - 1];
    if (r === row || !line.trim()) continue;
    const declaration = declaredBy(line);
    if (declaration) declared.push(declaration);
    else if (/[{}]/.test(line) || declaresMore(line)) return null;
  }
  // At the end of the line before the changed ones.
  return first === 0 ? { row: 1, col: 1, declared } : {
    row: first, col: Buffer.byteLength(old[first - 1]) + 1, declared,
  };
}

module.exports = { placeBefore, changedLines };
