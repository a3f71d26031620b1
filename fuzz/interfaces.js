'use strict';
// Cases for the interface fuzzer: the standard interface, as a declaration
// file or as a dump, mutated. Token mutations exercise the declaration
// reader; declaration mutations (a type, a parameter, a list pattern, a
// class's flags, a pragma) make interfaces the engine may accept, and what
// it accepts then checks real scripts, where a declaration the engine
// takes and cannot use shows.
const fs = require('fs');
const path = require('path');
const { tokenize } = require('./mutate');

// The standard interface of `engine` (the default's without one), as
// declarations and as a dump.
const standards = new Map();
function standard(engine) {
  if (!standards.has(engine)) {
    const top = path.join(__dirname, '..', 'interfaces');
    const dir = engine && fs.existsSync(path.join(top, engine, 'standard.d.as')) ? path.join(top, engine) : top;
    standards.set(engine, ['standard.d.as', 'standard.cfg'].map((name) => fs.readFileSync(path.join(dir, name), 'utf8')));
  }
  return standards.get(engine);
}

// Scripts that use every type of the standard interface in the ways scripts
// do, each a section of one build.
const SCRIPTS = [
  'void f() { int[] a = {1, 2, 3}; a.insertLast(4); a.insertLast({}); a = {1, , 3}; a.sortAsc(); ' +
    'int n = a[0] + a.length(); array<array<int>> b = {{1}, {}}; b[0].removeAt(0); a.resize(2); ' +
    'array<string> s = {"a"}; s.insertAt(0, "b"); int i = s.find("a"); a.sort(function(x, y) { return x < y; }); }',
  'string g = "a" + 1 + 1.5 + true; void f() { string s = g.substr(1); s += "x"; int n = s.findFirst("a"); ' +
    'array<string>@ parts = s.split(","); string j = join(parts, ";"); s[0] = 65; uint8 c = s[0]; ' +
    'double d = parseFloat(s); int64 k = parseInt(s); s = formatInt(k) + formatFloat(d); }',
  'dictionary d = {{"a", 1}, {"b", "s"}, {"c", {1}}}; void f() { d["x"] = 2; int v = int(d["a"]); ' +
    'string s = string(d["b"]); d.set("y", @d); dictionary@ e; d.get("y", @e); array<string>@ k = d.getKeys(); ' +
    'd.delete("a"); bool has = d.exists("b"); dictionaryValue dv = d["a"]; d = {}; d = {{"q", null}}; }',
  'class A { int v; } void f() { grid<int> g = {{1, 2}, {3}}; g[0, 0] = 1; g.resize(3, 3); ' +
    'any x = 1; int i; x.retrieve(i); x.store(@A()); ref r = @A(); A@ a = cast<A>(r); ' +
    'weakref<A> w(A()); A@ b = w.get(); complex c(1, 2); c = c * c; float l = c.abs(); ' +
    'datetime t; uint y = t.year; }',
  'int[] g1 = {1, 2}; array<int>@ g2 = g1; string[] g3 = {"a", "b"}; int g4 = g1.length() + g3[1].length(); ' +
    'array<int> g5(3, 7); array<array<string>> g6 = {{"x"}}; dictionary g7; grid<float> g8(2, 2, 1.5);',
  'void f() { auto a = {1, 2}; int[] b = a; array<int> c = {}; c = {{}}; string s = {}; dictionary d = {1}; ' +
    'grid<int> g = {1, 2}; array<int> e = {1, "s"}; int[] f2 = {null}; c.insertLast(c); }',
];

// What a declaration's types may be changed into.
const TYPES = ['?&in', 'const ?&in', '?&out', '?', 'T&out', 'const T&out', 'int&out', 'int&inout', 'T@', 'const T',
  'T[]', 'array<T>', 'array<array<T>>', 'array<int>', 'void', 'auto', 'string@', 'int&in', 'uint&in', 'float&in',
  'const int&in', 'int', 'T&', 'const T&', 'array<T>@', 'array<T>&', 'T&inout', 'string&out', 'dictionary@&in',
  'double', 'int64&out', 'array::less&in', 'array<T>::less@', 'grid<T>@', 'ref@', 'const T&in', 'T', 'string'];
