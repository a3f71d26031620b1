'use strict';
// Navigation, completion and signatures in tolvi-lsp, at the protocol level:
// every answer comes from what the compiler resolved.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { Client, uri } = require('./lsp-client');
const { fixtureDir } = require('./helpers');
const { Database } = require('..');
const { readConfigs } = require('../lib/project');

const GAME = fs.readFileSync(path.join(__dirname, 'fixtures', 'navigation', 'game.cfg'), 'utf8');

const SHAPES = `namespace geo {
  // A shape of the plane
  class Shape {
    float area() const { return 0; }
    int sides = 0;
  }
  /* Größe 😀: a circle */
  class Circle : Shape {
    float r = 1; Circle() {}
    float area() const { return 3.14f * r * r; }
  }
}
enum Color { Red, Green }
void scale(int by) {}
/* é😀 */ void scale(float by) {}
`;

const FOREST = `#include "../lib/shapes.as"
void main() {
  scale(1.5f);
  scale(2);
  geo::Circle c;
  auto k = c.area();
  geo::Shape@ s = c;
  s.area();
  c.area();
  print("" + k + c.sides);
  Color col = Red;
}
void broken() { int y = ; }
`;

const CASTLE = `#include "../lib/shapes.as"
void castle() {
  geo::Circle round;
  float a = round.area();
}
`;

// The position of the `n`th occurrence of `marker` in `text` (UTF-16, as
// the client counts), plus `offset` characters.
function at(text, marker, { n = 1, offset = 0 } = {}) {
  let index = -1;
  for (let i = 0; i < n; i++) index = text.indexOf(marker, index + 1);
  assert.ok(index >= 0, `no ${marker} in the text`);
  const before = text.slice(0, index + offset);
  const line = before.split('\n').length - 1;
  return { line, character: before.length - before.lastIndexOf('\n') - 1 };
}

function rangeOf(text, marker, options) {
  const start = at(text, marker, options);
  return { start, end: { line: start.line, character: start.character + marker.length } };
}

// A project of two maps sharing a library, with the forest map open.
async function withProject(body, { config = 'standard', files = {} } = {}) {
  const dir = fixtureDir({
    'tolvi.json': JSON.stringify({ roots: ['maps/*.as'], config }),
    'lib/shapes.as': SHAPES,
    'maps/forest.as': FOREST,
    'maps/castle.as': CASTLE,
    ...files,
  });
  const client = new Client();
  try {
    await client.initialize({ folder: dir });
    const file = (name) => path.join(dir, name);
    const request = (method, name, params) => client.connection.sendRequest(method,
      { textDocument: { uri: uri(file(name)) }, ...params });
    await client.open(file('maps/forest.as'), FOREST);
    await client.waitFor(file('maps/forest.as'), (d) => d.length > 0);
    await body({ client, dir, file, request });
  } catch (error) {
    client.kill();
    throw error;
  }
  assert.strictEqual(await client.shutdown(), 0);
}

// A fresh server on a folder of `files` with `main` open as main.as, once
// its check is in: `body` gets the client and `request(method, params)` on
// main.as.
async function withMain(files, main, body) {
  const dir = fixtureDir({ ...files, 'main.as': main });
  const client = new Client();
  try {
    await client.initialize({ folder: dir });
    const file = path.join(dir, 'main.as');
    await client.open(file, main);
    await client.waitFor(file, () => true);
    const request = (method, params) => client.connection.sendRequest(method,
      { textDocument: { uri: uri(file) }, ...params });
    await body({ client, dir, file, request });
  } catch (error) {
    client.kill();
    throw error;
  }
  assert.strictEqual(await client.shutdown(), 0);
}

const location = (dir, name, text, marker, options) => ({ uri: uri(path.join(dir, name)), range: rangeOf(text, marker, options) });

test('definition goes where the compiler resolved each name, with a syntax error elsewhere', async () => {
  await withProject(async ({ dir, request }) => {
    const cases = [
      // in the forest map, marker (and which occurrence), where it goes
      [['scale(1.5f)'], ['lib/shapes.as', SHAPES, 'scale', { n: 2 }]],
      [['scale(2)'], ['lib/shapes.as', SHAPES, 'scale', { n: 1 }]],
      [['Circle c'], ['lib/shapes.as', SHAPES, 'Circle']],
      [['area', { n: 1 }], ['lib/shapes.as', SHAPES, 'area', { n: 2 }]], // c.area(): Circle's
      [['area', { n: 2 }], ['lib/shapes.as', SHAPES, 'area', { n: 1 }]], // s.area() through a Shape@: Shape's
      [['sides'], ['lib/shapes.as', SHAPES, 'sides']], // inherited: declared in Shape
      [['k +'], ['maps/forest.as', FOREST, 'k =']],
      [['Red'], ['lib/shapes.as', SHAPES, 'Red']],
      [['Color col'], ['lib/shapes.as', SHAPES, 'Color']],
    ];
    for (const [[marker, options], [name, text, target, targetOptions]] of cases) {
      const position = at(FOREST, marker, options);
      const found = await request('textDocument/definition', 'maps/forest.as', { position });
      const expected = location(dir, name, text, target, targetOptions);
      expected.range.end.character = expected.range.start.character + target.replace(/ .*/, '').length;
      assert.deepStrictEqual(found, expected, marker);
    }
    // A host function has no script declaration to go to.
    assert.strictEqual(await request('textDocument/definition', 'maps/forest.as', { position: at(FOREST, 'print') }), null);
    // The base class a class declaration names.
    const base = location(dir, 'lib/shapes.as', SHAPES, 'Shape {');
    base.range.end.character = base.range.start.character + 'Shape'.length;
    assert.deepStrictEqual(await request('textDocument/definition', 'lib/shapes.as',
      { position: at(SHAPES, ': Shape', { offset: 2 }) }), base);
  });
});

