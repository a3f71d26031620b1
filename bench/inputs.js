'use strict';
// The benchmarks' inputs, written once to a folder that every run reads:
//   big.as       about 16 MiB of ordinary code, functions of 400 statements
//   line.as      a one-function script
//   project/     main.as including 19 files, each a class and a function,
//                one with a warning and one with an error
// and, for the engine's growth with the input (scaledProject, lines):
//   a project of N files, main.as including the others, each with a
//   namespace, an interface, a class, a funcdef and functions, every 50th
//   with a warning and every 100th with an error;
//   one section of about N lines of the same kinds of code.
const fs = require('fs');
const os = require('os');
const path = require('path');

function bigSection() {
  const body = [];
  for (let j = 0; j < 400; j++) body.push(`    total += (i * ${j} + 3) % 7;`);
  const parts = [];
  let size = 0;
  for (let i = 0; size < 16 << 20; i++) {
    const f = `int f${i}(int i)\n{\n    int total = 0;\n${body.join('\n')}\n    return total;\n}\n`;
    parts.push(f);
    size += f.length;
  }
  return parts.join('');
}

function writeProject(dir) {
  fs.mkdirSync(dir);
  const includes = [];
  for (let i = 1; i < 20; i++) {
    const extra = i === 7 ? 'int w = 2.5;' : i === 13 ? 'undefinedName;' : '';
    fs.writeFileSync(path.join(dir, `part${i}.as`), `class Part${i}\n{\n  int value = ${i};\n` +
      `  int twice() const { return value * 2; }\n}\n\nint use${i}(int x)\n{\n  Part${i} p;\n` +
      `  int sum = 0;\n  for (int k = 0; k < x; k++) sum += p.twice() + k;\n  ${extra}\n  return sum;\n}\n`);
    includes.push(`#include "part${i}.as"`);
  }
  const calls = Array.from({ length: 19 }, (_, i) => `use${i + 1}(3)`).join(' + ');
  fs.writeFileSync(path.join(dir, 'main.as'), `${includes.join('\n')}\n\nint main()\n{\n  return ${calls};\n}\n`);
}

// One file's worth of declarations, about 30 lines; `i` makes its names
// distinct.
function unit(i) {
  const flaw = i % 100 === 99 ? `  missing${i}();\n` : i % 50 === 49 ? '  int w = 2.5;\n' : '';
  return `namespace n${i}\n{\n  funcdef int Op${i}(int);\n  interface IShape${i}\n  {\n` +
    `    int area() const;\n  }\n  int twice${i}(int x) { return x * 2; }\n}\n\n` +
    `class Shape${i} : n${i}::IShape${i}\n{\n  int side = ${i % 7 + 1};\n` +
    `  int area() const { return side * side; }\n  void grow(int by) { side += by; }\n}\n\n` +
    `int use${i}(int x)\n{\n  Shape${i} s;\n  n${i}::Op${i}@ op = @n${i}::twice${i};\n` +
    `  int sum = 0;\n  for (int k = 0; k < x; k++) sum += s.area() + op(k);\n${flaw}  return sum;\n}\n`;
}

// main.as and `files - 1` files it includes, in `dir`; returns main.as.
function scaledProject(dir, files) {
  fs.mkdirSync(dir, { recursive: true });
  const includes = [];
  for (let i = 1; i < files; i++) {
    fs.writeFileSync(path.join(dir, `unit${i}.as`), unit(i));
    includes.push(`#include "unit${i}.as"`);
  }
  const main = path.join(dir, 'main.as');
  fs.writeFileSync(main, `${includes.join('\n')}\n\nint main()\n{\n  return ${files > 1 ? 'use1(3)' : '0'};\n}\n`);
  return main;
}

// One section of about `count` lines.
function lines(count) {
  const parts = [];
  for (let i = 0, total = 0; total < count; i++) {
    const code = unit(i);
    parts.push(code);
    total += code.split('\n').length - 1;
  }
  return parts.join('');
}

// One enum of `count` values and functions using each of them by name,
// unqualified and through the enum, a hundred to a function.
function enumUses(count) {
  const values = Array.from({ length: count }, (_, i) => `V${i} = ${i}`);
  const parts = [`enum Big\n{\n  ${values.join(',\n  ')}\n}\n`];
  for (let start = 0; start < count; start += 100) {
    const uses = [];
    for (let i = start; i < Math.min(start + 100, count); i++) uses.push(`  sum += V${i} + Big::V${count - 1 - i};`);
    parts.push(`int use${start}()\n{\n  int sum = 0;\n${uses.join('\n')}\n  return sum;\n}\n`);
  }
  return parts.join('');
}

