'use strict';
// A root's diagnostics, grouped, by the file each is shown in.
const { groupDiagnostics, placeFailedIncludes } = require('../diagnostics');

// Map path -> grouped diagnostics for `messages` of a check of `root`, with
// every file of its `closure` (graph.closure), clean ones too. A
// message of no section (a timeout, a lost process) is the root's. An
// include that failed is shown at the `#include` lines that name it in the
// files of `closure`, which `graph` holds (its includes resolved by
// `resolve`, when given), covering the directive; on the root when none
// does.
function rootResult(messages, { root, graph, closure, resolve = null }) {
  const byFile = new Map([...closure].map((file) => [file, []]));
  const add = (file, group) => {
    if (!byFile.has(file)) byFile.set(file, []);
    byFile.get(file).push(group);
  };
  const placesOf = (missing) => {
    const places = graph.sites(missing, closure, null, resolve).map(({ from, include }) => ({
      section: from, row: include.line + 1, col: include.col, span: { start: include.start, end: include.end },
    }));
    return places.length ? places : [{ section: root }];
  };
  for (const group of placeFailedIncludes(groupDiagnostics(messages), placesOf)) {
    if (group.section === '') add(root, { ...group, section: root });
    else add(group.section, group);
  }
  return byFile;
}

// The result of one error at a place, where what keeps a root or a project
// from being checked is shown.
const failure = (section, message, row = 0, col = 0) => [{ section, row, col, type: 0, message, related: [] }];

module.exports = { rootResult, failure };
