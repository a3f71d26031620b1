'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const os = require('os');
const { execFile, execFileSync } = require('child_process');
const { loadProject } = require('tolvi/project');
const { version } = require('../package.json');
const { fixtureDir, sdkDir } = require('./helpers');

const root = path.join(__dirname, '..');
const cli = path.join(root, 'bin', 'tolvi-check');
const fixtures = 'test/fixtures/cli';
const report = path.join(root, 'examples', 'lib', 'report.as');
// Text output names files relative to the current directory.
const shownReport = 'examples/lib/report.as';

function run(args, env = {}, cwd = root) {
  return new Promise((resolve) => {
    execFile(process.execPath, [cli, ...args], { cwd, env: { ...process.env, ...env } },
      (error, stdout, stderr) => resolve({ code: error ? error.code : 0, stdout, stderr }));
  });
}

test('text output is gcc-style, and the exit code says whether there were errors', async () => {
  const cases = [
    [['examples/main.as'], 1, [
      `${shownReport}:1:1: info: Compiling int report(float)`,
      `${shownReport}:4:19: warning: Float value truncated in implicit conversion to integer`,
      `${shownReport}:5:19: error: No matching symbol 'limit'`,
      '1 error, 1 warning',
    ]],
    [['--quiet', 'examples/main.as'], 1, [`${shownReport}:5:19: error: No matching symbol 'limit'`, '1 error, 0 warnings']],
    [[`${fixtures}/clean.as`], 0, []],
    [[`${fixtures}/warning.as`], 0, [
      `${fixtures}/warning.as:1:1: info: Compiling int f(float)`,
      `${fixtures}/warning.as:3:13: warning: Float value truncated in implicit conversion to integer`,
      '0 errors, 1 warning',
    ]],
    // What fails the check is shown, and the last line says why it fails.
    [['--werror', '--quiet', `${fixtures}/warning.as`], 1, [
      `${fixtures}/warning.as:3:13: warning: Float value truncated in implicit conversion to integer`,
      '0 errors, 1 warning; with --werror, warnings fail the check',
    ]],
    [['--werror', 'examples/main.as', `${fixtures}/warning.as`], 1, [
      `${shownReport}:1:1: info: Compiling int report(float)`,
      `${shownReport}:4:19: warning: Float value truncated in implicit conversion to integer`,
      `${shownReport}:5:19: error: No matching symbol 'limit'`,
      `${fixtures}/warning.as:1:1: info: Compiling int f(float)`,
      `${fixtures}/warning.as:3:13: warning: Float value truncated in implicit conversion to integer`,
      '1 error, 2 warnings; with --werror, warnings fail the check',
    ]],
    // An empty root holds nothing to build, which is no error.
    [[`${fixtures}/empty.as`], 0, []],
    [[`${fixtures}/clean.as`, `${fixtures}/clean.as`], 0, []],
  ];
  for (const [args, code, lines] of cases) {
    const result = await run(args);
    assert.strictEqual(result.code, code, args.join(' '));
    assert.deepStrictEqual(result.stdout.split('\n').filter(Boolean), lines, args.join(' '));
    assert.strictEqual(result.stderr, '');
  }
});

test('--format json prints the diagnostics as messages returns them', async () => {
  const { code, stdout } = await run(['--format', 'json', 'examples/main.as']);
  assert.strictEqual(code, 1);
  const messages = JSON.parse(stdout);
  assert.deepStrictEqual(messages[2], { section: report, row: 5, col: 19, type: 0, message: "No matching symbol 'limit'" });
  assert.deepStrictEqual(JSON.parse((await run(['--format', 'json', '--quiet', `${fixtures}/warning.as`])).stdout), []);
});

test('the code of a mixin class is reported once, with the classes that share it, in every format', async () => {
  const dir = fixtureDir({
    'tolvi.json': '{"roots": ["maps/*.as"]}',
    'lib/mixin.as': 'mixin class Base {\n  int hp = undefinedHp;\n  void hit() { undefinedHit(); }\n}\n',
    'maps/a.as': '#include "../lib/mixin.as"\nclass Orc : Base {}\nclass Elf : Base {}\n',
    'maps/b.as': '#include "../lib/mixin.as"\nclass Imp : Base {}\n',
  });
  const shared = (classes) => `In the classes ${classes}: the code of a mixin class is compiled in each class that includes it`;
  const text = await run([], {}, dir);
  assert.strictEqual(text.code, 1);
  assert.deepStrictEqual(lines(text.stdout), [
    'maps/a.as:2:7: info: Compiling Orc::Orc()',
    "lib/mixin.as:2:12: error: No matching symbol 'undefinedHp'",
    `lib/mixin.as:2:12: info: ${shared('Orc, Elf, Imp')}`,
    'lib/mixin.as:3:3: info: Compiling void Orc::hit()',
    "lib/mixin.as:3:16: error: No matching symbol 'undefinedHit'",
    `lib/mixin.as:3:16: info: ${shared('Orc, Elf, Imp')}`,
  ]);
  assert.match(text.stdout, /\n2 errors, 0 warnings\n$/);
  const json = JSON.parse((await run(['--format', 'json'], {}, dir)).stdout);
  assert.deepStrictEqual(json.map((m) => m.message), lines(text.stdout).map((l) => l.replace(/^.*?: \w+: /, '')));
  const github = lines((await run(['--format', 'github'], {}, dir)).stdout).filter((line) => line.startsWith('::error'));
  assert.strictEqual(github.length, 2);
  assert.ok(github.every((line) => line.endsWith(shared('Orc, Elf, Imp'))), github.join('\n'));
  const sarif = JSON.parse((await run(['--format', 'sarif'], {}, dir)).stdout).runs[0].results;
  assert.deepStrictEqual(sarif.filter((r) => r.level === 'error').map((r) => [r.message.text,
    r.relatedLocations.map((l) => l.message.text)]), [
    ["No matching symbol 'undefinedHp'", [shared('Orc, Elf, Imp')]],
    ["No matching symbol 'undefinedHit'", ['Compiling void Orc::hit()', shared('Orc, Elf, Imp')]],
  ]);
  // Only the code one class compiles keeps its own lines.
  const one = await run(['maps/b.as'], {}, dir);
  assert.ok(!one.stdout.includes('In the classes'), one.stdout);
});