test('hover shows the declaration as the engine prints it, its comment and what auto became', async () => {
  await withProject(async ({ request }) => {
    const hover = async (marker, options) => {
      const found = await request('textDocument/hover', 'maps/forest.as', { position: at(FOREST, marker, options) });
      return found && found.contents.value;
    };
    const block = (code, comment) => `\`\`\`angelscript\n${code}\n\`\`\`${comment ? `\n\n${comment}` : ''}`;
    assert.strictEqual(await hover('Circle c'), block('class geo::Circle : geo::Shape', 'Größe 😀: a circle'));
    assert.strictEqual(await hover('area', { n: 2 }), block('float geo::Shape::area() const'));
    assert.strictEqual(await hover('k ='), block('float k'));
    assert.strictEqual(await hover('scale(1.5f)'), block('void scale(float by)', 'é😀'));
    assert.strictEqual(await hover('print'), `${block('void print(const string&in)')}\n\nRegistered by the host application`);
    assert.strictEqual(await hover('sides'), block('int geo::Shape::sides'));
    assert.strictEqual(await hover('Red'), block('Color::Red = 0'));
    // Nothing resolved there: no hover.
    assert.strictEqual(await hover('void main'), null);
  });
});

test('references and highlights are exactly what the compiler resolved, across files and roots', async () => {
  await withProject(async ({ dir, request }) => {
    const references = async (marker, options, includeDeclaration = true) => {
      const found = await request('textDocument/references', 'maps/forest.as',
        { position: at(FOREST, marker, options), context: { includeDeclaration } });
      return found.map((l) => `${path.relative(dir, new URL(l.uri).pathname)}:${l.range.start.line}:${l.range.start.character}`).sort();
    };
    // Circle's area: the declaration, c.area() twice in the forest and
    // round.area() in the castle, a root of its own; never Shape's.
    assert.deepStrictEqual(await references('area', { n: 1 }), [
      'lib/shapes.as:9:10', 'maps/castle.as:3:18', 'maps/forest.as:5:13', 'maps/forest.as:8:4',
    ]);
    assert.deepStrictEqual(await references('area', { n: 2 }, false), ['maps/forest.as:7:4']);
    const highlights = await request('textDocument/documentHighlight', 'maps/forest.as', { position: at(FOREST, 'c;') });
    assert.deepStrictEqual(highlights.map((h) => [h.range.start.line, h.range.start.character, h.kind]),
      [[4, 14, 3], [5, 11, 2], [6, 18, 2], [8, 2, 2], [9, 17, 2]]);
  });
});

test('a file the client has not opened is answered from the last check of its roots', async () => {
  await withProject(async ({ dir, request }) => {
    const position = at(SHAPES, 'area', { n: 2 }); // Circle's, in the library that is not open
    const found = await request('textDocument/references', 'lib/shapes.as',
      { position, context: { includeDeclaration: true } });
    assert.deepStrictEqual(found.map((l) => `${path.relative(dir, new URL(l.uri).pathname)}:${l.range.start.line}`).sort(),
      ['lib/shapes.as:9', 'maps/castle.as:3', 'maps/forest.as:5', 'maps/forest.as:8']);
    const hover = await request('textDocument/hover', 'lib/shapes.as', { position: at(SHAPES, 'sides') });
    // Inside namespace geo, as code there writes it.
    assert.strictEqual(hover.contents.value, '```angelscript\nint Shape::sides\n```');
    assert.strictEqual(await request('textDocument/hover', 'lib/shapes.as', { position: { line: 40, character: 0 } }), null);
  });
});

test('rename changes every use in every file, and refuses host symbols', async () => {
  await withProject(async ({ dir, request }) => {
    const position = at(FOREST, 'Circle c');
    const prepared = await request('textDocument/prepareRename', 'maps/forest.as', { position });
    assert.deepStrictEqual(prepared, { range: rangeOf(FOREST, 'Circle'), placeholder: 'Circle' });
    const { changes } = await request('textDocument/rename', 'maps/forest.as', { position, newName: 'Disc' });
    const edits = Object.fromEntries(Object.entries(changes).map(([u, list]) => [path.relative(dir, new URL(u).pathname),
      list.map((e) => `${e.range.start.line}:${e.range.start.character}:${e.newText}`).sort()]));
    assert.deepStrictEqual(edits, {
      'lib/shapes.as': ['7:8:Disc', '8:17:Disc'], // the class and its constructor
      'maps/castle.as': ['2:7:Disc'],
      'maps/forest.as': ['4:7:Disc'],
    });
    const project = { roots: ['maps/castle.as', 'maps/forest.as'], config: 'standard' };
    assertRenameCompiles(dir, changes, { ...project, from: 'Circle', to: 'Disc' });
    // Within one function: a local.
    const local = await request('textDocument/rename', 'maps/forest.as', { position: at(FOREST, 'col'), newName: 'shade' });
    assert.deepStrictEqual(Object.values(local.changes).flat().map((e) => e.range.start), [at(FOREST, 'col')]);
    assertRenameCompiles(dir, local.changes, { ...project, from: 'col', to: 'shade' });
    await assert.rejects(request('textDocument/prepareRename', 'maps/forest.as', { position: at(FOREST, 'print') }),
      { message: "'print' is declared by the host application, not in a script: it cannot be renamed" });
    await assert.rejects(request('textDocument/rename', 'maps/forest.as', { position, newName: 'not a name' }),
      { message: "'not a name' is not a name" });
  });
});

test('a position outside the document names nothing; one that is no position is refused', async () => {
  // No line break at the end: the last line holds a name up to its end.
  await withMain({}, 'int bb = 1;\nint cc = bb;', async ({ request }) => {
    const hover = (position) => request('textDocument/hover', { position });
    assert.ok(await hover({ line: 1, character: 10 }), 'the name itself');
    const outside = [{ line: 99, character: 10 }, { line: 2, character: 10 }];
    const malformed = [{ line: -1, character: -5 }, { line: 1, character: -1 }, { line: 1.5, character: 10 },
      { line: 1, character: '10' }, null];
    for (const method of ['textDocument/hover', 'textDocument/definition', 'textDocument/completion',
      'textDocument/signatureHelp', 'textDocument/references', 'textDocument/prepareRename']) {
      for (const position of outside) {
        assert.strictEqual(await request(method, { position, context: { includeDeclaration: true } }), null,
          `${method} at ${JSON.stringify(position)}`);
      }
      for (const position of malformed) {
        await assert.rejects(request(method, { position, context: { includeDeclaration: true } }), { code: -32602 },
          `${method} at ${JSON.stringify(position)}`);
      }
    }
  });
});

