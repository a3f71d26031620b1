'use strict';
// The params a request must hold, as the protocol defines them, checked
// before anything reads them (the protocol library first of all): a request
// whose params lack them is answered InvalidParams, naming what is wrong,
// and not left to fail on the way as an internal error, or to answer as if
// it asked of nothing.

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
// The protocol's uinteger.
const isUinteger = (value) => Number.isInteger(value) && value >= 0 && value <= 2 ** 31 - 1;
const isPosition = (value) => isObject(value) && isUinteger(value.line) && isUinteger(value.character);
const isUri = (value) => typeof value === 'string';
const isNullable = (test) => (value) => value === undefined || value === null || test(value);

// Each field: a test of its value, and what the test wants.
const FIELDS = {
  textDocument: [(value) => isObject(value) && isUri(value.uri), 'a { uri } with a string uri'],
  position: [isPosition, 'a { line, character } of whole numbers from 0'],
  range: [(value) => isObject(value) && isPosition(value.start) && isPosition(value.end),
    'a { start, end } of positions'],
  newName: [(value) => typeof value === 'string', 'a string'],
  query: [(value) => typeof value === 'string', 'a string'],
  capabilities: [isObject, 'an object'],
  rootUri: [isNullable(isUri), 'a string or null'],
  workspaceFolders: [isNullable((value) => Array.isArray(value) &&
    value.every((folder) => isObject(folder) && isUri(folder.uri))), 'a list of { uri, name } or null'],
};

// What each request the server answers must hold.
const POSITION = ['textDocument', 'position'];
const REQUESTS = {
  'initialize': ['capabilities', 'rootUri', 'workspaceFolders'],
  'textDocument/definition': POSITION,
  'textDocument/declaration': POSITION,
  'textDocument/hover': POSITION,
  'textDocument/references': POSITION,
  'textDocument/documentHighlight': POSITION,
  'textDocument/prepareRename': POSITION,
  'textDocument/rename': [...POSITION, 'newName'],
  'textDocument/completion': POSITION,
  'textDocument/signatureHelp': POSITION,
  'textDocument/documentSymbol': ['textDocument'],
  'textDocument/semanticTokens/full': ['textDocument'],
  'textDocument/semanticTokens/range': ['textDocument', 'range'],
  'textDocument/inlayHint': ['textDocument', 'range'],
  'workspace/symbol': ['query'],
};

// What is wrong with the params of a request for `method`, or null. Params
// are an object or an array when there are any; those of a request listed
// above hold its fields.
function paramsFault(method, params) {
  if (params === undefined ? Object.hasOwn(REQUESTS, method) : params === null || typeof params !== 'object') {
    return 'the params must be an object';
  }
  if (!Object.hasOwn(REQUESTS, method) || Array.isArray(params)) return null;
  for (const field of REQUESTS[method]) {
    const [valid, what] = FIELDS[field];
    if (!valid(params[field])) return `params.${field} must be ${what}`;
  }
  return null;
}

module.exports = { paramsFault };
