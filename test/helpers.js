'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { Database } = require('..');

// Loads [name, code] pairs on a fresh Database, builds, returns the messages.
function check(sections) {
  const db = new Database();
  for (const [name, code] of sections) db.loadScript(name, code);
  db.build();
  return db.messages();
}

// Messages reported while loading, before any build.
function loadMessages(sections) {
  const db = new Database();
  for (const [name, code] of sections) db.loadScript(name, code);
  return db.messages();
}

// A fresh folder holding the given files ({ 'a/b.as': 'code' }).
function fixtureDir(files = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-'));
  for (const [name, content] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), content);
  }
  return dir;
}

const errors = (messages) => messages.filter((m) => m.type === 0);

// The environment for tools that are not ours (npm, tsc): when the suite
// runs under a sanitizer, they run without it.
function toolEnv() {
  const env = { ...process.env };
  delete env.LD_PRELOAD;
  return env;
}

const root = path.join(__dirname, '..');
let packed = null;

// What `npm pack` puts in the package.
function packedFiles() {
  if (!packed) {
    [packed] = JSON.parse(execFileSync('npm', ['pack', '--dry-run', '--json', '--ignore-scripts'],
      { cwd: root, encoding: 'utf8', env: toolEnv() }));
  }
  return packed;
}

// A fresh folder where the package is laid out as npm installs it: the packed
// files, the binaries built here (the default engine's and the others'), and
// its dependencies.
function installedPackage() {
  const dir = fixtureDir();
  const modules = path.join(dir, 'node_modules');
  const target = path.join(modules, 'tolvi');
  const engines = path.join('build', 'Release', 'engines');
  const files = packedFiles().files.map((f) => f.path).concat('build/Release/tolvi-native.node',
    fs.readdirSync(path.join(root, engines)).map((name) => path.join(engines, name)));
  for (const file of files) {
    fs.mkdirSync(path.dirname(path.join(target, file)), { recursive: true });
    fs.copyFileSync(path.join(root, file), path.join(target, file));
  }
  for (const dependency of Object.keys(require('../package.json').dependencies)) {
    fs.symlinkSync(path.join(root, 'node_modules', dependency), path.join(modules, dependency));
  }
  return dir;
}

// The processes whose parent is `parent`, read off /proc.
const childPids = (parent = process.pid) => fs.readdirSync('/proc').filter((entry) => {
  try {
    const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1] === String(parent);
  } catch {
    return false;
  }
}).map(Number);

// The AngelScript SDK the module was built from, as the build finds it.
function sdkDir() {
  return execFileSync(process.execPath, [path.join(root, 'scripts', 'sdk.js')],
    { encoding: 'utf8', env: toolEnv() }).trim();
}

// A program that embeds the engine and the standard add-ons of this build,
// from the C++ file `source`; its path.
function buildProgram(source) {
  const sdk = sdkDir();
  const release = path.join(root, 'build', 'Release');
  const program = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-host-')), 'host');
  const sanitized = /asan/.test(process.env.LD_PRELOAD || '');
  execFileSync('g++', ['-O1', '-std=c++17', ...(sanitized ? ['-fsanitize=address'] : []),
    `-I${sdk}/angelscript/include`, `-I${sdk}/add_on/scriptbuilder`, `-I${sdk}/add_on/scripthelper`,
    `-I${sdk}/add_on`, `-I${path.join(root, 'server', 'src', 'interface')}`, source,
    path.join(release, 'standard_addons.a'), path.join(release, 'angelscript.a'), '-lpthread', '-o', program],
  { env: toolEnv(), stdio: ['ignore', 'ignore', 'inherit'] });
  return program;
}

module.exports = {
  check, loadMessages, fixtureDir, errors, toolEnv, packedFiles, installedPackage, sdkDir,
  childPids, buildProgram,
};