// A mod's script tree: `roots` small map scripts under scripts/maps/,
// each including the mod's shared library by relative path and a few
// scripts of the searched include folder scripts/include/** by file name,
// with a tolvi.json checking every map against the standard interface.
// Returns { dir, roots, includeFolder }.
function modTree(dir, roots = 520) {
  const write = (file, text) => {
    fs.mkdirSync(path.dirname(path.join(dir, file)), { recursive: true });
    fs.writeFileSync(path.join(dir, file), text);
  };
  const libraries = ['entity', 'player', 'team', 'timer', 'sound', 'effects', 'inventory', 'score', 'messages', 'spawn',
    'triggers', 'doors', 'vehicles', 'weather', 'save'];
  for (const [i, name] of libraries.entries()) {
    const Name = name[0].toUpperCase() + name.slice(1);
    write(`scripts/lib/${name}.as`, `// The mod's ${name} helpers
namespace ${Name}
{
  enum State { Idle, Active, Done }
  int count = 0;

  class Record
  {
    string name;
    int value = ${i};
    State state = Idle;
    array<int> history;
    Record() {}
    Record(const string &in n, int v) { name = n; value = v; }
    void push(int v) { history.insertLast(v); value += v; if (value > 100) state = Done; }
    int total() const { int sum = 0; for (uint k = 0; k < history.length(); k++) sum += history[k]; return sum; }
    string describe() const { return name + ": " + value + " (" + history.length() + ")"; }
  }

  array<Record@> records;

  Record@ add(const string &in n, int v)
  {
    Record r(n, v);
    records.insertLast(r);
    count++;
    return r;
  }

  Record@ find(const string &in n)
  {
    for (uint k = 0; k < records.length(); k++)
      if (records[k].name == n) return records[k];
    return null;
  }

  int sum()
  {
    int total = 0;
    for (uint k = 0; k < records.length(); k++) total += records[k].total();
    return total;
  }
}
`);
  }
  write('scripts/lib/base.as', `// Everything a map script needs.\n${libraries.map((name) => `#include "${name}.as"`).join('\n')}

interface IMapScript
{
  void start();
  void think(float dt);
}

class MapScript : IMapScript
{
  string title;
  float elapsed = 0;
  MapScript(const string &in t) { title = t; }
  void start() { Entity::add(title, 1); }
  void think(float dt) { elapsed += dt; }
}
`);
  const kinds = { weapons: ['crowbar', 'pistol', 'shotgun', 'rifle', 'grenade', 'rocket'],
    monsters: ['zombie', 'soldier', 'alien', 'turret', 'drone', 'boss'], util: ['math', 'strings', 'lists', 'random'] };
  write('scripts/include/weapons/weapon_base.as', `#include "util_math.as"
class WeaponBase
{
  string name;
  int ammo = 0;
  float damage = 1;
  WeaponBase(const string &in n, float d) { name = n; damage = d; }
  bool fire() { if (ammo <= 0) return false; ammo--; return true; }
  float hit(float distance) const { return Util::clamp(damage - distance * 0.1f, 0, damage); }
}
`);
  write('scripts/include/monsters/monster_base.as', `#include "util_math.as"
class MonsterBase
{
  string kind;
  int health = 100;
  MonsterBase(const string &in k, int h) { kind = k; health = h; }
  bool hurt(float amount) { health -= int(amount); return health <= 0; }
}
`);
  for (const [folder, names] of Object.entries(kinds)) {
    for (const [i, name] of names.entries()) {
      const file = `${folder === 'util' ? 'util' : folder.slice(0, -1)}_${name}.as`;
      if (folder === 'util') {
        write(`scripts/include/util/${file}`, `namespace Util
{
  ${name === 'math' ? 'float clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }' : ''}
  int ${name}Count = ${i};
  int ${name}Of(const array<int>@ list) { int n = 0; for (uint k = 0; k < list.length(); k++) n += list[k] % ${i + 2}; return n; }
}
`);
      } else {
        const base = folder === 'weapons' ? 'WeaponBase' : 'MonsterBase';
        const Name = name[0].toUpperCase() + name.slice(1);
        write(`scripts/include/${folder}/${file}`, `#include "${folder === 'weapons' ? 'weapon_base.as' : 'monster_base.as'}"
class ${Name} : ${base}
{
  ${Name}() { super("${name}", ${i + 1}); }
  int level = ${i};
}
`);
      }
    }
  }
  const rootFiles = [];
  for (let r = 0; r < roots; r++) {
    const weapon = kinds.weapons[r % 6];
    const monster = kinds.monsters[(r * 7) % 6];
    const Weapon = weapon[0].toUpperCase() + weapon.slice(1);
    const Monster = monster[0].toUpperCase() + monster.slice(1);
    const util = kinds.util[r % 4];
    const file = `scripts/maps/c${Math.floor(r / 50)}/map${String(r).padStart(3, '0')}.as`;
    const flaw = r % 40 === 39 ? '    int lost = 2.5;\n' : r % 97 === 96 ? '    undefinedName();\n' : '';
    write(file, `// Map ${r}
#include "../../lib/base.as"
#include "weapon_${weapon}.as"
#include "monster_${monster}.as"
#include "util_${util}.as"

enum Phase${r} { Intro, Fight, Outro }

class Map${r} : MapScript
{
  Phase${r} phase = Intro;
  array<${Monster}@> monsters;
  ${Weapon} weapon;
  Map${r}() { super("map ${r}"); }

  void start()
  {
    MapScript::start();
    for (int k = 0; k < ${r % 5 + 2}; k++) monsters.insertLast(${Monster}());
    weapon.ammo = ${r % 30};
    Score::add("map${r}", 0);
  }

  void think(float dt)
  {
    MapScript::think(dt);
    if (phase == Intro && elapsed > 3) phase = Fight;
    for (uint k = 0; k < monsters.length(); k++)
    {
      if (weapon.fire() && monsters[k].hurt(weapon.hit(float(k))))
        Score::find("map${r}").push(1);
    }
${flaw}    if (monsters.length() == 0) phase = Outro;
  }
}

Map${r} map;
void MapInit() { map.start(); Timer::add("tick", ${r}); }
`);
    rootFiles.push(path.join(dir, file));
  }
  write('tolvi.json', JSON.stringify({ roots: ['scripts/maps/**/*.as'], includePaths: ['scripts/include/**'], config: 'standard' }, null, 2));
  return { dir, roots: rootFiles, includeFolder: path.join(dir, 'scripts', 'include') };
}

function prepareInputs() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-bench-'));
  fs.writeFileSync(path.join(dir, 'big.as'), bigSection());
  fs.writeFileSync(path.join(dir, 'line.as'), 'int f(int x) { return x + 1; }');
  writeProject(path.join(dir, 'project'));
  return dir;
}

module.exports = { prepareInputs, scaledProject, lines, unit, enumUses, modTree };
