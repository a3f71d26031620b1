'use strict';
// The language server's include graph: what it keeps between changes must
// be what a graph built afresh finds.
const test = require('node:test');
const assert = require('node:assert');
const { IncludeGraph } = require('../lib/include-graph');

const FILES = ['a', 'b', 'c', 'd', 'e', 'f'].map((name) => `/w/${name}.as`);

// A text that includes `targets`, some of them only under `#if X`.
const textOf = (targets, guarded = []) => [
  ...targets.map((t) => `#include "${t.slice(3)}"`),
  ...guarded.map((t) => `#if X\n#include "${t.slice(3)}"\n#endif`),
  'void f() {}',
].join('\n');

test('roots found for a file stay right through every change of the includes above it', () => {
  // A fixed pseudo-random sequence of edits, each compared with a fresh graph.
  let seed = 7;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return Math.floor(seed / 65536) % n;
  };
  const kept = new IncludeGraph();
  const texts = new Map();
  for (let step = 0; step < 400; step++) {
    const file = FILES[random(FILES.length)];
    if (random(10) === 0) {
      texts.delete(file);
      kept.delete(file);
    } else {
      const pick = () => FILES.filter(() => random(4) === 0);
      texts.set(file, textOf(pick(), pick()));
      kept.set(file, texts.get(file), `v${step}`);
    }
    const fresh = new IncludeGraph();
    for (const [name, text] of texts) fresh.set(name, text, 'x');
    for (const defines of [new Set(), new Set(['X'])]) {
      for (const probe of FILES) {
        assert.deepStrictEqual(kept.tops(probe, defines).slice().sort(), fresh.tops(probe, defines).slice().sort(),
          `step ${step}, ${probe}, ${[...defines]}`);
      }
    }
  }
});

test('an edit resolves only the includes it brings; retargeting resolves them all', () => {
  const asked = [];
  const graph = new IncludeGraph({ resolve: (include, from) => { asked.push(include); return `/w/${include}`; } });
  const names = Array.from({ length: 50 }, (_, i) => `/w/lib${i}.as`);
  graph.set('/w/root.as', textOf(names), 'v1');
  assert.strictEqual(asked.length, names.length);
  asked.length = 0;
  // Typing in the body, then adding an include and dropping another.
  graph.set('/w/root.as', `${textOf(names)}\nint x;`, 'open');
  assert.deepStrictEqual(asked, []);
  graph.set('/w/root.as', textOf([...names.slice(1), '/w/new.as']), 'open');
  assert.deepStrictEqual(asked, ['new.as']);
  assert.deepStrictEqual(graph.tops('/w/new.as', new Set()), ['/w/root.as']);
  assert.deepStrictEqual(graph.tops(names[0], new Set()), [names[0]]);
  asked.length = 0;
  graph.retarget();
  assert.strictEqual(asked.length, names.length);
});

test('a chain of many thousand files is walked without running out of stack', () => {
  const graph = new IncludeGraph();
  const count = 20000;
  for (let i = 0; i < count; i++) graph.set(`/w/f${i}.as`, i ? `#include "f${i - 1}.as"\n` : '', 'x');
  const closure = [...graph.closure(`/w/f${count - 1}.as`)];
  assert.strictEqual(closure.length, count);
  assert.deepStrictEqual([closure[0], closure[count - 1]], ['/w/f0.as', `/w/f${count - 1}.as`]);
  assert.deepStrictEqual(graph.tops('/w/f0.as', new Set()), [`/w/f${count - 1}.as`]);
});
