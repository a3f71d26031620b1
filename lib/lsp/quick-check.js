'use strict';
// Diagnostics of an edit inside one function's body, before the root's
// full check: the root is checked with the bodies of every other function
// blanked, which leaves their declarations (and every position) as they
// were and costs little to compile; what that check says inside the edited
// function takes the place of what the last full check said there. The
// full check of the text still follows, and what it says is what stays.
const { structure } = require('./structure');
const { changedLines } = require('./edits');

const FUNCTIONS = new Set(['function', 'method']);

// The function of `index` (the last check) whose body holds every line
// changed from `before` (the text that check read) to `text`, or null:
// { extent, delta } with delta the lines added.
function editedFunction(index, file, before, text) {
  const changed = changedLines(before, text);
  if (!changed) return null;
  let found = null;
  for (const s of index.declaredIn(file)) {
    if (!FUNCTIONS.has(s.kind) || !s.extent.start.row) continue;
    const { start, end } = s.extent;
    // Within the body: after the line the declaration starts on, before
    // the one it ends on.
    // The outermost: a lambda's body is compiled with its function's.
    if (start.row < changed.first && changed.lastBefore < end.row &&
        (!found || start.row < found.extent.start.row)) found = s;
  }
  return found && { extent: found.extent, delta: changed.lastAfter - changed.lastBefore };
}

// `text` with the bodies of the functions of `extents` blanked, line
// breaks kept, but for the one whose extent starts at row `keep`.
function blankBodies(text, extents, keep = 0) {
  const ends = new Set();
  const lineStarts = [0];
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) lineStarts.push(i + 1);
  const offset = ({ row, col }) => {
    const start = lineStarts[row - 1] ?? text.length;
    const line = text.slice(start, lineStarts[row] ?? text.length);
    return start + Buffer.from(line).subarray(0, col - 1).toString().length;
  };
  // The kept function's body whole, lambdas in it too.
  const kept = extents.find((extent) => extent.start.row === keep);
  const within = (extent) => kept && extent.start.row >= kept.start.row && extent.end.row <= kept.end.row;
  for (const extent of extents) if (!within(extent)) ends.add(offset(extent.end));
  const bodies = structure(text).blocks.filter((b) => ends.has(b.end));
  let out = '';
  let at = 0;
  for (const block of bodies.sort((a, b) => a.open - b.open)) {
    if (block.open < at) continue;
    out += text.slice(at, block.open + 1) + text.slice(block.open + 1, block.end - 1).replace(/[^\r\n]/g, ' ');
    at = block.end - 1;
  }
  return out + text.slice(at);
}

// The messages of the last full check (`last`) with those inside the
// edited function (`extent` in the text that check read, `delta` lines
// added) replaced by what the quick check (`quick`) says there; the lines
// of `file` after it moved by `delta`.
function mergeMessages(last, quick, file, { extent, delta }) {
  const before = (m) => m.section === file && m.row >= extent.start.row && m.row <= extent.end.row;
  const after = (m) => m.section === file && m.row >= extent.start.row && m.row <= extent.end.row + delta;
  const inside = quick.filter(after);
  // In the engine's order: where the function's messages were, else before
  // those of the code after it.
  const merged = [];
  let placed = false;
  for (const m of last) {
    const later = m.section === file && m.row > extent.end.row;
    if (!placed && (before(m) || later)) {
      merged.push(...inside);
      placed = true;
    }
    if (!before(m)) merged.push(later ? { ...m, row: m.row + delta } : m);
  }
  if (!placed) merged.push(...inside);
  return merged;
}

module.exports = { editedFunction, blankBodies, mergeMessages };
