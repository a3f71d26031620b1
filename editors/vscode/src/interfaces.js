'use strict';
// What the status bar says of the interface a file is checked against, from
// the server's answer to tolvi/checkedWith: [{ root, project, interface,
// from }] for each root whose check reads the file.
const path = require('path');

// The names of an interface's entries, for people: each file's own name.
const entriesName = (entries) => (entries.length ? entries.map((name) => path.basename(name)).join(', ') : 'bare engine');

// { text, tooltip }: one interface named when every root uses the same,
// else how many; the tooltip names each root's and where it comes from.
function describeInterfaces(roots) {
  if (!roots || roots.length === 0) return { text: 'not checked', tooltip: 'No root of the workspace reads this file.' };
  const names = [...new Set(roots.map((r) => (r.error ? 'unusable interface' : entriesName(r.interface))))];
  const lines = roots.map((r) => `${r.root}: ${r.error || entriesName(r.interface)}` +
    (r.error ? '' : ` (from ${r.from === 'client' ? 'the setting tolvi.config' : r.from || 'no setting'})`));
  return { text: names.length === 1 ? names[0] : `${names.length} interfaces`, tooltip: lines.join('\n') };
}

module.exports = { describeInterfaces };