test('rename refuses a name that would change what the code means', async () => {
  await withProject(async ({ dir, request }) => {
    const shapes = uri(path.join(dir, 'lib', 'shapes.as'));
    const forest = uri(path.join(dir, 'maps', 'forest.as'));
    const taken = (where) => `is already declared ${where}: renaming to it could change what the code means`;
    const own = 'has a meaning of its own in some places: choose another name';
    // [what is renamed, new name, why it is refused]
    const cases = [
      ['col', 'k', taken(`in ${forest}`)], // another local of the function
      ['col', 'Red', taken(`in ${shapes}`)], // `Color Red = Red;` reads itself
      ['Circle c', 'Shape', taken(`in ${shapes}`)],
      ['Circle c', 'scale', taken(`in ${shapes}`)],
      ['col', 'print', taken('by the host application')],
      ['col', 'this', own],
      ['Circle c', 'final', own], // `class final` is no class
      ['col', 'get', own],
    ];
    for (const [marker, newName, message] of cases) {
      await assert.rejects(request('textDocument/rename', 'maps/forest.as', { position: at(FOREST, marker), newName }),
        { message: `'${newName}' ${message}` }, `${marker} -> ${newName}`);
    }
    // Its own name is no clash.
    const same = await request('textDocument/rename', 'maps/forest.as', { position: at(FOREST, 'col'), newName: 'col' });
    assert.strictEqual(Object.values(same.changes).flat().length, 1);
  });
});

test('renaming a method renames the methods it overrides and those overriding it, not an unrelated one', async () => {
  const files = {
    'lib/pets.as': `interface Pet { string noise(); }
class Dog : Pet { string noise() { return "woof"; } string noise(int times) { return ""; } }
class Puppy : Dog { string noise() { return "yip"; } }
class Cat : Pet { string noise() { return "miaow"; } }
class Robot { string noise() { return "beep"; } }
`,
    'maps/pets.as': `#include "../lib/pets.as"
void pets(Puppy@ p, Robot@ r) { Pet@ a = p; a.noise(); p.noise(); p.noise(2); r.noise(); }
`,
  };
  await withProject(async ({ client, dir, file, request }) => {
    for (const name of Object.keys(files)) await client.open(file(name), files[name]);
    const renamedAt = async (file, text, n) => {
      const { changes } = await request('textDocument/rename', file, { position: at(text, 'noise', { n }), newName: 'sound' });
      assertRenameCompiles(dir, changes, { roots: ['maps/pets.as'], config: 'standard', from: 'noise', to: 'sound' });
      return Object.entries(changes).flatMap(([u, list]) => list.map((e) =>
        `${path.relative(dir, new URL(u).pathname)}:${e.range.start.line}:${e.range.start.character}`)).sort();
    };
    const lib = files['lib/pets.as'];
    const place = (file, text, n) => { const p = at(text, 'noise', { n }); return `${file}:${p.line}:${p.character}`; };
    // Pet's, Dog's, Puppy's and Cat's noise(), and the calls of them; not
    // the overload with a parameter, not Robot's.
    const family = [place('lib/pets.as', lib, 1), place('lib/pets.as', lib, 2), place('lib/pets.as', lib, 4),
      place('lib/pets.as', lib, 5), place('maps/pets.as', files['maps/pets.as'], 1),
      place('maps/pets.as', files['maps/pets.as'], 2)].sort();
    for (const [file, text, n] of [['lib/pets.as', lib, 4], ['maps/pets.as', files['maps/pets.as'], 1],
      ['lib/pets.as', lib, 5]]) {
      assert.deepStrictEqual(await renamedAt(file, text, n), family, `${file} #${n}`);
    }
    assert.deepStrictEqual(await renamedAt('lib/pets.as', lib, 6), [place('lib/pets.as', lib, 6),
      place('maps/pets.as', files['maps/pets.as'], 4)].sort());
  }, { files });
});

test('completion on code being typed: after ".", after "::" and at a blank line', async () => {
  await withProject(async ({ client, file, request }) => {
    const labels = async (line) => {
      const text = FOREST.replace('  Color col = Red;\n', `  Color col = Red;\n${line}\n`);
      await client.change(file('maps/forest.as'), [{ text }]);
      const position = { line: 11, character: line.length };
      const found = await request('textDocument/completion', 'maps/forest.as', { position });
      return found.items.map((i) => i.label);
    };
    const members = await labels('  c.');
    assert.deepStrictEqual(members.sort(), ['area', 'r', 'sides']);
    assert.deepStrictEqual((await labels('  "".')).filter((l) => l.startsWith('find')).sort(),
      ['findFirst', 'findFirstNotOf', 'findFirstOf', 'findLast', 'findLastNotOf', 'findLastOf']);
    assert.deepStrictEqual((await labels('  geo::')).sort(), ['Circle', 'Shape']);
    assert.deepStrictEqual((await labels('  Color::')).sort(), ['Green', 'Red']);
    const names = await labels('  ');
    for (const name of ['c', 'k', 's', 'col', 'scale', 'main', 'Color', 'geo', 'print', 'string', 'while']) {
      assert.ok(names.includes(name), name);
    }
    // Not in scope: another function's local, a namespace's names unqualified.
    assert.ok(!names.includes('round') && !names.includes('y') && !names.includes('Shape'));
  });
});

test('signature help lists every overload the engine would consider, with the active parameter', async () => {
  await withProject(async ({ client, file, request }) => {
    const help = async (line) => {
      const text = FOREST.replace('  Color col = Red;\n', `  Color col = Red;\n${line}\n`);
      await client.change(file('maps/forest.as'), [{ text }]);
      return request('textDocument/signatureHelp', 'maps/forest.as', { position: { line: 11, character: line.length } });
    };
    const scale = await help('  scale(1, ');
    assert.deepStrictEqual(scale.signatures.map((s) => s.label).sort(), ['void scale(float by)', 'void scale(int by)']);
    assert.strictEqual(scale.activeParameter, 1);
    const [param] = scale.signatures[0].parameters;
    assert.match(scale.signatures[0].label.slice(...param.label), /^(int|float) by$/);
    const method = await help('  c.area(');
    assert.deepStrictEqual(method.signatures.map((s) => s.label), ['float geo::Circle::area() const']);
  });
});

