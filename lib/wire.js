'use strict';
// Diagnostics as they cross from a checker process to its parent: each
// distinct text once, and the records as one Int32Array. Node's advanced
// serialisation takes 120 ms to rebuild 100,000 diagnostic objects, and
// sends every repeated section name and message again; this takes a tenth.

function encodeDiagnostics(messages) {
  const strings = [];
  const index = new Map();
  const indexOf = (text) => {
    let i = index.get(text);
    if (i === undefined) {
      i = strings.length;
      strings.push(text);
      index.set(text, i);
    }
    return i;
  };
  const records = new Int32Array(messages.length * 5);
  messages.forEach((m, i) => {
    records[i * 5] = indexOf(m.section);
    records[i * 5 + 1] = m.row;
    records[i * 5 + 2] = m.col;
    records[i * 5 + 3] = m.type;
    records[i * 5 + 4] = indexOf(m.message);
  });
  return { strings, records };
}

function decodeDiagnostics({ strings, records }) {
  const messages = new Array(records.length / 5);
  for (let i = 0; i < messages.length; i++) {
    messages[i] = {
      section: strings[records[i * 5]],
      row: records[i * 5 + 1],
      col: records[i * 5 + 2],
      type: records[i * 5 + 3],
      message: strings[records[i * 5 + 4]],
    };
  }
  return messages;
}

module.exports = { encodeDiagnostics, decodeDiagnostics };
