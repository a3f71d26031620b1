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

const sameLines = (a, b) => a.length === b.length && a.every((line, i) => sameLine(line, b[i]));
const sameResult = (a, b) => sameLine(a, b) && sameLines(a.related || [], b.related || []);

// What the engine says of a module that holds no code: an empty root file,
// which hosts ship, or a script just created, is not an error.
const NOTHING_BUILT = 'Nothing was built in the module';
const dropNothingBuilt = (messages) => messages.filter((m) => m.section !== '' || m.message !== NOTHING_BUILT);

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

// The results kept so far at a diagnostic's section and position, which
// seldom hold more than one: looked up by those, so that no key string is
// built for each.
function byPlace() {
  const bySection = new Map();
  return (d) => {
    let byPosition = bySection.get(d.section);
    if (!byPosition) bySection.set(d.section, byPosition = new Map());
    const position = d.row * 2 ** 26 + d.col;
    let here = byPosition.get(position);
    if (!here) byPosition.set(position, here = []);
    return here;
  };
}

// The list without exact repeats (related lines included), first ones kept.
function uniqueDiagnostics(list) {
  const kept = byPlace();
  return list.filter((d) => {
    const here = kept(d);
    if (here.some((seen) => sameResult(seen, d))) return false;
    here.push(d);
    return true;
  });
}

// The class a "Compiling …" line names a method of, or null.
const classOf = (heading) => /([\w:]+)::~?\w+\(/.exec(heading.message)?.[1] ?? null;

// Code compiled in several places, a mixin class's in each class that
// includes it, reports the same line under a "Compiling …" heading of each
// place: the heading is the result's related line, or, when the code lies in
// another file than the heading, a result of its own right before it. Such
// results become one: the first heading is kept, a heading that introduces
// nothing else goes, and a line after the result names every class that
// shares the code (or, for code of another kind, every other heading).
// Exact repeats are dropped too.
function shareRepeats(list) {
  const kept = byPlace();
  const sharers = new Map(); // kept result -> the headings it stands for
  const introduces = new Map(); // a heading of its own -> whether a result it introduces is kept
  let lone = null;
  const results = list.filter((d) => {
    const isLone = isHeading(d) && d.related.length === 0;
    const related = d.related.filter(isHeading);
    const headings = isLone ? [] : related.length ? related : lone ? [lone] : [];
    if (isLone) lone = d;
    else if (related.length) lone = null;
    const here = kept(d);
    const rest = d.related.filter((line) => !isHeading(line));
    const same = here.find((seen) => (headings.length && sharers.has(seen)
      ? sameLine(seen, d) && sameLines(seen.related.filter((line) => !isHeading(line)), rest)
      : sameResult(seen, d)));
    if (!same) {
      here.push(d);
      if (isLone) introduces.set(d, false);
      if (headings.length) sharers.set(d, [...headings]);
      if (headings[0] === lone && lone) introduces.set(lone, true);
      return true;
    }
    const known = sharers.get(same);
    if (known) for (const h of headings) if (!known.some((k) => sameLine(k, h))) known.push(h);
    return false;
  });
  return results.filter((d) => introduces.get(d) !== false).map((d) => {
    const headings = sharers.get(d);
    if (!headings || headings.length < 2) return d;
    const classes = headings.map(classOf);
    const message = classes.every(Boolean)
      ? `In the classes ${[...new Set(classes)].join(', ')}: the code of a mixin class is compiled in each class that includes it`
      : `Also while ${headings.slice(1).map((h) => h.message.replace(/^C/, 'c')).join('; ')}`;
    return { ...d, related: [...d.related, { section: d.section, row: d.row, col: d.col, type: 2, message }] };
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
  groupDiagnostics, uniqueDiagnostics, shareRepeats, dropNothingBuilt, flattenDiagnostics, eachLine, placeFailedIncludes,
};