test('a prelude is compiled into every root before its own code, and reported once on its own file', async () => {
  const dir = fixtureDir({
    'tolvi.json': JSON.stringify({ roots: ['**/*.as', { files: ['tools/*.as'], prelude: [] }], prelude: 'host/base.as' }),
    'host/base.as': 'class ScriptBaseEntity {\n  int health;\n  void think() { int x = 1.5; }\n}\n',
    'host/other.as': 'const int thisScript = 1;\n',
    'scripts/orc.as': 'class Orc : ScriptBaseEntity { void f() { health = 2; } }\n',
    'scripts/elf.as': 'class Elf : ScriptBaseEntity {}\n',
    'tools/tool.as': 'void f() { ScriptBaseEntity e; }\n',
  });
  const project = await run([], {}, dir);
  assert.deepStrictEqual(lines(project.stdout), [
    'host/base.as:3:3: info: Compiling void ScriptBaseEntity::think()',
    'host/base.as:3:26: warning: Implicit conversion of value is not exact',
    'tools/tool.as:1:1: info: Compiling void f()',
    "tools/tool.as:1:12: error: Identifier 'ScriptBaseEntity' is not a data type",
  ]);
  // On the command line, in order, over the project's.
  const given = await run(['--prelude', 'host/other.as', '--prelude', 'host/base.as', 'scripts/orc.as'], {}, dir);
  assert.deepStrictEqual([given.code, lines(given.stdout).length], [0, 2]);
  const missing = await run(['--no-project', '--prelude', 'none.as', 'scripts/orc.as'], {}, dir);
  assert.strictEqual(missing.code, 2);
  assert.match(missing.stderr, /^tolvi-check: \/\S+\/none\.as: cannot read the prelude: ENOENT/);
});

test('bad usage and unreadable files exit with 2 and say why in one line', async () => {
  const help = ' (see tolvi-check --help)\n';
  const cases = [
    [[], `no files to check, and no tolvi.json in ${root} or a parent${help}`],
    [['--no-project'], `no files to check${help}`],
    [['--bogus', 'a.as'], `unknown option '--bogus'${help}`],
    [['-x'], `unknown option '-x'${help}`],
    [['--format', 'xml', 'a.as'], `--format takes text, json, sarif or github, not 'xml'${help}`],
    [['--timeout', 'soon', 'a.as'], `--timeout takes a positive number of milliseconds, not 'soon'${help}`],
    [['--timeout', '0', 'a.as'], `--timeout takes a positive number of milliseconds, not '0'${help}`],
    [['--jobs', '-3', 'a.as'], `--jobs takes a positive number, not '-3'${help}`],
    [['a.as', '--jobs'], `--jobs needs a value${help}`],
    [['--werror=yes', 'a.as'], `--werror takes no value${help}`],
    [['-D', 'two words', 'a.as'], `--define takes a word for #if, not 'two words'${help}`],
    [['--project', '.', '--no-project', 'a.as'], `--project and --no-project cannot be used together${help}`],
    // Not usage: no pointer to the help.
    [['missing.as'], /^tolvi-check: cannot read missing.as: ENOENT[^\n]*\n$/],
    [[fixtures], 'tolvi-check: cannot read test/fixtures/cli: is a directory\n'],
  ];
  for (const [args, expected] of cases) {
    const { code, stdout, stderr } = await run(args);
    assert.strictEqual(code, 2, args.join(' '));
    assert.strictEqual(stdout, '');
    if (typeof expected === 'string' && expected.endsWith(help)) assert.strictEqual(stderr, `tolvi-check: ${expected}`);
    else if (typeof expected === 'string') assert.strictEqual(stderr, expected);
    else assert.match(stderr, expected);
  }
});

test('--help and --version', async () => {
  for (const flag of ['-h', '--help']) {
    const { code, stdout } = await run([flag]);
    assert.strictEqual(code, 0);
    assert.match(stdout, /^usage: tolvi-check \[options\] FILE\.\.\./);
  }
  assert.deepStrictEqual(await run(['--version']), { code: 0, stdout: `${version}\n`, stderr: '' });
});

test('--timeout stops a check that compiles too long', async () => {
  const slow = path.join(require('os').tmpdir(), `tolvi-slow-${process.pid}.as`);
  require('fs').writeFileSync(slow, `int a = 1; int f() { return ${'a == 1 ? 1 : '.repeat(3000)}0; }`);
  const { code, stdout } = await run(['--timeout', '300', slow]);
  assert.strictEqual(code, 1);
  assert.strictEqual(stdout,
    'tolvi-check: error: The check was stopped after 300 ms: the scripts took too long to compile\n1 error, 0 warnings\n');
});

