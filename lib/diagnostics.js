'use strict';
// Diagnostics as results: the engine's information lines that introduce or
// explain an error or a warning are kept with it, for reports (SARIF, an
// editor) that show one entry per problem.

const isHeading = (m) => m.type === 2 && m.message.startsWith('Compiling ');

// The compiler compiles a default argument at each call that leaves it out,
// from its text alone, and reports what is wrong in it in a section of its
// own named "default arg", at a position in that text. Such lines belong
// with the call: the "Failed while compiling default arg" error that follows
// them, or, when there is none (a warning), the function or variable being
// compiled.
const DEFAULT_ARG = 'default arg';
const FAILED_DEFAULT_ARG = /^Failed while compiling default arg /;

function placeDefaultArgs(messages) {
  if (!messages.some((m) => m.section === DEFAULT_ARG)) return messages;
  const placed = [...messages];
  let heading = null;
  for (let i = 0; i < placed.length;) {
    if (placed[i].section !== DEFAULT_ARG) {
      if (isHeading(placed[i])) heading = placed[i];
      i++;
      continue;
    }
    let end = i;
    while (end < placed.length && placed[end].section === DEFAULT_ARG) end++;
    const next = placed[end];
    const call = next && FAILED_DEFAULT_ARG.test(next.message) ? next : heading;
    if (call) {
      for (let k = i; k < end; k++) placed[k] = { ...placed[k], section: call.section, row: call.row, col: call.col };
    }
    i = end;
  }
  return placed;
}

// [{ section, row, col, type, message, related }]: a "Compiling …" line goes
// with each error or warning that follows it in its section, the
// information lines right after an error or a warning go with it, and every
// other line is a result of its own. What a default argument reports is
// placed at the call.
function groupDiagnostics(engineMessages) {
  const messages = placeDefaultArgs(engineMessages);
  const results = [];
  let heading = null; // the last "Compiling …" line, and whether a result took it
  let last = null; // the result that information lines right now would explain
  const own = (m) => ({ ...m, related: [] });
  const dropHeading = () => {
    if (heading && !heading.taken) results.splice(heading.at, 0, own(heading.line));
    heading = null;
  };
  for (const m of messages) {
    if (isHeading(m)) {
      dropHeading();
      heading = { line: m, at: results.length, taken: false };
      last = null;
    } else if (m.type === 2) {
      if (last) last.related.push({ ...m });
      else results.push(own(m));
    } else {
      last = own(m);
      if (heading && heading.line.section === m.section) {
        heading.taken = true;
        last.related.push({ ...heading.line });
      }
      results.push(last);
    }
  }
  dropHeading();
  return results;
}

// The builder names a file it cannot open or read, at no position.
const UNREADABLE = /^Failed to (?:open|load) script file '/;
const isFailedInclude = (m) => m.type === 0 && m.row === 0 && UNREADABLE.test(m.message);

// `results` with each include that failed where it is written, the
// builder's text kept: `placesOf(missing)` gives the places ({ section,
// row, col, ... }) of the `#include` lines that name the missing file, and
// the result is given at each. One that names no place stays as it is.
function placeFailedIncludes(results, placesOf) {
  return results.flatMap((result) => {
    if (!isFailedInclude(result)) return [result];
    const places = placesOf(result.section);
    return places.length ? places.map((place) => ({ ...result, ...place })) : [result];
  });
}

const identity = (d) => JSON.stringify([d.section, d.row, d.col, d.type, d.message,
  (d.related || []).map((r) => [r.section, r.row, r.col, r.type, r.message])]);

// The list without exact repeats (related lines included), first ones kept.
function uniqueDiagnostics(list) {
  const seen = new Set();
  return list.filter((d) => {
    const id = identity(d);
    if (seen.has(id)) return false;
    seen.add(id);
    return true;
  });
}

const plain = ({ section, row, col, type, message }) => ({ section, row, col, type, message });
const same = (a, b) => identity(a) === identity(b);

// Grouped results back to the engine's lines: a "Compiling …" line shared by
// consecutive results is given once, before the first of them.
function flattenDiagnostics(results) {
  const lines = [];
  let heading = null;
  for (const result of results) {
    const before = result.related.filter(isHeading);
    for (const line of before) {
      if (!heading || !same(heading, line)) lines.push(plain(line));
      heading = line;
    }
    if (before.length === 0) heading = isHeading(result) ? result : null;
    lines.push(plain(result));
    for (const line of result.related) if (!isHeading(line)) lines.push(plain(line));
  }
  return lines;
}

module.exports = {
  groupDiagnostics, uniqueDiagnostics, flattenDiagnostics, placeFailedIncludes,
};