test('signature help in a whole call marks the overload the compiler picked', async () => {
  await withProject(async ({ request }) => {
    for (const [argument, picked] of [['1.5f', 'void scale(float by)'], ['2', 'void scale(int by)']]) {
      const position = at(FOREST, `scale(${argument})`, { offset: 6 + argument.length });
      const help = await request('textDocument/signatureHelp', 'maps/forest.as', { position });
      assert.strictEqual(help.signatures[help.activeSignature].label, picked, argument);
    }
  });
});

test('outline, workspace symbols, semantic tokens and inlay hints', async () => {
  await withProject(async ({ client, file, request }) => {
    await client.open(file('lib/shapes.as'), SHAPES);
    const outline = await request('textDocument/documentSymbol', 'lib/shapes.as', {});
    const tree = (list) => list.map((s) => (s.children && s.children.length ? [s.name, tree(s.children)] : s.name));
    assert.deepStrictEqual(tree(outline), [
      ['geo', [['Shape', ['area', 'sides']], ['Circle', ['r', 'Circle', 'area']]]],
      ['Color', ['Red', 'Green']], 'scale', 'scale',
    ]);
    assert.strictEqual(outline[2].detail, 'void scale(int by)');
    // A namespace spans its block, from its line on; its name is what is selected.
    const lines = SHAPES.split('\n');
    assert.deepStrictEqual([outline[0].range, outline[0].selectionRange], [
      { start: { line: 0, character: 0 }, end: { line: 11, character: 1 } },
      { start: { line: 0, character: 10 }, end: { line: 0, character: 13 } },
    ]);
    assert.strictEqual(lines[11], '}');
    const found = await client.connection.sendRequest('workspace/symbol', { query: 'circ' });
    assert.deepStrictEqual(found.map((s) => [s.name, s.containerName]).sort(),
      [['Circle', 'geo'], ['Circle', 'geo::Circle']]); // the class and its constructor

    const { data } = await request('textDocument/semanticTokens/full', 'maps/forest.as', {});
    const tokens = [];
    for (let i = 0, line = 0, character = 0; i < data.length; i += 5) {
      line += data[i];
      character = data[i] ? data[i + 1] : character + data[i + 1];
      tokens.push([line, character, data[i + 2], data[i + 3], data[i + 4]]);
    }
    // line 4: geo::Circle c; -> namespace, class, variable (declaration)
    assert.deepStrictEqual(tokens.filter((t) => t[0] === 4), [[4, 2, 3, 0, 0], [4, 7, 6, 1, 0], [4, 14, 1, 9, 1]]);
    // print is the host's
    assert.deepStrictEqual(tokens.filter((t) => t[0] === 9)[0], [9, 2, 5, 6, 4]);
    const ranged = await request('textDocument/semanticTokens/range', 'maps/forest.as',
      { range: { start: { line: 4, character: 0 }, end: { line: 4, character: 20 } } });
    assert.deepStrictEqual(ranged.data, [4, 2, 3, 0, 0, 0, 5, 6, 1, 0, 0, 7, 1, 9, 1]);

    const hints = await request('textDocument/inlayHint', 'maps/forest.as',
      { range: { start: { line: 0, character: 0 }, end: { line: 20, character: 0 } } });
    assert.deepStrictEqual(hints.map((h) => [h.position, h.label]), [[{ line: 5, character: 8 }, ': float']]);
  });
});

test('a host interface: its symbols hover, complete and are never renamed', async () => {
  const main = 'void main() {\n  game::Entity@ e = game::spawn(1);\n  game::log(e.health + game::level);\n}\n';
  const files = { 'game.cfg': GAME, 'tolvi.json': JSON.stringify({ roots: ['main.as'], config: 'game.cfg' }) };
  await withMain(files, main, async ({ client, file, request }) => {
    const hover = async (marker) => (await request('textDocument/hover', { position: at(main, marker) })).contents.value;
    const host = '\n\nRegistered by the host application';
    assert.strictEqual(await hover('spawn'), `\`\`\`angelscript\ngame::Entity@ game::spawn(int)\n\`\`\`${host}`);
    assert.strictEqual(await hover('health'), `\`\`\`angelscript\nint game::Entity::health\n\`\`\`${host}`);
    assert.strictEqual(await hover('level'), `\`\`\`angelscript\nint game::level\n\`\`\`${host}`);
    assert.strictEqual(await request('textDocument/definition', { position: at(main, 'spawn') }), null);
    const text = main.replace('}\n', '  e.\n}\n');
    await client.change(file, [{ text }]);
    const items = await request('textDocument/completion', { position: { line: 3, character: 4 } });
    assert.deepStrictEqual(items.items.map((i) => [i.label, i.detail]).sort(),
      [['health', 'int'], ['moveTo', 'void game::Entity::moveTo(float, float)']]);
    const scope = await request('textDocument/completion', { position: at(main, 'spawn') });
    assert.ok(scope.items.some((i) => i.label === 'log'));
  });
});

test('a declaration file: its symbols go to their declaration and hover with its comment', async () => {
  const api = `namespace game {
  // Something in the world, é😀.
  class Entity {
    // Hit points.
    int health;
    void moveTo(float x, float y);
  }
  // Makes one.
  Entity@ spawn(int kind);
  void log(int value);
  /* Logs a number. */
  void log(float value);
}
`;
  const main = 'void main() {\n  game::Entity@ e = game::spawn(1);\n  e.moveTo(1, 2);\n  game::log(e.health + 0.5f);\n}\n';
  const files = {
    'api/game.d.as': api,
    'tolvi.json': JSON.stringify({ roots: ['main.as'], config: ['standard', 'api/game.d.as'] }),
  };
  await withMain(files, main, async ({ dir, request: send }) => {
    const request = (method, marker) => send(method, { position: at(main, marker) });
    const cases = [
      // marker in main.as, the name it goes to in the declaration file (which occurrence), hover
      ['Entity@', ['Entity', 1], 'class game::Entity', 'Something in the world, é😀.'],
      ['spawn', ['spawn', 1], 'game::Entity@ game::spawn(int kind)', 'Makes one.'],
      ['moveTo', ['moveTo', 1], 'void game::Entity::moveTo(float x, float y)', ''],
      ['health', ['health', 1], 'int game::Entity::health', 'Hit points.'],
      ['log', ['log', 2], 'void game::log(float value)', 'Logs a number.'],
    ];
    for (const [marker, [name, n], declaration, comment] of cases) {
      assert.deepStrictEqual(await request('textDocument/definition', marker),
        { uri: uri(path.join(dir, 'api', 'game.d.as')), range: rangeOf(api, name, { n }) }, marker);
      const hover = await request('textDocument/hover', marker);
      assert.strictEqual(hover.contents.value,
        `\`\`\`angelscript\n${declaration}\n\`\`\`${comment ? `\n\n${comment}` : ''}` +
        `\n\nRegistered by the host application, declared in [api/game.d.as](${uri(path.join(dir, 'api', 'game.d.as'))})`, marker);
    }
    // Still the host's: not renamed.
    await assert.rejects(request('textDocument/prepareRename', 'spawn'), /declared by the host application/);
  });
});

