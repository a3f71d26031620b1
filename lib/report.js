'use strict';
// The command line's output formats. Each takes the grouped results
// (lib/diagnostics.js) and a `where` that says how to name a section.
const { pathToFileURL } = require('url');
const { eachLine, flattenDiagnostics } = require('./diagnostics');
const { readFile } = require('./files');
const { UTF16, engineLines, engineRange } = require('./positions');
const { version } = require('../package.json');

const KINDS = ['error', 'warning', 'info'];
const COLOURS = ['\x1b[1;31m', '\x1b[1;35m', '\x1b[1;36m'];

// `labels[type]` is the kind with its colon, coloured or not.
function textLine(m, name, labels) {
  let where = 'tolvi-check';
  if (m.section !== '') {
    where = name(m.section);
    if (m.row > 0) where += m.col > 0 ? `:${m.row}:${m.col}` : `:${m.row}`;
  }
  return `${where}: ${labels[m.type] || `type ${m.type}:`} ${m.message}`;
}

const labelsOf = (colour) => KINDS.map((kind, type) => (colour ? `${COLOURS[type]}${kind}:\x1b[0m` : `${kind}:`));
const PLAIN_LABELS = labelsOf(false);

// gcc-style lines, the engine's lines in its order.
function text(results, { name, colour }) {
  const labels = labelsOf(colour);
  let output = '';
  eachLine(results, (m) => { output += `${textLine(m, name, labels)}\n`; });
  return output;
}

const count = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;

// The last line of text output: how many errors and warnings, and, when
// warnings fail the check, that they do. Nothing when there are none.
function summary(results, { werror }) {
  let errors = 0;
  let warnings = 0;
  for (const r of results) {
    if (r.type === 0) errors++;
    else if (r.type === 1) warnings++;
  }
  if (errors === 0 && warnings === 0) return '';
  const why = werror && warnings > 0 ? '; with --werror, warnings fail the check' : '';
  return `${count(errors, 'error')}, ${count(warnings, 'warning')}${why}\n`;
}

// The diagnostics as messages() returns them, sections by their names.
function json(results) {
  return `${JSON.stringify(flattenDiagnostics(results))}\n`;
}

// GitHub Actions workflow commands: one annotation per result, with the
// lines that go with it in its text.
const escapeData = (s) => s.replace(/%/g, '%25').replace(/\r/g, '%0D').replace(/\n/g, '%0A');
const escapeProperty = (s) => escapeData(s).replace(/:/g, '%3A').replace(/,/g, '%2C');
const COMMANDS = ['error', 'warning', 'notice'];

function github(results, { name }) {
  const regionOf = regions();
  return results.map((r) => {
    const properties = [];
    if (r.section !== '') {
      properties.push(`file=${escapeProperty(name(r.section))}`);
      if (r.row > 0) {
        const { startLine, startColumn } = regionOf(r);
        properties.push(`line=${startLine}`);
        if (startColumn) properties.push(`col=${startColumn}`);
      }
    }
    const lines = [r.message, ...r.related.map((m) => textLine(m, name, PLAIN_LABELS))];
    const command = COMMANDS[r.type] || 'notice';
    return `::${command}${properties.length ? ` ${properties.join(',')}` : ''}::${escapeData(lines.join('\n'))}\n`;
  }).join('');
}

// A SARIF 2.1.0 log: a rule for each kind of diagnostic, files by URIs
// relative to `base` (the top of the git work tree, where code scanning
// resolves them).
const RULES = [
  { id: 'error', level: 'error', text: 'An error of the AngelScript compiler or the script builder' },
  { id: 'warning', level: 'warning', text: 'A warning of the AngelScript compiler' },
  { id: 'info', level: 'note', text: 'Information from the AngelScript compiler' },
];

// The region of a message with a row, as SARIF and GitHub annotations give
// it: lines end at "\r\n", "\n" or a lone "\r" (which the engine does not
// count) and columns are UTF-16 code units (the engine's are bytes), as in
// an editor; each byte that is not UTF-8 counts as one. Each file is read
// once; one that cannot be read keeps the engine's position.
function regions() {
  const files = new Map();
  const lines = (file) => {
    if (!files.has(file)) {
      try {
        files.set(file, engineLines(readFile(file)));
      } catch {
        files.set(file, null);
      }
    }
    return files.get(file);
  };
  return (m) => {
    const engine = lines(m.section);
    if (!engine || m.row > engine.lines.length) {
      return m.col > 0 ? { startLine: m.row, startColumn: m.col } : { startLine: m.row };
    }
    if (m.col <= 0) return { startLine: engine.first[m.row - 1] + 1 };
    const { start } = engineRange(engine, m.row, m.col, UTF16);
    return { startLine: start.line + 1, startColumn: start.character + 1 };
  };
}

function sarif(results, { base }) {
  const baseUri = pathToFileURL(base).href.replace(/\/?$/, '/');
  const regionOf = regions();
  const location = (m) => {
    const href = pathToFileURL(m.section).href;
    // A ':' would make a relative URI's first segment a scheme.
    const artifactLocation = href.startsWith(baseUri)
      ? { uri: href.slice(baseUri.length).replace(/:/g, '%3A'), uriBaseId: 'SRCROOT' }
      : { uri: href };
    const physicalLocation = { artifactLocation };
    if (m.row > 0) physicalLocation.region = regionOf(m);
    return { physicalLocation };
  };
  const log = {
    $schema: 'https://json.schemastore.org/sarif-2.1.0.json',
    version: '2.1.0',
    runs: [{
      tool: {
        driver: {
          name: 'tolvi-check',
          version,
          rules: RULES.map(({ id, level, text: description }) => ({
            id, shortDescription: { text: description }, defaultConfiguration: { level },
          })),
        },
      },
      originalUriBaseIds: { SRCROOT: { uri: baseUri } },
      results: results.map((r) => {
        const type = RULES[r.type] ? r.type : 0;
        const result = { ruleId: RULES[type].id, ruleIndex: type, level: RULES[type].level, message: { text: r.message } };
        if (r.section !== '') result.locations = [location(r)];
        const related = r.related.filter((m) => m.section !== '');
        if (related.length > 0) {
          result.relatedLocations = related.map((m, id) => ({ id, message: { text: m.message }, ...location(m) }));
        }
        return result;
      }),
    }],
  };
  return `${JSON.stringify(log, null, 2)}\n`;
}

module.exports = { formats: { text, json, github, sarif }, summary };
