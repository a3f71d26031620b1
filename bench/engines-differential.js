'use strict';
// Each engine as built (its release with its series of patches) against
// its release as released, on the corpus that release ships: its samples'
// scripts, its tests' scripts, and the scripts its feature tests compile
// (the string literals of tests/test_feature/source). The same calls go
// through bench/driver.cpp linked with each; every diagnostic is compared.
// They must be the same but where a patch fixes a fault: there the release
// as released crashes or hangs (counted apart), or its answer differs.
//   node bench/engines-differential.js [VERSION...]
const { execFile, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { driverFile } = require('../fuzz/calls');
const { buildDriver } = require('./driver');
const { applySeries, corpusArchive } = require('../scripts/patches');
const { ENGINES, DEFAULT_ENGINE } = require('../lib/engines');

const root = path.join(__dirname, '..');
const work = path.join(root, 'build-bench', 'engines');
const jobs = os.availableParallelism ? os.availableParallelism() : os.cpus().length;

function compile(sources, includes, outDir, defines = []) {
  fs.mkdirSync(outDir, { recursive: true });
  const objects = sources.map((source) => path.join(outDir, `${path.basename(source)}.o`));
  let next = 0;
  const one = () => {
    if (next >= sources.length) return Promise.resolve();
    const i = next++;
    return new Promise((resolve, reject) => execFile('g++', ['-O2', '-DNDEBUG', '-fPIC', '-w', '-std=gnu++17',
      ...includes.map((dir) => `-I${dir}`), ...defines, '-c', sources[i], '-o', objects[i]],
    (error) => (error ? reject(error) : resolve()))).then(one);
  };
  return Promise.all(Array.from({ length: jobs }, one)).then(() => objects);
}

// The release as released, compiled once into build-bench/engines/VERSION:
// its engine and builder, and its standard add-ons.
async function pristine(version) {
  const dir = path.join(work, version);
  const lib = path.join(dir, 'angelscript.a');
  const addons = path.join(dir, 'standard_addons.a');
  const sdk = path.join(dir, 'sdk');
  if (!fs.existsSync(addons)) {
    applySeries(version, sdk, { filter: () => false, corpus: true });
    const source = path.join(sdk, 'angelscript', 'source');
    const sources = fs.readdirSync(source).filter((name) => /^as_.*\.cpp$/.test(name))
      .map((name) => path.join(source, name)).concat(path.join(sdk, 'add_on', 'scriptbuilder', 'scriptbuilder.cpp'));
    const include = path.join(sdk, 'angelscript', 'include');
    execFileSync('ar', ['rcs', lib, ...await compile(sources, [include], path.join(dir, 'obj'))]);
    const listed = execFileSync(process.execPath, [path.join(root, 'scripts', 'sdk.js'), version, '--addons'],
      { cwd: root, encoding: 'utf8' }).split('\n').filter(Boolean)
      .map((file) => path.join(sdk, path.relative(path.join(root, 'deps', 'angelscript', version, 'sdk'), path.resolve(root, file))))
      .concat(path.join(root, 'server', 'src', 'interface', 'StandardInterface.cpp'));
    execFileSync('ar', ['rcs', addons, ...await compile(listed, [include, path.join(sdk, 'add_on')], path.join(dir, 'addons'))]);
  }
  return { sdk, libraries: [addons, lib] };
}

// The scripts of a release's corpus: each .as file, and each run of string
// literals in a feature test's source that reads as a script.
function corpus(sdk) {
  const scripts = [];
  const walk = (dir) => {
    if (!fs.existsSync(dir)) return;
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(file);
      else if (entry.name.endsWith('.as')) scripts.push([path.relative(sdk, file), fs.readFileSync(file, 'latin1')]);
      else if (entry.name.endsWith('.cpp')) scripts.push(...literalScripts(file, sdk));
    }
  };
  walk(path.join(sdk, 'samples'));
  walk(path.join(sdk, 'tests'));
  return scripts;
}

const unescape = (text) => text.replace(/\\(x[0-9a-fA-F]{2}|.)/g, (_, c) => {
  if (c[0] === 'x') return String.fromCharCode(parseInt(c.slice(1), 16));
  return { n: '\n', t: '\t', r: '\r', 0: '\0' }[c] ?? c;
});