test('positions count lines as the client does, where a lone CR ends one for it and not for the engine', async () => {
  const main = '// a lone\rCR\nint counter;\nvoid f() { counter = 1; }\n';
  await withMain({}, main, async ({ request }) => {
    // The client's lines: "// a lone", "CR", "int counter;", "void f() { counter = 1; }".
    const found = await request('textDocument/definition', { position: { line: 3, character: 12 } });
    assert.deepStrictEqual(found.range, { start: { line: 2, character: 4 }, end: { line: 2, character: 11 } });
  });
});

test('completion in a namespace offers its names unqualified, and in a method its class members', async () => {
  const main = 'namespace geo {\n  int limit = 3;\n  class Box {\n    int side;\n    void grow() {\n      \n    }\n  }\n}\n';
  await withMain({}, main, async ({ request }) => {
    const found = await request('textDocument/completion', { position: { line: 5, character: 6 } });
    const labels = found.items.map((i) => i.label);
    for (const name of ['limit', 'Box', 'side', 'grow', 'geo']) assert.ok(labels.includes(name), name);
  });
});

test('a construct call goes to the constructor the compiler chose, and names its class', async () => {
  const main = 'class Vec {\n  float x;\n  Vec() {}\n  Vec(float a, float b) { x = a + b; }\n}\nclass Plain { int n; }\n' +
    'void f() {\n  Vec v = Vec(1, 2);\n  Vec w = Vec();\n  Plain@ p = Plain();\n}\n';
  await withMain({}, main, async ({ dir, request }) => {
    const definition = async (marker, n) => (await request('textDocument/definition',
      { position: at(main, marker, { n }) })).range.start;
    assert.deepStrictEqual(await definition('Vec(1', 1), at(main, 'Vec(float'));
    assert.deepStrictEqual(await definition('Vec()', 2), at(main, 'Vec()'));
    // The engine's own default constructor: the class.
    assert.deepStrictEqual(await definition('Plain()', 1), at(main, 'Plain {'));
    const references = await request('textDocument/references',
      { position: at(main, 'Vec {'), context: { includeDeclaration: false } });
    assert.deepStrictEqual(references.map((l) => l.range.start).sort((a, b) => a.line - b.line || a.character - b.character),
      [at(main, 'Vec v'), at(main, 'Vec(1'), at(main, 'Vec w'), at(main, 'Vec()', { n: 2 })]);
    // Renaming at the call of the engine's default constructor renames the class.
    const { changes } = await request('textDocument/rename', { position: at(main, 'Plain()'), newName: 'Simple' });
    assert.deepStrictEqual(Object.values(changes).flat().map((e) => e.range.start).sort((a, b) => a.line - b.line),
      [at(main, 'Plain {'), at(main, 'Plain@'), at(main, 'Plain()')]);
    assertRenameCompiles(dir, changes, { from: 'Plain', to: 'Simple' });
  });
});

test('a virtual property is one symbol: hover, definition, references, rename, completion and tokens', async () => {
  const api = `class Image {
  // Its width in pixels.
  int get_Width() const property;
  void set_Width(int) property;
  int get_Height() const property;
}
`;
  const main = `namespace ui { funcdef void Handler(int code); }
class Manager {}
class Panel {
  Manager@ Owner { get final { return null; } }
  int Size { get { return 1; } set { } }
  int twice() { return Size + Size; }
}
void main(Image@ im, Panel@ p) {
  im.Width = im.Height;
  p.Size = p.Size + 1;
  Manager@ m = p.Owner;
  ui::Handler@ h;
}
`;
  const files = {
    'api/image.d.as': api,
    'tolvi.json': JSON.stringify({ roots: ['main.as'], config: ['standard', 'api/image.d.as'] }),
  };
  await withMain(files, main, async ({ client, dir, file, request }) => {
    const hover = async (marker, options) => (await request('textDocument/hover',
      { position: at(main, marker, options) })).contents.value;
    const block = (code, comment) => `\`\`\`angelscript\n${code}\n\`\`\`${comment ? `\n\n${comment}` : ''}`;
    const declared = `\n\nRegistered by the host application, declared in [api/image.d.as](${uri(path.join(dir, 'api', 'image.d.as'))})`;
    assert.strictEqual(await hover('Width'), block('int Image::Width { get; set; }', `Its width in pixels.${declared}`));
    assert.strictEqual(await hover('Height'), `${block('int Image::Height { get; }')}${declared}`);
    assert.strictEqual(await hover('Size', { n: 4 }), block('int Panel::Size { get; set; }'));
    assert.strictEqual(await hover('Owner', { n: 2 }), block('Manager@ Panel::Owner { get; }'));
    // A funcdef prints as it is declared.
    assert.strictEqual(await hover('Handler@'), block('funcdef void ui::Handler(int code)'));

    // The host's goes to its accessor, the script's to its name.
    assert.deepStrictEqual(await request('textDocument/definition', { position: at(main, 'Width') }),
      { uri: uri(path.join(dir, 'api', 'image.d.as')), range: rangeOf(api, 'get_Width') });
    assert.deepStrictEqual(await request('textDocument/definition', { position: at(main, 'Size', { n: 5 }) }),
      { uri: uri(file), range: rangeOf(main, 'Size') });

    const references = await request('textDocument/references',
      { position: at(main, 'Size'), context: { includeDeclaration: true } });
    const size = [1, 2, 3, 4, 5].map((n) => at(main, 'Size', { n }));
    const byPlace = (a, b) => a.line - b.line || a.character - b.character;
    assert.deepStrictEqual(references.map((l) => l.range.start).sort(byPlace), size);
    const { changes } = await request('textDocument/rename', { position: at(main, 'Size', { n: 3 }), newName: 'Extent' });
    assert.deepStrictEqual(changes[uri(file)].map((e) => e.range.start).sort(byPlace), size);
    assertRenameCompiles(dir, changes, { config: ['standard', 'api/image.d.as'], from: 'Size', to: 'Extent' });
    await assert.rejects(request('textDocument/rename', { position: at(main, 'Width'), newName: 'W' }),
      /declared by the host application/);

    const outline = await request('textDocument/documentSymbol', {});
    const panel = outline.find((s) => s.name === 'Panel');
    assert.deepStrictEqual(panel.children.map((s) => s.name), ['Owner', 'Size', 'twice']);

    // Properties, the host's (defaultLibrary), one without a set accessor readonly.
    const { data } = await request('textDocument/semanticTokens/full', {});
    const tokens = [];
    for (let i = 0, line = 0, character = 0; i < data.length; i += 5) {
      line += data[i];
      character = data[i] ? data[i + 1] : character + data[i + 1];
      tokens.push([line, character, data[i + 2], data[i + 3], data[i + 4]]);
    }
    assert.deepStrictEqual(tokens.filter((t) => t[0] === 8 && t[3] === 8), [[8, 5, 5, 8, 4], [8, 16, 6, 8, 6]]);

    const text = main.replace('  ui::Handler@ h;\n', '  ui::Handler@ h;\n  im.\n');
    await client.change(file, [{ text }]);
    const items = await request('textDocument/completion', { position: { line: 12, character: 5 } });
    assert.deepStrictEqual(items.items.map((i) => [i.label, i.kind]).sort(), [['Height', 5], ['Width', 5]]);
  });
});

