'use strict';
// A root's diagnostics, grouped, by the file each is shown in.
const { groupDiagnostics } = require('../diagnostics');

// The builder names a file it cannot open or read, at no position.
const UNREADABLE = /^Failed to (?:open|load) script file '/;

// Map path -> grouped diagnostics for `messages` of a check of `root`, with
// every file of its `closure` (graph.closure), clean ones too. A
// message of no section (a timeout, a lost process) is the root's. An
// include that failed is shown at the `#include` lines that name it in the
// files of `closure`, which `graph` holds.
function rootResult(messages, { root, graph, closure }) {
  const byFile = new Map([...closure].map((file) => [file, []]));
  const add = (file, group) => {
    if (!byFile.has(file)) byFile.set(file, []);
    byFile.get(file).push(group);
  };
  for (const group of groupDiagnostics(messages)) {
    if (group.section === '') {
      add(root, { ...group, section: root });
    } else if (group.type === 0 && group.row === 0 && UNREADABLE.test(group.message)) {
      let shown = false;
      for (const from of closure) {
        for (const include of graph.includes(from)) {
          if (include.target !== group.section) continue;
          add(from, { ...group, section: from, row: include.line + 1, col: 0,
            span: { start: include.start, end: include.end } });
          shown = true;
        }
      }
      if (!shown) add(root, { ...group, section: root });
    } else {
      add(group.section, group);
    }
  }
  return byFile;
}

module.exports = { rootResult };
