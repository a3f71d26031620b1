'use strict';
// What the editor shows of a document's layout, read from its text and the
// include graph, without a check: folding ranges (blocks, comments, `#if`
// regions, runs of includes), selection ranges, and the `#include` lines
// as links to the files the engine resolves them to.
const { FoldingRangeKind } = require('vscode-languageserver/node');
const { structure } = require('./structure');
const { engineRowColumn, textOf } = require('../positions');

class Layout {
  #files;
  #graph;

  // `files` (SymbolStore) place text in the client's positions; `graph`
  // (IncludeGraph) resolves each file's includes as its checks do.
  constructor(files, graph) {
    this.#files = files;
    this.#graph = graph;
  }

  // { file, text, shape, place(offset) } of a document, or null.
  #read(uri) {
    const file = this.#files.pathOf(uri);
    if (!file) return null;
    const text = textOf(this.#files.textOf(file));
    const range = (start, end) => this.#files.rangeOf(file, engineRowColumn(text, start), engineRowColumn(text, end));
    return { file, text, shape: structure(text), range };
  }

  foldingRanges({ textDocument }) {
    const read = this.#read(textDocument.uri);
    if (!read) return null;
    const { shape, range } = read;
    const folds = [];
    // `last` lines less: a block folds up to its closing brace, left shown.
    const fold = (start, end, kind, last = 0) => {
      const { start: from, end: to } = range(start, end);
      const endLine = to.line - last;
      if (endLine > from.line) folds.push({ startLine: from.line, endLine, ...(kind ? { kind } : {}) });
    };
    for (const block of shape.blocks) fold(block.open, block.end, undefined, 1);
    for (const comment of shape.comments) fold(comment.start, comment.end, FoldingRangeKind.Comment);
    for (const region of shape.regions) fold(region.start, region.end, FoldingRangeKind.Region);
    for (const run of shape.includes) fold(run.start, run.end, FoldingRangeKind.Imports);
    return folds;
  }

  // For each position: its word, its line, then each block around it out
  // to the whole text.
  selectionRanges({ textDocument, positions }) {
    const read = this.#read(textDocument.uri);
    if (!read || !Array.isArray(positions)) return null;
    const { text, shape, range } = read;
    return positions.map((position) => {
      const at = this.#files.locate(textDocument.uri, position);
      if (!at) return { range: { start: position, end: position } };
      const offset = offsetOf(text, at.row, at.col);
      const spans = [];
      const word = /\w+/g;
      for (let m; (m = word.exec(text.slice(lineStart(text, offset), lineEnd(text, offset))));) {
        const start = lineStart(text, offset) + m.index;
        if (start <= offset && offset <= start + m[0].length) spans.push([start, start + m[0].length]);
      }
      const first = lineStart(text, offset);
      const line = text.slice(first, lineEnd(text, offset));
      spans.push([first + (line.length - line.trimStart().length), first + line.trimEnd().length]);
      for (const block of [...shape.blocks].reverse()) {
        if (block.start <= offset && offset < block.end) {
          if (block.open + 1 < block.end - 1) spans.push([block.open + 1, block.end - 1]);
          spans.push([block.start, block.end]);
        }
      }
      spans.push([0, text.length]);
      let parent;
      const seen = new Set();
      for (const [start, end] of spans.sort((a, b) => (b[1] - b[0]) - (a[1] - a[0]))) {
        const key = `${start}:${end}`;
        if (seen.has(key) || end < start) continue;
        seen.add(key);
        parent = { range: range(start, end), ...(parent ? { parent } : {}) };
      }
      return parent;
    });
  }

  // The `#include` lines of a document, each a link over the name it
  // includes to the file the engine resolves it to.
  documentLinks({ textDocument }) {
    const read = this.#read(textDocument.uri);
    if (!read) return null;
    return this.#includes(read).map(({ range, target }) => ({ range, target: this.#files.uriOf(target) }));
  }

  // The file an `#include` at row:col names, as a location; null elsewhere.
  includeAt(file, row, col) {
    const read = this.#read(this.#files.uriOf(file));
    if (!read) return null;
    const found = this.#includes(read).find((include) => include.row === row &&
      (include.col <= col && col <= include.end));
    return found ? { uri: this.#files.uriOf(found.target), range: { start: { line: 0, character: 0 },
      end: { line: 0, character: 0 } } } : null;
  }

  // { range, target, row, col, end } of each include of the document with
  // a target: the quoted name's range, and the engine's row and byte
  // columns of the whole directive.
  #includes({ file, text, range }) {
    return this.#graph.includes(file).filter((include) => include.target).map((include) => {
      const directive = text.slice(include.offset, include.offset + include.length);
      const quoted = directive.indexOf(include.path);
      const start = include.offset + Math.max(0, quoted);
      const { row, col } = engineRowColumn(text, include.offset);
      return {
        range: range(start, start + include.path.length), target: include.target, row, col,
        end: col + Buffer.byteLength(directive.split('\n')[0]),
      };
    });
  }
}

// The UTF-16 offset of the engine's row (from 1) and byte column (from 1).
function offsetOf(text, row, col) {
  let start = 0;
  for (let r = 1; r < row; r++) {
    const next = text.indexOf('\n', start);
    if (next < 0) break;
    start = next + 1;
  }
  const line = text.slice(start, lineEnd(text, start));
  return start + Buffer.from(line).subarray(0, col - 1).toString().length;
}

const lineStart = (text, offset) => text.lastIndexOf('\n', offset - 1) + 1;
function lineEnd(text, offset) {
  const end = text.indexOf('\n', offset);
  const stop = end < 0 ? text.length : end;
  return text[stop - 1] === '\r' ? stop - 1 : stop;
}

module.exports = { Layout };