// `text` with the edits of a rename (LSP ranges; the fixtures are ASCII,
// so characters are bytes) applied from its end.
function applyEdits(text, edits) {
  const lines = text.split('\n');
  const offset = ({ line, character }) => lines.slice(0, line).reduce((n, l) => n + l.length + 1, 0) + character;
  return [...edits].sort((a, b) => offset(b.range.start) - offset(a.range.start))
    .reduce((out, e) => out.slice(0, offset(e.range.start)) + e.newText + out.slice(offset(e.range.end)), text);
}

// The diagnostics of `roots` (relative paths) of a copy of `dir`, with
// `texts` (relative path -> text) in place of those files, checked against
// the config `specs` names, as lines; `rename` [word, new] rewrites their
// messages.
function compiledCopy(dir, roots, texts, specs, rename = null) {
  const files = {};
  const walk = (rel) => {
    for (const entry of fs.readdirSync(path.join(dir, rel), { withFileTypes: true })) {
      const name = path.join(rel, entry.name);
      if (entry.isDirectory()) walk(name);
      else files[name] = texts[name] ?? fs.readFileSync(path.join(dir, name), 'utf8');
    }
  };
  walk('');
  const copy = fixtureDir(files);
  return roots.flatMap((root) => {
    const db = new Database(specs ? { config: readConfigs(specs, copy) } : undefined);
    db.loadScript(path.join(copy, root), files[root]);
    db.build();
    return db.messages().map((m) => `${m.section && path.relative(copy, m.section)}:${m.row}:${m.col} ${m.type} ` +
      (rename ? m.message.replace(rename[0], rename[1]) : m.message));
  });
}

// Checks a rename's `changes` by compiling the renamed text: each of
// `roots` gives the diagnostics it gave before, the name `from` read as `to`.
function assertRenameCompiles(dir, changes, { roots = ['main.as'], config, from, to }) {
  const texts = {};
  for (const [u, edits] of Object.entries(changes)) {
    const name = path.relative(dir, new URL(u).pathname);
    texts[name] = applyEdits(fs.readFileSync(path.join(dir, name), 'utf8'), edits);
  }
  assert.deepStrictEqual(compiledCopy(dir, roots, texts, config),
    compiledCopy(dir, roots, {}, config, [new RegExp(`\\b${from}\\b`, 'g'), to]), `${from} -> ${to}`);
}

test('a rename compiles as the code did, or is refused with the reason', async () => {
  const cases = [
    // script, the name renamed (its nth occurrence), new name, edits made or the refusal
    ['int old = 1;\nvoid k(int p = old) {}\nvoid call() { k(); }\n', ['old', 1], 'fresh', 2],
    // From its use in the default argument, which definition finds too.
    ['int old = 1;\nvoid k(int p = old) {}\nvoid call() { k(); }\n', ['old', 2], 'fresh', 2],
    ['int base() { return 1; }\nvoid k(int p = base() + /* base */ base()) {}\nvoid call() { k(); k(2); }\n', ['base', 1], 'root', 3],
    ['enum E { First, Second }\nvoid k(E e = First) {}\nvoid call() { k(); k(Second); }\n', ['First', 1], 'Initial', 2],
    ['namespace ns { const int old = 1; void k(int p = old) {} }\nvoid call() { ns::k(); }\n', ['old', 1], 'fresh', 2],
    // A default argument that no call compiles resolved nothing.
    ['int old = 1;\nvoid k(int p = old) {}\n', ['old', 1], 'fresh', /'old' is named in a default argument of 'void k\(int p = old\)' that no call compiles/],
    // A member named in a mixin class's code is each mixing class's own.
    ['mixin class M { void mm() { counter++; } }\nclass A : M { int counter; }\nclass B : M { int counter; }\n' +
      'void f() { A a; a.mm(); B b; b.mm(); a.counter = 2; }\n', ['counter', 2], 'count', 4],
    ['mixin class M { void mm() { counter++; } }\nclass A : M { int counter; }\nclass B : M { int counter; }\n' +
      'void f() { A a; a.mm(); B b; b.mm(); }\n', ['counter', 1], 'count', 3],
    ['mixin class M { void mm() { bump(); } }\nclass A : M { void bump() {} }\nclass B : M { void bump() {} }\n' +
      'void f() { A a; a.mm(); B b; b.bump(); }\n', ['bump', 3], 'poke', 4],
    ['mixin class M { int shared = 0; }\nclass A : M {}\nclass B : M {}\nvoid f() { A a; B b; a.shared = b.shared; }\n', ['shared', 2], 'common', 3],
    // What renaming always did, held to the same test.
    ['class Shape { float area() { return 0; } }\nclass Disc : Shape { float area() override { return 1; } }\n' +
      'void f(Shape@ s, Disc@ d) { s.area(); d.area(); }\n', ['area', 3], 'size', 4],
    ['void f(int count) { int twice = count * 2; count = twice; }\n', ['count', 2], 'n', 3],
  ];
  for (const [main, [marker, n], newName, expected] of cases) {
    await withMain({}, main, async ({ dir, request }) => {
      const what = `${marker} #${n} in ${JSON.stringify(main)}`;
      const position = at(main, marker, { n });
      const asked = request('textDocument/rename', { position, newName });
      if (expected instanceof RegExp) {
        await assert.rejects(asked, (error) => expected.test(error.message), what);
        return;
      }
      const { changes } = await asked;
      const edits = Object.values(changes).flat();
      assert.strictEqual(edits.length, expected, `${what}: ${JSON.stringify(edits)}`);
      assertRenameCompiles(dir, changes, { from: marker, to: newName });
      // Definition from each place renamed goes to a declaration renamed.
      const declared = await request('textDocument/definition', { position });
      for (const place of [].concat(declared)) {
        assert.ok(edits.some((e) => JSON.stringify(e.range) === JSON.stringify(place.range)), `${what}: ${JSON.stringify(place)}`);
      }
    });
  }
});

