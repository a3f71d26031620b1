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
  const dropHeading = () => {
    if (heading && !heading.taken) results.splice(heading.at, 0, own(heading.line));
    heading = null;
  };
  for (const m of messages) {
    if (isHeading(m)) {
      dropHeading();
      heading = { line: m, copy: plain(m), at: results.length, taken: false };
      last = null;
    } else if (m.type === 2) {
      if (last) last.related.push(plain(m));
      else results.push(own(m));
    } else {
      last = own(m);
      if (heading && heading.line.section === m.section) {
        heading.taken = true;
        // One copy for all the results it introduces.
        last.related.push(heading.copy);
      }
      results.push(last);
    }
  }
  dropHeading();
  return results;
}

// Copies spelled out: spreading is several times slower, and a report of
// 100,000 diagnostics makes each of them a few times.
function plain(m) {
  return { section: m.section, row: m.row, col: m.col, type: m.type, message: m.message };
}

function own(m) {
  return { section: m.section, row: m.row, col: m.col, type: m.type, message: m.message, related: [] };
}

const sameLine = (a, b) => a.section === b.section && a.row === b.row && a.col === b.col &&
  a.type === b.type && a.message === b.message;

function sameResult(a, b) {
  const ra = a.related || [];
  const rb = b.related || [];
  return sameLine(a, b) && ra.length === rb.length && ra.every((r, i) => sameLine(r, rb[i]));
}

// The builder names a file it cannot open or read, at no position.
const UNREADABLE = /^Failed to (?:open|load) script file '/;
const isFailedInclude = (m) => m.type === 0 && m.row === 0 && UNREADABLE.test(m.message);

// `results` with each include that failed where it is written, the
// builder's text kept: `placesOf(missing)` gives the places ({ section,
// row, col, ... }) of the `#include` lines that name the missing file, and
// the result is given at each. One that names no place stays as it is.
function placeFailedIncludes(results, placesOf) {
  if (!results.some(isFailedInclude)) return results;
  return results.flatMap((result) => {
    if (!isFailedInclude(result)) return [result];
    const places = placesOf(result.section);
    return places.length ? places.map((place) => ({ ...result, ...place })) : [result];
  });
}

// The list without exact repeats (related lines included), first ones kept.
// Looked up by section and position, which seldom hold more than one
// diagnostic, so that no key string is built for each.
function uniqueDiagnostics(list) {
  const bySection = new Map();
  return list.filter((d) => {
    let byPosition = bySection.get(d.section);
    if (!byPosition) bySection.set(d.section, byPosition = new Map());
    const position = d.row * 2 ** 26 + d.col;
    const here = byPosition.get(position);
    if (!here) {
      byPosition.set(position, [d]);
      return true;
    }
    if (here.some((seen) => sameResult(seen, d))) return false;
    here.push(d);
    return true;
  });
}

// Calls `each(line)` for the engine's lines of grouped results, in order: a
// "Compiling …" line shared by consecutive results is given once, before the
// first of them. The lines are the results' own objects.
function eachLine(results, each) {
  let heading = null;
  for (const result of results) {
    let introduced = false;
    for (const line of result.related) {
      if (!isHeading(line)) continue;
      if (!heading || !sameLine(heading, line)) each(line);
      heading = line;
      introduced = true;
    }
    if (!introduced) heading = isHeading(result) ? result : null;
    each(result);
    for (const line of result.related) if (!isHeading(line)) each(line);
  }
}

// Grouped results back to the engine's lines.
function flattenDiagnostics(results) {
  const lines = [];
  eachLine(results, (line) => lines.push(plain(line)));
  return lines;
}

module.exports = {
  groupDiagnostics, uniqueDiagnostics, flattenDiagnostics, eachLine, placeFailedIncludes,
};