test('colour only on a terminal, and never with NO_COLOR', async () => {
  assert.doesNotMatch((await run(['examples/main.as'])).stdout, /\x1b\[/);
  // script(1) gives the command a pseudo-terminal.
  const onTerminal = (env) => new Promise((resolve) => {
    execFile('script', ['-qec', `${process.execPath} ${cli} examples/main.as`, '/dev/null'],
      { cwd: root, env: { ...process.env, ...env } }, (error, stdout) => resolve(stdout));
  });
  assert.match(await onTerminal({}), /\x1b\[1;31merror:\x1b\[0m No matching symbol 'limit'/);
  assert.doesNotMatch(await onTerminal({ NO_COLOR: '1' }), /\x1b\[/);
});

const sdkSamples = path.join(sdkDir(), 'samples');
const runnerDump = path.join(sdkSamples, 'asbuild', 'bin', 'config.txt');
// The diagnostics' lines of text output, without the closing count.
const lines = (stdout) => stdout.split('\n').filter((line) => line && !/^\d+ errors?, \d+ warnings?/.test(line));

// Two roots sharing an include, a project file, and a folder below it.
function projectDir(settings = { roots: ['maps/*.as'], defines: ['DEBUG'] }) {
  return fixtureDir({
    'tolvi.json': JSON.stringify(settings),
    'maps/b.as': '#include "../lib/shared.as"\nvoid b() { onlyB; }\n',
    'maps/a.as': '#include "../lib/shared.as"\nvoid a() {}\n',
    'lib/shared.as': '#if DEBUG\nint shared(float f) { int i = f; return missing; }\n#endif\n',
    'maps/deep/.keep': '',
  });
}
const projectLines = [
  'lib/shared.as:2:1: info: Compiling int shared(float)',
  'lib/shared.as:2:31: warning: Float value truncated in implicit conversion to integer',
  "lib/shared.as:2:41: error: No matching symbol 'missing'",
  'maps/b.as:2:1: info: Compiling void b()',
  "maps/b.as:2:12: error: No matching symbol 'onlyB'",
];

test('a file is named by its absolute path, so an include cycle back to it closes', async () => {
  // The SDK's include sample: script.as includes scriptinclude.as, which
  // includes script.as again.
  const dir = fixtureDir();
  for (const file of ['script.as', 'scriptinclude.as']) {
    fs.copyFileSync(path.join(sdkSamples, 'include', 'bin', file), path.join(dir, file));
  }
  const expected = [
    'script.as:4:1: info: Compiling void main()',
    "script.as:6:5: error: No matching symbol 'print'",
    'scriptinclude.as:7:1: info: Compiling void includedFunction()',
    "scriptinclude.as:9:5: error: No matching symbol 'print'",
  ];
  for (const args of [['script.as'], ['script.as', './script.as']]) {
    const { code, stdout } = await run(args, {}, dir);
    assert.strictEqual(code, 1, args.join(' '));
    assert.deepStrictEqual(lines(stdout), expected, args.join(' '));
  }
  // Shown as given; JSON keeps the section names.
  assert.match((await run(['./script.as'], {}, dir)).stdout, /^\.\/script\.as:4:1: info: Compiling void main\(\)$/m);
  const json = JSON.parse((await run(['--format', 'json', 'script.as'], {}, dir)).stdout);
  assert.deepStrictEqual([...new Set(json.map((m) => m.section))],
    [path.join(dir, 'script.as'), path.join(dir, 'scriptinclude.as')]);
  // Against an interface with print it is clean.
  for (const config of [runnerDump, 'standard']) {
    assert.deepStrictEqual(await run(['--config', config, 'script.as'], {}, dir), { code: 0, stdout: '', stderr: '' });
  }
});

test('a project: found from below, each root a module, a shared result once, in order', async () => {
  const dir = projectDir();
  const top = await run([], {}, dir);
  assert.strictEqual(top.code, 1);
  assert.deepStrictEqual(lines(top.stdout), projectLines);
  // From a folder below, or named; --jobs does not change the output.
  const below = await run(['--jobs', '1'], {}, path.join(dir, 'maps', 'deep'));
  assert.deepStrictEqual(JSON.parse((await run(['--format', 'json'], {}, path.join(dir, 'maps', 'deep'))).stdout)
    .map((m) => m.message), ['Compiling int shared(float)', 'Float value truncated in implicit conversion to integer',
    "No matching symbol 'missing'", 'Compiling void b()', "No matching symbol 'onlyB'"]);
  assert.strictEqual(below.code, 1);
  for (const args of [['--project', dir, '--jobs', '2'], ['--project', path.join(dir, 'tolvi.json'), '--jobs', '8']]) {
    const named = await run(args, {}, path.dirname(dir));
    assert.deepStrictEqual(lines(named.stdout), projectLines.map((line) => `${path.basename(dir)}/${line}`), args.join(' '));
  }
  // Each root alone: without the word, the shared function is gone.
  const quiet = await run(['--quiet'], {}, dir);
  assert.deepStrictEqual(lines(quiet.stdout), [projectLines[2], projectLines[4]]);
  fs.writeFileSync(path.join(dir, 'tolvi.json'), JSON.stringify({ roots: ['maps/a.as'] }));
  assert.deepStrictEqual(await run([], {}, dir), { code: 0, stdout: '', stderr: '' });
  assert.deepStrictEqual(lines((await run(['-D', 'DEBUG'], {}, dir)).stdout), projectLines.slice(0, 3));
});

test('a bad project file exits with 2, naming the file and the reason', async () => {
  const dir = projectDir();
  const file = path.join(dir, 'tolvi.json');
  const cases = [
    ['{ "roots": [', /not valid JSON/],
    ['[]', /must hold a JSON object/],
    ['{}', /"roots" is missing/],
    ['{ "roots": ["maps/*.as"], "root": [] }', /unknown key "root"/],
    ['{ "roots": "maps/*.as" }', /"roots" must be a non-empty array of globs/],
    ['{ "roots": [] }', /"roots" must be a non-empty array of globs/],
    ['{ "roots": ["maps/*.as"], "defines": [1] }', /"defines" must be an array of words/],
    ['{ "roots": ["maps/*.as"], "timeout": "soon" }', /"timeout" must be a positive number of milliseconds/],
    ['{ "roots": ["maps/*.as"], "jobs": 0 }', /"jobs" must be a positive whole number/],
    ['{ "roots": ["maps/*.as"], "config": 3 }', /"config" must be a path or "standard"/],
    ['{ "roots": ["maps/*.as", "mods/*.as"] }', /the root "mods\/\*\.as" matches no file/],
    ['{ "roots": ["maps/*.as"], "config": "host.cfg" }', /"config": .*host\.cfg: cannot read the interface: ENOENT/],
    ['{ "roots": ["maps/*.as"], "includePaths": "lib" }', /"includePaths" must be an array of folders/],
    ['{ "roots": ["maps/*.as"], "includePaths": ["lib", "mods/**"] }',
      /"includePaths": the include folder .*\/mods does not exist/],
    ['{ "roots": ["maps/*.as"], "includePaths": ["maps/a.as"] }', /"includePaths": the include folder .*\/maps\/a\.as is not a folder/],
    ['{ "roots": ["maps/*.as"], "includeExtension": "" }', /"includeExtension" must be an extension such as "\.as"/],
  ];
  for (const [text, reason] of cases) {
    fs.writeFileSync(file, text);
    const { code, stdout, stderr } = await run([], {}, dir);
    assert.strictEqual(code, 2, text);
    assert.strictEqual(stdout, '');
    assert.ok(stderr.startsWith(`tolvi-check: ${file}: `), stderr);
    assert.match(stderr, reason, text);
  }
  const elsewhere = fixtureDir();
  assert.match((await run([], {}, elsewhere)).stderr, /no files to check, and no tolvi\.json in /);
  assert.match((await run(['--project', elsewhere], {}, elsewhere)).stderr, /tolvi\.json: cannot read: ENOENT/);
  for (const jobs of ['0', 'many']) {
    assert.match((await run(['--jobs', jobs], {}, dir)).stderr, /--jobs takes a positive number/);
  }
});

test('--config and --define, and a dump that cannot be used', async () => {
  const dir = fixtureDir({
    'host.as': '#if TOOLS\nvoid tools() { string s = 1.5; unknown(); }\n#endif\nvoid main() { print("hi"); }\n',
    'bad.cfg': '// written by hand\nobjtype "Foo" 1\nobjmthd "Bar" "void f()"\n',
  });
  assert.strictEqual((await run(['host.as'], {}, dir)).code, 1);
  assert.deepStrictEqual(await run(['--config', runnerDump, 'host.as'], {}, dir), { code: 0, stdout: '', stderr: '' });
  // One interface named twice, by two spellings of its path, is loaded once.
  assert.deepStrictEqual(await run(['--config', runnerDump, '--config', `${path.dirname(runnerDump)}/./${
    path.basename(runnerDump)}`, 'host.as'], {}, dir), { code: 0, stdout: '', stderr: '' });
  const defined = await run(['--config', runnerDump, '-D', 'TOOLS', '--define', 'OTHER', 'host.as'], {}, dir);
  assert.deepStrictEqual(lines(defined.stdout).filter((line) => line.includes('error')),
    ["host.as:2:32: error: No matching symbol 'unknown'"]);
  const bad = await run(['--config', 'bad.cfg', 'host.as'], {}, dir);
  assert.strictEqual(bad.code, 2);
  assert.match(bad.stderr, new RegExp(`^tolvi-check: ${path.join(dir, 'bad.cfg')}: Invalid interface dump, line 3: .*'Bar'`));
  assert.match((await run(['--config', 'none.cfg', 'host.as'], {}, dir)).stderr,
    /none\.cfg: cannot read the interface: ENOENT/);
});

test('declaration files: a list of configs, a refused declaration, a text that is not a dump', async () => {
  const dir = fixtureDir({
    'game.as': 'void main() { game::Entity@ e = game::spawn("orc"); print(e.name); game::tick(1); }\n',
    'api/game.d.as': '#include "entity.d.as"\nnamespace game {\n  Entity@ spawn(const string &in kind);\n}\n',
    'api/entity.d.as': 'namespace game {\n  class Entity {\n    string get_name() const property;\n  }\n}\n',
    'bad.d.as': '// the host\nnamespace game {\n  Vec3 where();\n}\n',
    'README.md': '# Game\n\nThe scripting API.\n',
    'notes.cfg': 'func "void f()"\nThe end.\n',
  });
  const checked = await run(['--config', 'standard', '--config', 'api/game.d.as', 'game.as'], {}, dir);
  assert.deepStrictEqual(checked, { code: 1, stderr: '', stdout:
    'game.as:1:1: info: Compiling void main()\n' +
    "game.as:1:68: error: No matching symbol 'game::tick'\n" +
    '1 error, 0 warnings\n' });
  // Without the standard interface first, the declarations cannot be used.
  const cases = [
    [['--config', 'api/game.d.as'], `${path.join(dir, 'api', 'entity.d.as')}:3:5: Failed to register method: ` +
      "Identifier 'string' is not a data type"],
    [['--config', 'standard', '--config', 'bad.d.as'], `${path.join(dir, 'bad.d.as')}:3:3: Failed to register ` +
      "global function: Identifier 'Vec3' is not a data type in namespace 'game'"],
    [['--config', 'README.md'], `${path.join(dir, 'README.md')}:1:1: Unknown directive '# Game'`],
    [['--config', 'notes.cfg'], `${path.join(dir, 'notes.cfg')}: Invalid interface dump, line 2: ` +
      "not an entry of an interface dump: 'The end.'"],
  ];
  for (const [args, message] of cases) {
    const refused = await run([...args, 'game.as'], {}, dir);
    assert.strictEqual(refused.code, 2, args.join(' '));
    assert.strictEqual(refused.stdout, '');
    assert.ok(refused.stderr.startsWith('tolvi-check: ') && refused.stderr.includes(message), refused.stderr);
  }
  // Every refusal in one run, each on a line of its own; a file that declares nothing is a warning.
  fs.writeFileSync(path.join(dir, 'twice.d.as'), 'namespace game {\n  class E {}\n  class E {}\n  Nope@ f();\n}\n');
  const twice = await run(['--config', 'standard', '--config', 'twice.d.as', 'game.as'], {}, dir);
  assert.deepStrictEqual(twice.stderr.split('\n').slice(0, 2), [
    `tolvi-check: ${path.join(dir, 'twice.d.as')}:3:3: Failed to register class E: 'E' is already declared as a class ` +
      `at ${path.join(dir, 'twice.d.as')}:2:3`,
    `${path.join(dir, 'twice.d.as')}:4:3: Failed to register global function: Identifier 'Nope' is not a data type ` +
      "in namespace 'game' or parent"]);
  fs.writeFileSync(path.join(dir, 'empty.d.as'), '// to be written\n');
  const empty = await run(['--config', 'standard', '--config', 'api/game.d.as', '--config', 'empty.d.as', 'game.as'],
    {}, dir);
  assert.deepStrictEqual([empty.code, empty.stdout.split('\n')[0]], [1, 'empty.d.as:1:1: warning: This file declares nothing']);
});

test('--print-interface writes declarations that check as the config does', async () => {
  const dir = fixtureDir({
    'host.cfg': fs.readFileSync(runnerDump, 'utf8'),
    'more.d.as': '// Says hello.\nvoid hello(const string &in to = "world");\n',
    'script.as': fs.readFileSync(path.join(sdkSamples, 'asrun', 'bin', 'script.as'), 'utf8')
      .replace(/^#pragma .*$/m, '') + '\nvoid greet() { hello(); hello(1); }\n',
  });
  const printed = await run(['--print-interface', 'host.cfg', 'more.d.as'], {}, dir);
  assert.strictEqual(printed.code, 0, printed.stderr);
  assert.match(printed.stdout, /^void hello\(const string&in to = "world"\);$/m);
  fs.writeFileSync(path.join(dir, 'printed.d.as'), printed.stdout);
  const viaConfigs = await run(['--config', 'host.cfg', '--config', 'more.d.as', 'script.as'], {}, dir);
  assert.strictEqual(viaConfigs.code, 1);
  assert.deepStrictEqual(await run(['--config', 'printed.d.as', 'script.as'], {}, dir), viaConfigs);
  assert.match((await run(['--print-interface'], {}, dir)).stderr, /--print-interface takes at least one SPEC/);
  const refused = await run(['--print-interface', 'standard', 'script.as'], {}, dir);
  assert.strictEqual(refused.code, 2);
  assert.match(refused.stderr, /^tolvi-check: .*script\.as:\d+:\d+: /);
});

test('--print-interface of a config that kills the checker fails, saying so', async () => {
  const dies = `--require=${path.join(__dirname, 'fixtures', 'dies-printing.js')}`;
  const result = await run(['--print-interface', 'standard'], { NODE_OPTIONS: dies });
  assert.deepStrictEqual(result, {
    code: 2, stdout: '',
    stderr: 'tolvi-check: cannot print the interface: The checker process was killed by SIGSEGV while printing the interface\n',
  });
});

test('roots with settings of their own are checked with them', async () => {
  const dir = fixtureDir({
    'tolvi.json': JSON.stringify({
      roots: ['maps/*.as', { files: ['menus/*.as'], config: ['standard', 'menu.d.as'], defines: ['MENU'] }],
      config: 'standard', defines: ['MAP'],
    }),
    'menu.d.as': 'void showMenu(const string &in name);\n',
    'maps/forest.as': '#if MAP\nvoid main() { print("forest"); showMenu("x"); }\n#endif\n',
    // Its words replace the project's.
    'menus/main.as': '#if MENU\nvoid main() { print("menu"); showMenu("main"); }\n#endif\n' +
      '#if MAP\nvoid fails() { x; }\n#endif\n',
  });
  assert.deepStrictEqual(await run([], {}, dir), { code: 1, stderr: '', stdout:
    'maps/forest.as:2:1: info: Compiling void main()\n' +
    "maps/forest.as:2:32: error: No matching symbol 'showMenu'\n" +
    '1 error, 0 warnings\n' });
});

test('load-time errors fail the check, and files are read as their bytes', async () => {
  const dir = fixtureDir({
    'main.as': '#include "missing.as"\nvoid main() {}\n',
    'pragma.as': '#pragma once\nvoid p() {}\n',
    'latin1.as': Buffer.from('void f() { /*\xe9\xe9*/ x; }', 'latin1'),
    'includer.as': '#include "latin1.as"\n',
  });
  // A failed include is shown at the line that names it.
  assert.deepStrictEqual(await run(['main.as'], {}, dir), { code: 1, stderr: '',
    stdout: `main.as:1:1: error: Failed to open script file '${path.join(dir, 'missing.as')}'\n1 error, 0 warnings\n` });
  assert.deepStrictEqual(await run(['pragma.as'], {}, dir), { code: 1, stderr: '',
    stdout: 'pragma.as: error: Invalid #pragma directive\n1 error, 0 warnings\n' });
  // The same column whether the file is named or included.
  for (const file of ['latin1.as', 'includer.as']) {
    assert.match((await run([file], {}, dir)).stdout, /^latin1\.as:1:19: error: No matching symbol 'x'$/m, file);
  }
});

test('--format github writes workflow commands, escaped', async () => {
  const dir = projectDir();
  const github = await run(['--format', 'github'], {}, dir);
  assert.strictEqual(github.code, 1);
  assert.deepStrictEqual(lines(github.stdout), [
    '::warning file=lib/shared.as,line=2,col=31::Float value truncated in implicit conversion to integer' +
      '%0Alib/shared.as:2:1: info: Compiling int shared(float)',
    "::error file=lib/shared.as,line=2,col=41::No matching symbol 'missing'%0Alib/shared.as:2:1: info: Compiling int shared(float)",
    "::error file=maps/b.as,line=2,col=12::No matching symbol 'onlyB'%0Amaps/b.as:2:1: info: Compiling void b()",
  ]);
  // A file name with the characters that commands reserve; a result without a section.
  const odd = fixtureDir({ 'a,b:c%d.as': 'void f() { x; }', 'slow.as': `int a = 1; int f() { return ${'a == 1 ? 1 : '.repeat(3000)}0; }` });
  assert.deepStrictEqual(lines((await run(['--format', 'github', 'a,b:c%d.as'], {}, odd)).stdout), [
    "::error file=a%2Cb%3Ac%25d.as,line=1,col=12::No matching symbol 'x'%0Aa,b:c%25d.as:1:1: info: Compiling void f()",
  ]);
  assert.deepStrictEqual(lines((await run(['--format', 'github', '--timeout', '200', 'slow.as'], {}, odd)).stdout),
    ['::error::The check was stopped after 200 ms: the scripts took too long to compile']);
});

test('--format github places results as SARIF does: a lone CR ends a line, columns in UTF-16', async () => {
  const dir = fixtureDir({ 'cr.as': 'int a;\r\nint b;\rvoid k() { /* \u00e9\u{1F600} */ w; }\rvoid m() { v; }\n',
    'latin1.as': Buffer.from('void h() { /*\xe9\xe9*/ z; }', 'latin1'), 'plain.as': 'void p() {\n  q;\n}\n' });
  const files = ['cr.as', 'latin1.as', 'plain.as'];
  const github = lines((await run(['--format', 'github', ...files], {}, dir)).stdout)
    .map((line) => line.match(/^::error file=([^,]+),line=(\d+),col=(\d+)::([^%]*)/).slice(1));
  const sarif = JSON.parse((await run(['--format', 'sarif', ...files], {}, dir)).stdout).runs[0].results
    .map((r) => { const { artifactLocation, region } = r.locations[0].physicalLocation;
      return [artifactLocation.uri, String(region.startLine), String(region.startColumn), r.message.text]; });
  assert.deepStrictEqual(github, sarif);
  assert.deepStrictEqual(github, [
    ['cr.as', '3', '22', "No matching symbol 'w'"],
    ['cr.as', '4', '12', "No matching symbol 'v'"],
    ['latin1.as', '1', '19', "No matching symbol 'z'"],
    ['plain.as', '2', '3', "No matching symbol 'q'"],
  ]);
});

test('--format sarif writes a SARIF 2.1.0 log that the schema accepts', async () => {
  const Ajv = require('ajv-draft-04');
  const ajv = new Ajv({ strict: false, unicodeRegExp: false });
  require('ajv-formats')(ajv);
  const validate = ajv.compile(require('@microsoft/jest-sarif/lib/schemas/sarif-2.1.0-rtm.5.json'));
  // The project in a folder of a git work tree: URIs start from the tree's top.
  const repository = fixtureDir({ '.git/HEAD': 'ref: refs/heads/main\n' });
  const dir = path.join(repository, 'game');
  fs.renameSync(projectDir(), dir);
  const { code, stdout } = await run(['--format', 'sarif'], {}, path.join(dir, 'maps'));
  assert.strictEqual(code, 1);
  const log = JSON.parse(stdout);
  assert.ok(validate(log), JSON.stringify(validate.errors));
  const [run0] = log.runs;
  assert.deepStrictEqual([run0.tool.driver.name, run0.tool.driver.version], ['tolvi-check', version]);
  assert.deepStrictEqual(run0.tool.driver.rules.map((rule) => [rule.id, rule.defaultConfiguration.level]),
    [['error', 'error'], ['warning', 'warning'], ['info', 'note']]);
  assert.deepStrictEqual(run0.originalUriBaseIds, { SRCROOT: { uri: `${require('url').pathToFileURL(repository).href}/` } });
  // One result per error or warning, its "Compiling" line as a related location.
  assert.deepStrictEqual(run0.results.map((r) => [r.ruleId, r.level, r.message.text,
    r.locations[0].physicalLocation.artifactLocation.uri, r.locations[0].physicalLocation.region.startLine,
    r.locations[0].physicalLocation.region.startColumn, r.relatedLocations.map((l) => l.message.text)]), [
    ['warning', 'warning', 'Float value truncated in implicit conversion to integer', 'game/lib/shared.as', 2, 31,
      ['Compiling int shared(float)']],
    ['error', 'error', "No matching symbol 'missing'", 'game/lib/shared.as', 2, 41, ['Compiling int shared(float)']],
    ['error', 'error', "No matching symbol 'onlyB'", 'game/maps/b.as', 2, 12, ['Compiling void b()']],
  ]);
  assert.ok(run0.results.every((r) => r.locations[0].physicalLocation.artifactLocation.uriBaseId === 'SRCROOT'));
  // Outside a work tree, from the current directory; characters a relative
  // URI cannot hold as they are, encoded.
  const odd = fixtureDir({ 'a:b.as': 'void f() { x; }', 'sub/c d#?.as': 'void g() { y; }' });
  const oddLog = JSON.parse((await run(['--format', 'sarif', 'a:b.as', 'sub/c d#?.as'], {}, odd)).stdout);
  assert.ok(validate(oddLog), JSON.stringify(validate.errors));
  assert.strictEqual(oddLog.runs[0].originalUriBaseIds.SRCROOT.uri, `${require('url').pathToFileURL(odd).href}/`);
  const uris = oddLog.runs[0].results.map((r) => r.locations[0].physicalLocation.artifactLocation.uri);
  assert.deepStrictEqual(uris, ['a%3Ab.as', 'sub/c%20d%23%3F.as']);
  for (const [i, file] of ['a:b.as', 'sub/c d#?.as'].entries()) {
    assert.strictEqual(require('url').fileURLToPath(new URL(uris[i], oddLog.runs[0].originalUriBaseIds.SRCROOT.uri)),
      path.join(odd, file));
  }
  // A clean run and one with results that have no position are valid too.
  const other = fixtureDir({ 'clean.as': 'void f() {}', 'empty.as': '', 'tolvi.json': '{"roots": ["*.as"], "timeout": 200}',
    'slow.as': `int a = 1; int f() { return ${'a == 1 ? 1 : '.repeat(3000)}0; }` });
  const mixed = JSON.parse((await run(['--format', 'sarif'], {}, other)).stdout);
  assert.ok(validate(mixed), JSON.stringify(validate.errors));
  // SARIF counts columns in UTF-16 code units, and lines as an editor does, a
  // lone CR ending one; a byte that is not UTF-8 counts as one.
  const wide = fixtureDir({ 'wide.as': Buffer.from('void f() { /* \u00e9\u{1F600} */ y; }\nvoid g() { /*', 'utf8'), 'latin1.as': Buffer.from('void h() { /*\xe9\xe9*/ z; }', 'latin1'),
    'cr.as': 'int a;\r\nint b;\rvoid k() { /* \u00e9 */ w; }\n' });
  fs.appendFileSync(path.join(wide, 'wide.as'), Buffer.from('\xe9\xe9*/ x; }', 'latin1'));
  const columns = JSON.parse((await run(['--format', 'sarif', 'wide.as', 'latin1.as', 'cr.as'], {}, wide)).stdout);
  assert.ok(validate(columns), JSON.stringify(validate.errors));
  assert.deepStrictEqual(columns.runs[0].results.map((r) => [r.message.text, r.locations[0].physicalLocation.region]), [
    ["No matching symbol 'y'", { startLine: 1, startColumn: 22 }],
    ["No matching symbol 'x'", { startLine: 2, startColumn: 19 }],
    ["No matching symbol 'z'", { startLine: 1, startColumn: 19 }],
    ["No matching symbol 'w'", { startLine: 3, startColumn: 20 }],
  ]);
  assert.deepStrictEqual(mixed.runs[0].results, [{ ruleId: 'error', ruleIndex: 0, level: 'error',
    message: { text: 'The check was stopped after 200 ms: the scripts took too long to compile' },
    locations: [{ physicalLocation: { artifactLocation: { uri: 'slow.as', uriBaseId: 'SRCROOT' } } }] }]);
});

test('progress on a terminal only, once a project check takes a second', async () => {
  const dir = fixtureDir({
    'tolvi.json': JSON.stringify({ roots: ['*.as'], timeout: 1500 }),
    'slow.as': `int a = 1; int f() { return ${'a == 1 ? 1 : '.repeat(3000)}0; }`,
  });
  const piped = await run([], {}, dir);
  assert.strictEqual(piped.stderr, '');
  const onTerminal = await new Promise((resolve) => {
    execFile('script', ['-qec', `${process.execPath} ${cli}`, '/dev/null'], { cwd: dir }, (error, stdout) => resolve(stdout));
  });
  assert.match(onTerminal, /\r0\/1 roots checked/);
  // A check's own failure is named by its root.
  assert.match(onTerminal, /\r\x1b\[Kslow\.as: .*error:.* The check was stopped after 1500 ms/);
});

test('a host project: its include folders and extension from tolvi.json, or from -I and --include-extension', async () => {
  const dir = path.join(root, 'test', 'fixtures', 'includes');
  const failed = (file, missing, more = '') => `${file}: error: Failed to open script file '${missing}'\n${more}`;
  const cases = [
    // Without the options: the first include fails, and hides what the rest declare.
    [['--no-project', 'main.as'], 1,
      failed('main.as:3:1', `${dir}/Scripts/Utilities/Sample.as`, "main.as:7:15: error: No matching symbol 'sample'\n")],
    [['--no-project', '-I', 'data', '-I', 'mod/**', '--include-extension', '.as', 'main.as'], 0, ''],
    [['--no-project', '--include-path', `${dir}/data`, '-I', 'mod/**', '--include-extension', 'as', 'main.as'], 0, ''],
    // A name from the root is tried under each folder, then as written.
    [['--no-project', '-I', 'data', 'main.as'], 1, failed('main.as:4:1', '/Entities/Common/Attacks/Hitters.as')],
    // The project, with its own, for its roots and for a file named in it.
    [[], 0, ''],
    [['main.as'], 0, ''],
    [['--format', 'json'], 0, '[]\n'],
  ];
  for (const [args, code, stdout] of cases) {
    const result = await run(['--quiet', ...args], {}, dir);
    assert.strictEqual(result.code, code, args.join(' '));
    assert.ok(result.stdout.startsWith(stdout), `${args.join(' ')}: ${result.stdout}`);
    assert.strictEqual(result.stderr, '');
  }
  const usage = [
    [['-I', 'nowhere', 'main.as'], `the include folder ${dir}/nowhere does not exist`],
    [['-I', 'nowhere/**', 'main.as'], `the include folder ${dir}/nowhere does not exist`],
    [['--include-extension', 'a/b', 'main.as'], "--include-extension takes an extension such as .as, not 'a/b'"],
    [['-I'], '-I needs a value'],
  ];
  for (const [args, message] of usage) {
    const result = await run(args, {}, dir);
    assert.strictEqual(result.code, 2, args.join(' '));
    assert.ok(result.stderr.startsWith(`tolvi-check: ${message}`), result.stderr);
  }
});

test('include folders of the command line are searched before the project\'s, its extension wins', async () => {
  const dir = fixtureDir({
    'tolvi.json': JSON.stringify({ roots: ['main.as'], includePaths: ['project'], includeExtension: '.txt' }),
    'main.as': '#include "lib"\nvoid main() { lib(); }\n',
    'project/lib.txt': 'void lib() { fromProject; }\n',
    'flags/lib.txt': 'void lib() { fromFlags; }\n',
    'flags/lib.as': 'void lib() { fromFlagsAs; }\n',
  });
  const cases = [
    [[], "project/lib.txt:1:14: error: No matching symbol 'fromProject'"],
    [['-I', 'flags'], "flags/lib.txt:1:14: error: No matching symbol 'fromFlags'"],
    [['-I', 'flags', '--include-extension', 'as'], "flags/lib.as:1:14: error: No matching symbol 'fromFlagsAs'"],
  ];
  for (const [args, error] of cases) {
    const { stdout } = await run(['--quiet', ...args], {}, dir);
    assert.strictEqual(stdout, `${error}\n1 error, 0 warnings\n`, args.join(' '));
  }
});

test('a root with include options of its own is checked with them', async () => {
  const dir = path.join(root, 'test', 'fixtures', 'includes-by-root');
  const failed = `client-lib/common.as:2:1: error: Failed to open script file '${dir}/client-lib/missing'`;
  assert.deepStrictEqual(await run(['--quiet'], {}, dir), { code: 1, stderr: '', stdout: `${failed}\n1 error, 0 warnings\n` });
  // Named on the command line, a root takes them too.
  assert.strictEqual((await run(['--quiet', 'client/main.as'], {}, dir)).stdout.split('\n')[0], failed);
});

test('a failed include is shown at the #include line that names it, in every format', async () => {
  const dir = fixtureDir({
    'tolvi.json': JSON.stringify({ roots: ['main.as'] }),
    'main.as': '#include "lib/mid.as"\nvoid main() { mid(); }\n',
    'lib/mid.as': '// the library\n  #include "../missing.as"\nvoid mid() {}\n',
  });
  const text = `Failed to open script file '${dir}/missing.as'`;
  const formats = [
    ['text', (out) => out, `lib/mid.as:2:3: error: ${text}\n1 error, 0 warnings\n`],
    ['json', JSON.parse, [{ section: `${dir}/lib/mid.as`, row: 2, col: 3, type: 0, message: text }]],
    ['github', (out) => out, `::error file=lib/mid.as,line=2,col=3::${text}\n`],
    ['sarif', (out) => JSON.parse(out).runs[0].results.map((r) => [r.message.text, r.locations[0].physicalLocation]),
      [[text, { artifactLocation: { uri: 'lib/mid.as', uriBaseId: 'SRCROOT' }, region: { startLine: 2, startColumn: 3 } }]]],
  ];
  for (const [format, parse, expected] of formats) {
    const { code, stdout } = await run(['--format', format], {}, dir);
    assert.strictEqual(code, 1, format);
    assert.deepStrictEqual(parse(stdout), expected, format);
  }
  // One that cannot be read, a folder here, too.
  fs.writeFileSync(path.join(dir, 'folder.as'), 'void f() {}\n#include "lib"\n');
  assert.strictEqual((await run(['folder.as'], {}, dir)).stdout,
    `folder.as:2:1: error: Failed to load script file '${dir}/lib'\n1 error, 0 warnings\n`);
  // In a file that only a search finds.
  fs.writeFileSync(path.join(dir, 'other.as'), '#include "mid"\n');
  assert.deepStrictEqual(await run(['-I', '**', '--include-extension', '.as', 'other.as'], {}, dir),
    { code: 1, stdout: `lib/mid.as:2:3: error: ${text}\n1 error, 0 warnings\n`, stderr: '' });
});

test('what a default argument reports is shown at the call, in every format', async () => {
  const dir = fixtureDir({ 'calls.as': 'void h(int a = undefinedX) {}\nvoid k() { h(); }\n' });
  const inner = "No matching symbol 'undefinedX'";
  const outer = "Failed while compiling default arg for parameter 0 in function 'void h(int = undefinedX)'";
  const outputs = {};
  for (const format of ['text', 'json', 'sarif', 'github']) {
    const result = await run(['--format', format, 'calls.as'], {}, dir);
    assert.strictEqual(result.code, 1, format);
    assert.doesNotMatch(result.stdout, /default%20arg|default arg:|"default arg"|file=default arg/, format);
    outputs[format] = result.stdout;
  }
  assert.deepStrictEqual(lines(outputs.text),
    ['calls.as:2:1: info: Compiling void k()', `calls.as:2:12: error: ${inner}`, `calls.as:2:12: error: ${outer}`]);
  assert.deepStrictEqual(JSON.parse(outputs.json).map((m) => [m.section, m.row, m.col]),
    [[path.join(dir, 'calls.as'), 2, 1], [path.join(dir, 'calls.as'), 2, 12], [path.join(dir, 'calls.as'), 2, 12]]);
  assert.deepStrictEqual(JSON.parse(outputs.sarif).runs[0].results.map((r) => [r.message.text,
    r.locations[0].physicalLocation.artifactLocation.uri, r.locations[0].physicalLocation.region]), [
    [inner, 'calls.as', { startLine: 2, startColumn: 12 }],
    [outer, 'calls.as', { startLine: 2, startColumn: 12 }],
  ]);
  assert.deepStrictEqual(lines(outputs.github).map((line) => line.split('::').slice(0, 2)),
    [['', 'error file=calls.as,line=2,col=12'], ['', 'error file=calls.as,line=2,col=12']]);
});

test('a file named on the command line is checked as a root with its project\'s settings', async () => {
  const dir = projectDir({ roots: ['maps/*.as'], defines: ['DEBUG'], config: 'standard' });
  fs.writeFileSync(path.join(dir, 'maps', 'c.as'), 'void c() { string s = "x"; }\n');
  fs.writeFileSync(path.join(dir, 'maps', 'deep', 'd.as'), '#if DEBUG\nvoid d() { zz; }\n#endif\n');
  const alone = fixtureDir({ 'loose.as': 'void l() { string s; }\n' });
  const cases = [
    // The project's config and defines; each file a module of its own.
    [['maps/c.as', 'maps/deep/d.as'], dir, 1, ["maps/deep/d.as:2:12: error: No matching symbol 'zz'"]],
    [['c.as'], path.join(dir, 'maps'), 0, []],
    // Without the project: a bare engine, no words.
    [['--no-project', 'maps/c.as', 'maps/deep/d.as'], dir, 1, ["maps/c.as:1:12: error: Identifier 'string' is not a data type"]],
    // A file outside any project keeps the plain behaviour; --project gives it one.
    [[path.join(alone, 'loose.as')], dir, 1, [`${path.join(alone, 'loose.as')}:1:12: error: Identifier 'string' is not a data type`]],
    [['--project', dir, 'loose.as'], alone, 0, []],
    [['--project', path.join(dir, 'tolvi.json'), '-D', 'OTHER', 'loose.as'], alone, 0, []],
  ];
  for (const [args, cwd, code, errors] of cases) {
    const result = await run(['--quiet', ...args], {}, cwd);
    assert.strictEqual(result.code, code, args.join(' '));
    assert.deepStrictEqual(lines(result.stdout), errors, args.join(' '));
  }
  // A bad project above a file is reported as for a project check.
  fs.writeFileSync(path.join(dir, 'tolvi.json'), '{ "roots": 1 }');
  const bad = await run(['maps/c.as'], {}, dir);
  assert.deepStrictEqual([bad.code, bad.stderr],
    [2, `tolvi-check: ${path.join(dir, 'tolvi.json')}: "roots" must be a non-empty array of globs\n`]);
});

test('roots that are not regular files are refused unread, naming the file', async () => {
  const dir = fixtureDir({ 'ok.as': 'void f() {}\n' });
  execFileSync('mkfifo', [path.join(dir, 'pipe')]);
  fs.symlinkSync('pipe', path.join(dir, 'fifo.as'));
  fs.symlinkSync('/dev/zero', path.join(dir, 'zero.as'));
  const cases = [
    [['fifo.as'], 'tolvi-check: cannot read fifo.as: is a FIFO, not a regular file\n'],
    [['zero.as'], 'tolvi-check: cannot read zero.as: is a device, not a regular file\n'],
    [['--config', 'pipe', 'ok.as'], `tolvi-check: ${path.join(dir, 'pipe')}: cannot read the interface: is a FIFO, not a regular file\n`],
    [['--config', '/dev/zero', 'ok.as'], 'tolvi-check: /dev/zero: cannot read the interface: is a device, not a regular file\n'],
  ];
  for (const [args, stderr] of cases) {
    assert.deepStrictEqual(await run(args, {}, dir), { code: 2, stdout: '', stderr }, args.join(' '));
  }
  // A glob matches such links; a project's dump may be one.
  const projects = [
    [{ roots: ['*.as'] }, `cannot read ${path.join(dir, 'fifo.as')}: is a FIFO, not a regular file`],
    [{ roots: ['ok.as'], config: 'pipe' },
      `${path.join(dir, 'tolvi.json')}: "config": ${path.join(dir, 'pipe')}: cannot read the interface: is a FIFO, not a regular file`],
  ];
  for (const [project, message] of projects) {
    fs.writeFileSync(path.join(dir, 'tolvi.json'), JSON.stringify(project));
    assert.deepStrictEqual(await run([], {}, dir), { code: 2, stdout: '', stderr: `tolvi-check: ${message}\n` });
  }
});

test('file names that are not UTF-8, and files reached through symlinked folders', async () => {
  const dir = fixtureDir({ 'tolvi.json': '{ "roots": ["**/*.as"] }', 'src/lib/a.as': 'void a() { x; }\n' });
  const latin1 = Buffer.concat([Buffer.from(`${dir}/src/caf`), Buffer.from([0xe9]), Buffer.from('.as')]);
  fs.writeFileSync(latin1, 'void c() { y; }\n');
  fs.symlinkSync('lib', path.join(dir, 'src', 'alias'));
  fs.symlinkSync(path.join(dir, 'src'), path.join(dir, 'mirror'));
  // Each file once, under its own path.
  const project = await run(['--quiet'], {}, dir);
  assert.strictEqual(project.code, 1);
  assert.deepStrictEqual(lines(project.stdout),
    ['src/caf\ufffd.as:1:12: error: No matching symbol \'y\'', "src/lib/a.as:1:12: error: No matching symbol 'x'"]);
  // The same file as an argument, by its bytes: Node would pass the name
  // on as UTF-8, the shell passes the byte.
  const named = await new Promise((resolve) => {
    execFile('sh', ['-c', `exec "${process.execPath}" "${cli}" --quiet src/"$(printf 'caf\\351.as')"`], { cwd: dir },
      (error, stdout, stderr) => resolve({ code: error ? error.code : 0, stdout, stderr }));
  });
  assert.deepStrictEqual(named, { code: 1, stderr: '', stdout: "src/caf\ufffd.as:1:12: error: No matching symbol 'y'\n1 error, 0 warnings\n" });
});

test('links that loop under the root globs are skipped, said once, where they matter', async () => {
  const dir = fixtureDir({ 'tolvi.json': '{ "roots": ["**/*.as", "src/*.as"] }', 'src/a.as': 'void a() {}\n' });
  for (const [link, target] of [['loop.as', 'loop.as'], ['r1.as', 'r2.as'], ['r2.as', 'r1.as'], ['self', 'self']]) {
    fs.symlinkSync(target, path.join(dir, 'src', link));
  }
  const said = ['src/loop.as', 'src/r1.as', 'src/r2.as'].map((link) =>
    `tolvi-check: skipped ${link}: a symbolic link that loops\n`).join('');
  assert.deepStrictEqual(await run([], {}, dir), { code: 0, stdout: '', stderr: said });
  // Only the files named are checked: what the globs skip is no matter.
  assert.deepStrictEqual(await run(['src/a.as'], {}, dir), { code: 0, stdout: '', stderr: '' });
});

test('jobs are bounded by the machine, and a closed pipe ends the output quietly', async () => {
  const dir = fixtureDir({
    'tolvi.json': JSON.stringify({ roots: ['*.as'], jobs: 100000 }),
    'a.as': `void f() {\n${'int x = 1.5;\n'.repeat(20000)}}\n`,
    'b.as': 'void g() {}\n',
  });
  assert.strictEqual(loadProject(path.join(dir, 'tolvi.json')).jobs, os.availableParallelism());
  // The language server's own setting likewise.
  assert.strictEqual(require('../lib/lsp/settings').readSettings({ jobs: 100000 }, 'test').settings.jobs,
    os.availableParallelism());
  const piped = await new Promise((resolve) => {
    const child = require('child_process').spawn('sh', ['-c', `"${process.execPath}" "${cli}" --jobs 100000 | head -1`],
      { cwd: dir });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => { stdout += chunk; });
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    child.on('exit', () => resolve({ stdout, stderr }));
  });
  assert.deepStrictEqual(piped, { stdout: 'a.as:1:1: info: Compiling void f()\n', stderr: '' });
});

test('--confine-includes: includes reach the project\'s folder and the include folders only', async () => {
  const dir = fixtureDir({
    'proj/main.as': '#include "lib/ok.as"\n#include "../outside/secret.as"\nvoid main() {}\n',
    'proj/lib/ok.as': 'int ok = 1;\n', 'outside/secret.as': 'void f() { hunter2; }\n', 'outside/api.d.as': 'void f();\n',
    'proj/api.d.as': '#include "../outside/api.d.as"\n',
  });
  const proj = path.join(dir, 'proj');
  fs.symlinkSync(path.join(dir, 'outside', 'secret.as'), path.join(proj, 'evil.as'));
  const refused = `main.as:2:1: error: Failed to open script file '${dir}/outside/secret.as': ` +
    'it lies outside the folders that includes are confined to\n1 error, 0 warnings\n';
  const outside = (what) => `tolvi-check: ${proj}/tolvi.json: ${what} lies outside the project's folder, and includes are confined to it\n`;
  const cases = [
    // tolvi.json, arguments, what is printed: [code, stdout, stderr]
    [{ roots: ['main.as'] }, [], [1, /hunter2/, '']],
    [{ roots: ['main.as'] }, ['--confine-includes'], [1, refused, '']],
    [{ roots: ['main.as'], confineIncludes: true }, [], [1, refused, '']],
    [{ roots: ['main.as'] }, ['--confine-includes', '--no-project', 'main.as'], [1, refused, '']],
    // The command line's include folders are the user's own.
    [{ roots: ['main.as'] }, ['--confine-includes', '--no-project', '-I', '../outside', 'main.as'], [1, /hunter2/, '']],
    // What a project file names may not widen the bound.
    [{ roots: ['main.as'], includePaths: ['../outside'] }, ['--confine-includes'],
      [2, '', outside(`the include folder ${dir}/outside`)]],
    [{ roots: ['main.as'], config: ['standard', '../outside/api.d.as'] }, ['--confine-includes'],
      [2, '', outside(`${dir}/outside/api.d.as`)]],
    [{ roots: ['*.as'] }, ['--confine-includes'], [2, '', outside(`the root ${proj}/evil.as`)]],
    // What a declaration file includes is bound alike.
    [{ roots: ['main.as'], config: ['api.d.as'] }, ['--confine-includes'], [2, '', `tolvi-check: ${proj}/api.d.as:1:1: ` +
      `Failed to open declaration file '${dir}/outside/api.d.as': it lies outside the folders that includes are confined to\n`]],
  ];
  for (const [project, args, [code, stdout, stderr]] of cases) {
    fs.writeFileSync(path.join(proj, 'tolvi.json'), JSON.stringify(project));
    const result = await run(args, {}, proj);
    const what = `${JSON.stringify(project)} ${args.join(' ')}`;
    assert.strictEqual(result.code, code, `${what}: ${result.stderr}`);
    if (stdout instanceof RegExp) assert.match(result.stdout, stdout, what);
    else assert.strictEqual(result.stdout, stdout, what);
    assert.strictEqual(result.stderr, stderr, what);
  }
});