test('definition from a mixin class\'s code goes to the member of each class that mixes it in', async () => {
  const main = 'mixin class M { void mm() { counter++; } }\nclass A : M { int counter; }\nclass B : M { int counter; }\n';
  await withMain({}, main, async ({ request, file }) => {
    const places = await request('textDocument/definition', { position: at(main, 'counter') });
    assert.deepStrictEqual(places.map((p) => [p.uri, p.range.start]).sort(), [
      [uri(file), at(main, 'counter', { n: 2 })], [uri(file), at(main, 'counter', { n: 3 })]]);
  });
});

test('a documentation file gives hover its comments and parameter names, and definition its places', async () => {
  const docs = `#pragma documentation
// Writes a line to the console.
void print(const string &in line);
// Not there any more.
void println(const string &in line);
`;
  const main = 'void main() {\n  print("hello");\n}\n';
  await withMain({ 'tolvi.json': JSON.stringify({ roots: ['main.as'], config: ['standard', 'api/docs.d.as'] }),
    'api/docs.d.as': docs }, main, async ({ client, dir, request }) => {
    const position = at(main, 'print');
    const hover = await request('textDocument/hover', { position });
    assert.ok(hover.contents.value.startsWith(
      '```angelscript\nvoid print(const string&in line)\n```\n\nWrites a line to the console.'), hover.contents.value);
    assert.match(hover.contents.value, /declared in \[api\/docs\.d\.as\]/);
    const definition = await request('textDocument/definition', { position });
    assert.deepStrictEqual([definition.uri, definition.range.start], [uri(path.join(dir, 'api', 'docs.d.as')),
      { line: 2, character: 5 }]);
    // What matches nothing is shown on its line, as information.
    const stale = await client.waitFor(path.join(dir, 'api', 'docs.d.as'), (d) => d.length > 0);
    assert.deepStrictEqual(stale.map((d) => [d.range.start.line, d.severity, d.message]), [[4, 3,
      "Nothing registered matches 'void println(const string &in line)': this documentation is stale"]]);
  });
});

test('implementation, the type hierarchy and the call hierarchy, from what the compiler resolved', async () => {
  const shapes = `interface Shape { float area() const; }
class Square : Shape {
  float side = 1;
  float area() const { return side * side; }
}
class Tile : Square {
  float area() const { return 2 * side; }
}
float total(Shape@ s) { return s.area(); }
`;
  const main = '#include "lib/shapes.as"\nvoid main() {\n  Square sq;\n  float a = total(sq) + total(sq);\n}\n';
  await withMain({ 'lib/shapes.as': shapes }, main, async ({ dir, request }) => {
    const lib = uri(path.join(dir, 'lib', 'shapes.as'));
    const inLib = (method, marker, options, extra) => request(method, { textDocument: { uri: lib },
      position: at(shapes, marker, options), ...extra });
    const places = (list) => list.map((l) => `${l.range.start.line}:${l.range.start.character}`).sort();
    const where = (marker, options) => { const p = at(shapes, marker, options); return `${p.line}:${p.character}`; };
    assert.deepStrictEqual(places(await inLib('textDocument/implementation', 'Shape')),
      [where('Square'), where('Tile')].sort());
    assert.deepStrictEqual(places(await inLib('textDocument/implementation', 'area')),
      [where('area', { n: 2 }), where('area', { n: 3 })].sort());

    const [square] = await request('textDocument/prepareTypeHierarchy', { position: at(main, 'Square') });
    assert.deepStrictEqual([square.name, square.uri, square.selectionRange.start], ['Square', lib, at(shapes, 'Square')]);
    const names = (items) => items.map((i) => i.name).sort();
    assert.deepStrictEqual(names(await request('typeHierarchy/supertypes', { item: square })), ['Shape']);
    assert.deepStrictEqual(names(await request('typeHierarchy/subtypes', { item: square })), ['Tile']);

    const [total] = await request('textDocument/prepareCallHierarchy', { position: at(main, 'total') });
    assert.strictEqual(total.detail, 'float total(Shape@ s)');
    const incoming = await request('callHierarchy/incomingCalls', { item: total });
    assert.deepStrictEqual(incoming.map((c) => [c.from.name, c.fromRanges.map((r) => r.start)]),
      [['main', [at(main, 'total'), at(main, 'total', { n: 2 })]]]);
    const outgoing = await request('callHierarchy/outgoingCalls', { item: total });
    assert.deepStrictEqual(outgoing.map((c) => c.to.detail), ['float Shape::area() const']);
  });
});