function literalScripts(file, sdk) {
  const found = [];
  let run = [];
  const flush = () => {
    const text = run.join('');
    if (run.length > 1 && /[{;]/.test(text)) found.push([`${path.relative(sdk, file)}:${found.length + 1}`, text]);
    run = [];
  };
  for (const line of fs.readFileSync(file, 'latin1').split('\n')) {
    const m = /^\s*"((?:[^"\\]|\\.)*)"\s*[;,)]*\s*(?:\/\/.*)?\r?$/.exec(line);
    if (m) run.push(unescape(m[1]));
    else flush();
  }
  flush();
  return found;
}

function run(binary, calls, file) {
  fs.writeFileSync(file, driverFile(calls));
  return new Promise((resolve) => {
    execFile(binary, ['calls', file], { timeout: 60000, killSignal: 'SIGKILL', maxBuffer: 1 << 30 },
      (error, stdout) => resolve(error ? `failed: ${error.signal || error.code}` : JSON.parse(stdout).result));
  });
}

async function compare(version) {
  const suffix = version === DEFAULT_ENGINE ? '' : `-${version}`;
  const built = ['standard_addons', 'angelscript'].map((lib) => path.join(root, 'build', 'Release', `${lib}${suffix}.a`));
  if (!built.every((file) => fs.existsSync(file))) throw new Error(`${built.join(', ')}: not built; run make build`);
  const base = await pristine(version);
  const patchedSdk = execFileSync(process.execPath, [path.join(root, 'scripts', 'sdk.js'), version], { encoding: 'utf8' }).trim();
  const patched = buildDriver(undefined, undefined,
    { sdk: patchedSdk, libraries: built, driver: path.join(work, version, 'driver-patched') });
  const released = buildDriver(undefined, undefined,
    { sdk: base.sdk, libraries: base.libraries, driver: path.join(work, version, 'driver-released') });
  const scripts = corpus(base.sdk);
  const file = path.join(work, version, 'calls');
  const tally = { scripts: scripts.length, same: 0, differ: [], releasedFailed: [], patchedFailed: [] };
  // A batch on one engine each, reset between scripts; a batch that fails
  // is taken script by script.
  const batches = [];
  for (let i = 0; i < scripts.length; i += 50) batches.push(scripts.slice(i, i + 50));
  const callsOf = (batch) => batch.flatMap(([name, code]) => [['reset'], ['load', name, code], ['build'], ['messages']]);
  for (const batch of batches) {
    const [a, z] = [await run(patched, callsOf(batch), file), await run(released, callsOf(batch), file)];
    if (typeof a !== 'string' && typeof z !== 'string') {
      batch.forEach(([name], i) => {
        if (JSON.stringify(a[i]) === JSON.stringify(z[i])) tally.same++;
        else tally.differ.push(name);
      });
      continue;
    }
    for (const script of batch) {
      const [one, two] = [await run(patched, callsOf([script]), file), await run(released, callsOf([script]), file)];
      if (typeof one === 'string') tally.patchedFailed.push(script[0]);
      else if (typeof two === 'string') tally.releasedFailed.push(script[0]);
      else if (JSON.stringify(one) === JSON.stringify(two)) tally.same++;
      else tally.differ.push(script[0]);
    }
  }
  return tally;
}

async function main() {
  const versions = process.argv.slice(2).length ? process.argv.slice(2) : ENGINES;
  let bad = 0;
  for (const version of versions) {
    const tally = await compare(version);
    console.log(`${version}: ${tally.scripts} scripts, ${tally.same} the same, ${tally.differ.length} differ, ` +
      `${tally.releasedFailed.length} crash or hang the release as released, ${tally.patchedFailed.length} fail as built`);
    for (const name of tally.differ) console.log(`  differs: ${name}`);
    for (const name of tally.releasedFailed) console.log(`  the release fails: ${name}`);
    for (const name of tally.patchedFailed) console.log(`  fails as built: ${name}`);
    bad += tally.patchedFailed.length;
  }
  process.exitCode = bad ? 1 : 0;
}

main().catch((error) => {
  console.error(error.message);
  process.exitCode = 1;
});
