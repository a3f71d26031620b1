'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { execFile } = require('child_process');
const { version } = require('../package.json');

const root = path.join(__dirname, '..');
const cli = path.join(root, 'bin', 'tolvi-check');
const fixtures = 'test/fixtures/cli';
const report = path.join(root, 'examples', 'lib', 'report.as');
// Text output names files relative to the current directory.
const shownReport = 'examples/lib/report.as';

function run(args, env = {}) {
  return new Promise((resolve) => {
    execFile(process.execPath, [cli, ...args], { cwd: root, env: { ...process.env, ...env } },
      (error, stdout, stderr) => resolve({ code: error ? error.code : 0, stdout, stderr }));
  });
}

test('text output is gcc-style, and the exit code says whether there were errors', async () => {
  const cases = [
    [['examples/main.as'], 1, [
      `${shownReport}:1:1: info: Compiling int report(float)`,
      `${shownReport}:4:19: warning: Float value truncated in implicit conversion to integer`,
      `${shownReport}:5:19: error: No matching symbol 'limit'`,
    ]],
    [['--quiet', 'examples/main.as'], 1, [`${shownReport}:5:19: error: No matching symbol 'limit'`]],
    [[`${fixtures}/clean.as`], 0, []],
    [[`${fixtures}/warning.as`], 0, [
      `${fixtures}/warning.as:1:1: info: Compiling int f(float)`,
      `${fixtures}/warning.as:3:13: warning: Float value truncated in implicit conversion to integer`,
    ]],
    // What fails the check is shown.
    [['--werror', '--quiet', `${fixtures}/warning.as`], 1, [
      `${fixtures}/warning.as:3:13: warning: Float value truncated in implicit conversion to integer`,
    ]],
    [[`${fixtures}/empty.as`], 1, ['tolvi-check: error: Nothing was built in the module']],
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

test('bad usage and unreadable files exit with 2 and say why', async () => {
  const cases = [
    [[], /no files to check/],
    [['--bogus', 'a.as'], /Unknown option '--bogus'/],
    [['--format', 'xml', 'a.as'], /unknown format 'xml'/],
    [['--timeout', 'soon', 'a.as'], /--timeout takes a positive number/],
    [['--timeout', '0', 'a.as'], /--timeout takes a positive number/],
    [['missing.as'], /cannot read missing.as: ENOENT/],
    [[fixtures], /cannot read test\/fixtures\/cli: is a directory/],
  ];
  for (const [args, pattern] of cases) {
    const { code, stdout, stderr } = await run(args);
    assert.strictEqual(code, 2, args.join(' '));
    assert.strictEqual(stdout, '');
    assert.match(stderr, pattern);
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
    'tolvi-check: error: The check was stopped after 300 ms: the scripts took too long to compile\n');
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