test('folding and selection ranges, and includes as links to the files the engine resolves', async () => {
  const main = [
    '#include "lib/a.as"',
    '#include "lib/b.as"',
    '#if DEBUG',
    'void debug() {}',
    '#endif',
    '/* A block',
    '   comment */',
    'void main() {',
    '  int count = 1;',
    '  if (count > 0) {',
    '    count++;',
    '  }',
    '}',
    '',
  ].join('\n');
  await withMain({ 'lib/a.as': 'int a;\n', 'lib/b.as': 'int b;\n' }, main, async ({ dir, request }) => {
    const folds = await request('textDocument/foldingRange', {});
    assert.deepStrictEqual(folds.map((f) => [f.startLine, f.endLine, f.kind]).sort((x, y) => x[0] - y[0]),
      [[0, 1, 'imports'], [2, 4, 'region'], [5, 6, 'comment'], [7, 11, undefined], [9, 10, undefined]]);

    const [selection] = await request('textDocument/selectionRange', { positions: [at(main, 'count++', { offset: 2 })] });
    const chain = [];
    for (let s = selection; s; s = s.parent) chain.push([s.range.start.line, s.range.start.character, s.range.end.line, s.range.end.character]);
    assert.deepStrictEqual(chain, [[10, 4, 10, 9], [10, 4, 10, 12], [9, 18, 11, 2], [9, 17, 11, 3], [7, 13, 12, 0],
      [7, 12, 12, 1], [0, 0, 13, 0]]);

    const links = await request('textDocument/documentLink', {});
    assert.deepStrictEqual(links.map((l) => [l.range, l.target]), ['a', 'b'].map((name, line) => [
      { start: { line, character: 10 }, end: { line, character: 18 } }, uri(path.join(dir, 'lib', `${name}.as`))]));
    const definition = await request('textDocument/definition', { position: { line: 1, character: 3 } });
    assert.strictEqual(definition.uri, uri(path.join(dir, 'lib', 'b.as')));
  });
});

test('code actions: the missing include, the name meant, an unused local', async () => {
  const main = 'void main() {\n  Square sq;\n  int unused = 3;\n  float a = totl(sq);\n  helper();\n}\n';
  const files = {
    'lib/shapes.as': 'class Square {}\nfloat total(Square@ s) { return 1; }\n',
    'lib/helper.as': 'void helper() {}\n',
    'tolvi.json': JSON.stringify({ roots: ['main.as', 'lib/*.as'] }),
  };
  await withMain(files, `#include "lib/shapes.as"\n${main}`, async ({ client, file, request }) => {
    const text = `#include "lib/shapes.as"\n${main}`;
    const diagnostics = await client.waitFor(file, (d) => d.length >= 2);
    const actions = await request('textDocument/codeAction', {
      range: { start: { line: 0, character: 0 }, end: { line: 6, character: 0 } }, context: { diagnostics },
    });
    const titles = actions.map((a) => a.title);
    for (const title of ['Add #include "lib/helper.as"', "Change to 'total'", "Remove the unused variable 'unused'"]) {
      assert.ok(titles.includes(title), `${title} in ${JSON.stringify(titles)}`);
    }
    const edit = (title) => Object.values(actions.find((a) => a.title === title).edit.changes)[0][0];
    assert.deepStrictEqual(edit('Add #include "lib/helper.as"'),
      { range: { start: { line: 1, character: 0 }, end: { line: 1, character: 0 } }, newText: '#include "lib/helper.as"\n' });
    assert.deepStrictEqual(edit("Change to 'total'"), { range: rangeOf(text, 'totl'), newText: 'total' });
    assert.deepStrictEqual(edit("Remove the unused variable 'unused'").range,
      { start: { line: 3, character: 0 }, end: { line: 4, character: 0 } });
  });
});

test('a file renamed or moved in the editor has the includes that name it follow', async () => {
  const main = '#include "lib/shapes.as"\n#include "lib/other.as"\nvoid main() {}\n';
  const files = { 'lib/shapes.as': 'int s;\n', 'lib/other.as': '#include "shapes.as"\nint o;\n' };
  await withMain(files, main, async ({ client, dir }) => {
    const edit = await client.connection.sendRequest('workspace/willRenameFiles', { files: [{
      oldUri: uri(path.join(dir, 'lib', 'shapes.as')), newUri: uri(path.join(dir, 'geometry', 'shapes.as')),
    }] });
    const changes = Object.fromEntries(Object.entries(edit.changes).map(([u, list]) =>
      [path.relative(dir, new URL(u).pathname), list.map((e) => [e.range.start.line, e.range.start.character, e.newText])]));
    assert.deepStrictEqual(changes, { 'main.as': [[0, 10, 'geometry/shapes.as']], 'lib/other.as': [[0, 10, '../geometry/shapes.as']] });
  });
});

test('hover says what the host declares and where, and writes types as the code around would', async () => {
  const api = 'namespace game {\n  // A thing.\n  class Entity {}\n  Entity@ spawn();\n}\n';
  const main = 'namespace game {\n  class Box {}\n  void main() {\n    Box b;\n    Entity@ e = spawn();\n    auto f = e;\n  }\n}\n';
  const files = {
    'api/game.d.as': api,
    'tolvi.json': JSON.stringify({ roots: ['main.as'], config: ['standard', 'api/game.d.as'] }),
  };
  await withMain(files, main, async ({ dir, request }) => {
    const hover = async (marker) => (await request('textDocument/hover', { position: at(main, marker) })).contents.value;
    assert.strictEqual(await hover('b;'), '```angelscript\nBox b\n```');
    const declared = `Registered by the host application, declared in [api/game.d.as](${uri(path.join(dir, 'api', 'game.d.as'))})`;
    assert.strictEqual(await hover('spawn'), `\`\`\`angelscript\nEntity@ spawn()\n\`\`\`\n\n${declared}`);
    assert.strictEqual(await hover('Entity@'), `\`\`\`angelscript\nclass Entity\n\`\`\`\n\nA thing.\n\n${declared}`);
    const hints = await request('textDocument/inlayHint',
      { range: { start: { line: 0, character: 0 }, end: { line: 9, character: 0 } } });
    assert.deepStrictEqual(hints.map((h) => h.label), [': Entity@']);
  });
});