const PATTERNS = ['{ repeat T }', '{ repeat int }', '{ T }', '{ T, T }', '{ repeat { T, T } }', '{ repeat_same T }',
  '{ repeat { repeat_same T } }', '{ repeat ? }', '{ repeat { string, ? } }', '{ ? }', '{ repeat {} }', '{}',
  '{ repeat { repeat T } }', '{ int, repeat T }', '{ repeat T, int }', '{ repeat array<T> }'];
const FLAGS = ['value', 'ref', 'pod', 'gc', 'nohandle', 'scoped', 'ashandle', 'nocount', 'implicit_handle',
  'app_class', 'app_primitive', 'template'];
const PRAGMAS = ['#pragma defaultarray array<T>', '#pragma defaultarray grid<T>', '#pragma defaultarray array<int>',
  '#pragma defaultarray array<array<T>>', '#pragma defaultarray dictionary', '#pragma defaultarray string',
  '#pragma stringfactory string', '#pragma stringfactory int', '#pragma stringfactory array<string>',
  '#pragma stringfactory const string&', '#pragma stringfactory string@', '#pragma stringfactory double'];

// Replaces one type, parameter list, list pattern, flag list or pragma of
// a declaration line.
function mutateDeclaration(rnd, line) {
  const r = rnd.next();
  if (/^\s*#pragma/.test(line)) return rnd.pick(PRAGMAS);
  if (/class/.test(line) && /^\s*\[|class/.test(line) && r < 0.6) {
    const flags = Array.from({ length: rnd.int(4) }, () => rnd.pick(FLAGS));
    return line.replace(/^\s*(\[[^\]]*\]\s*)?class/, `${flags.length ? `[${flags.join(', ')}] ` : ''}class`);
  }
  if (/\{[^}]*repeat|\{ *[A-Za-z?]/.test(line) && line.includes('(') && r < 0.4) {
    return line.replace(/\{.*\}/, rnd.pick(PATTERNS));
  }
  const params = /\(([^()]*)\)/.exec(line);
  if (params && r < 0.8) {
    const list = params[1] ? params[1].split(',') : [];
    const choice = rnd.next();
    if (choice < 0.5 && list.length) list[rnd.int(list.length)] = ` ${rnd.pick(TYPES)}${rnd.next() < 0.5 ? ' v' : ''}`;
    else if (choice < 0.75) list.splice(rnd.int(list.length + 1), 0, ` ${rnd.pick(TYPES)}`);
    else if (list.length) list.splice(rnd.int(list.length), 1);
    return line.replace(params[0], `(${list.join(',').trim()})`);
  }
  // The return type, or a property's type.
  return line.replace(/^(\s*)(const\s+)?[\w:<>@&?\[\]]+(\s+[\w~]+\s*\()/, (_, indent, _c, rest) => `${indent}${rnd.pick(TYPES)}${rest}`);
}

// Mutated tokens of a declaration file or dump: the reader's cases.
const INTERESTING = ['(', ')', '{', '}', '[', ']', ';', ',', '<', '>', '>>', '::', '~', '=', '-', '#include "x"',
  '\n#include "standard.d.as"\n', '\n#pragma defaultarray\n', '\n#pragma engine asEP_ALLOW_UNSAFE_REFERENCES\n',
  '\n#pragma access\n', '"', '"""', '/*', '//', 'class', 'interface', 'enum', 'namespace', 'funcdef', 'typedef',
  'int', 'void', 'const', '?', '@', '&in', '&out', 'repeat', '[value]', '[addref]', '\n#', '\\'];

function mutateTokens(rnd, text) {
  const tokens = tokenize(text);
  for (let n = 1 + rnd.int(4); n > 0; n--) {
    const at = rnd.int(tokens.length + 1);
    const r = rnd.next();
    if (r < 0.4) tokens.splice(at, rnd.next() < 0.5 ? 1 : 0, rnd.pick(INTERESTING));
    else if (r < 0.7) tokens.splice(at, 1 + rnd.int(rnd.next() < 0.8 ? 5 : 200));
    else if (r < 0.8) tokens.splice(0, at);
    else if (r < 0.9) tokens.length = at;
    else {
      const piece = tokens.slice(at, at + 1 + rnd.int(30)).join('');
      tokens.splice(at, 0, piece.repeat(1 + rnd.int(rnd.next() < 0.9 ? 5 : 3000)));
    }
  }
  return tokens.join('');
}

// A second entry that adds to the standard interface's classes and takes
// members away ([remove]), built from a piece of the declaration file.
function amendment(rnd, declarations) {
  const lines = declarations.split('\n');
  const classes = lines.flatMap((line, i) => (/class \w+(<[^>]*>)? \{/.test(line) ? [i] : []));
  const at = rnd.pick(classes);
  const head = lines[at].replace(/^\[[^\]]*\]\s*/, '');
  const body = [];
  for (let i = at + 1; i < lines.length && lines[i] !== '}'; i++) {
    if (rnd.next() < 0.3) body.push(`${rnd.next() < 0.5 ? '[remove] ' : ''}${rnd.next() < 0.3 ? mutateDeclaration(rnd, lines[i]) : lines[i]}`);
  }
  const text = `${head}\n${body.join('\n')}\n}\n`;
  return rnd.next() < 0.5 ? text : mutateTokens(rnd, text);
}

// One case: { config, calls }. Half change declarations, and check the
// scripts; the rest change tokens, and only read the interface. Some add a
// second entry that amends the first.
function interfaceCase(rnd, engine) {
  const [declarations, dump] = standard(engine);
  if (rnd.next() < 0.2) {
    const calls = SCRIPTS.map((code, i) => ['load', `s${i}`, code]);
    return { config: [rnd.next() < 0.5 ? declarations : dump, amendment(rnd, declarations)], calls: [...calls, ['build'], ['messages']] };
  }
  const asDump = rnd.next() < 0.3;
  const text = asDump ? dump : declarations;
  if (rnd.next() < 0.5) return { config: mutateTokens(rnd, text), calls: [] };
  const lines = text.split('\n');
  const candidates = lines.flatMap((line, i) => (/[(#]|class/.test(line) ? [i] : []));
  // Half the time what the compiler treats specially: list patterns,
  // pragmas, templates' members.
  const special = candidates.filter((i) => /repeat|#pragma|defarray|strfactory|<T>/.test(lines[i]));
  for (let n = 1 + rnd.int(3); n > 0; n--) {
    const i = rnd.pick(rnd.next() < 0.5 ? special : candidates);
    lines[i] = asDump ? mutateDumpLine(rnd, lines[i]) : mutateDeclaration(rnd, lines[i]);
  }
  const calls = SCRIPTS.flatMap((code, i) => [['load', `s${i}`, code]]);
  return { config: lines.join('\n'), calls: [...calls, ['build'], ['messages']] };
}

// A dump line's declaration, in its quotes, changed as a declaration is.
function mutateDumpLine(rnd, line) {
  if (/^defarray|^strfactory/.test(line)) {
    const [what, type] = rnd.pick(PRAGMAS).split(' ').slice(1);
    return `${what === 'defaultarray' ? 'defarray' : 'strfactory'} "${type}"`;
  }
  return line.replace(/"([^"]*\([^"]*)"/, (_, decl) => `"${mutateDeclaration(rnd, decl)}"`);
}

module.exports = { interfaceCase };
