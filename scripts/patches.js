'use strict';
// The engine's patch queue: each release vendored under
// server/src/engine/releases has a folder server/src/engine/patches/VERSION
// with the patches it takes and a `series` naming them in order. Each patch
// starts with fields a tool reads, then says why in prose:
//
//   Fixes: what goes wrong without it, in one line
//   Kind: crash | speed | recording | behaviour
//   Test: the test or fixture that shows it
//   Fixed-upstream: the first release that has the fix itself, or no
//
// A fix that a release does not need (it has the fix itself), and one not
// carried to it (a speed patch whose routine differs there), are named in
// its series as
//   # not needed: NAME: why
//   # not ported: NAME: why
//
//   node scripts/patches.js check [VERSION...]    every series applies to its release, every header reads,
//                                                 every release takes or names each patch of the others
//   node scripts/patches.js apply VERSION DIR     the release with its series applied, into DIR
//   node scripts/patches.js edit VERSION NAME DIR  the release with its series up to NAME (a new NAME in name order)
//   node scripts/patches.js refresh VERSION NAME DIR   NAME rewritten as the change DIR holds, its header kept
//   node scripts/patches.js port NAME FROM TO     FROM's patch NAME carried to release TO, in name order
//   node scripts/patches.js prepare [VERSION...]  the build's trees under deps/angelscript/VERSION/sdk
const { execFileSync, spawnSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.join(__dirname, '..');
const engineDir = path.join(root, 'server', 'src', 'engine');
const releasesDir = path.join(engineDir, 'releases');
const patchesDir = path.join(engineDir, 'patches');
const KINDS = ['crash', 'speed', 'recording', 'behaviour'];
const FIELDS = ['Fixes', 'Kind', 'Test', 'Fixed-upstream'];

const releases = () => fs.readdirSync(releasesDir)
  .map((name) => /^(\d+\.\d+\.\d+)\.tar\.xz$/.exec(name))
  .filter(Boolean).map((m) => m[1])
  .sort((a, b) => compareVersions(a, b));

function compareVersions(a, b) {
  const [x, y] = [a, b].map((v) => v.split('.').map(Number));
  return x[0] - y[0] || x[1] - y[1] || x[2] - y[2];
}

function releaseArchive(version) {
  const file = path.join(releasesDir, `${version}.tar.xz`);
  if (!fs.existsSync(file)) {
    throw new Error(`no AngelScript ${version} under ${releasesDir} (known: ${releases().join(', ')})`);
  }
  return file;
}

const corpusArchive = (version) => path.join(releasesDir, `${version}-corpus.tar.xz`);

// The series of a release: the patches applied, in order, and the fixes
// recorded as not needed.
function readSeries(version) {
  const file = path.join(patchesDir, version, 'series');
  const applied = [];
  const notNeeded = [];
  const text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
  for (const line of text.split('\n')) {
    const skip = /^#\s*not (needed|ported):\s*(\S+?):\s*(.*)$/.exec(line);
    if (skip) notNeeded.push({ name: skip[2], why: skip[3], ported: skip[1] === 'ported' });
    else if (line.trim() && !line.startsWith('#')) applied.push(line.trim());
  }
  return { file, applied, notNeeded, text };
}

function writeSeries(version, applied, notNeeded) {
  const lines = ['# The patches applied to this release, in order (scripts/patches.js).'];
  lines.push(...applied);
  for (const { name, why, ported } of notNeeded) lines.push(`# not ${ported ? 'ported' : 'needed'}: ${name}: ${why}`);
  fs.writeFileSync(path.join(patchesDir, version, 'series'), `${lines.join('\n')}\n`);
}

const patchFile = (version, name) => path.join(patchesDir, version, name);

// A patch's header fields, and its text split into header and diff.
function readPatch(file) {
  const text = fs.readFileSync(file, 'latin1');
  const start = text.search(/^--- /m);
  const header = start < 0 ? text : text.slice(0, start);
  const fields = {};
  for (const line of header.replace(/\r/g, '').split('\n')) {
    const m = /^([A-Z][A-Za-z-]*): (.*)$/.exec(line);
    if (!m) break;
    fields[m[1]] = m[2].trim();
  }
  return { header, diff: start < 0 ? '' : text.slice(start), fields };
}

function headerProblems(name, fields) {
  const problems = FIELDS.filter((field) => !fields[field]).map((field) => `${name}: no ${field} field`);
  if (fields.Kind && !KINDS.includes(fields.Kind)) problems.push(`${name}: Kind is not one of ${KINDS.join(', ')}`);
  if (fields['Fixed-upstream'] && !/^(no|\d+\.\d+\.\d+)$/.test(fields['Fixed-upstream'])) {
    problems.push(`${name}: Fixed-upstream is neither "no" nor a release`);
  }
  return problems;
}

// The release's sources into DIR; with the corpus, also the scripts it
// ships (which no patch touches).
function unpack(version, dir, { corpus = false } = {}) {
  fs.rmSync(dir, { recursive: true, force: true });
  const work = `${dir}.unpack`;
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  execFileSync('tar', ['-xJf', releaseArchive(version), '-C', work]);
  if (corpus) execFileSync('tar', ['-xJf', corpusArchive(version), '-C', work]);
  fs.renameSync(path.join(work, 'sdk'), dir);
  fs.rmdirSync(work);
}

// Applies one patch to a tree; on failure, throws with patch's own words.
function applyPatch(dir, file, { fuzz = 0, input = fs.readFileSync(file), dryRun = false } = {}) {
  const args = ['-d', dir, '-p1', '--batch', '--forward', `--fuzz=${fuzz}`, '--no-backup-if-mismatch',
    '--reject-file=-', '-s', ...(dryRun ? ['--dry-run'] : [])];
  const run = spawnSync('patch', args, { input, encoding: 'utf8' });
  if (run.status !== 0) {
    const error = new Error(`${path.basename(file)} does not apply to ${dir}:\n${run.stdout}${run.stderr}`);
    error.patch = path.basename(file);
    throw error;
  }
}

// With a filter, a patch it keeps that does not apply without the ones it
// leaves out (it builds on them) is left out too: the benchmarks'
// baseline leaves out the speed patches and what builds on them.
function applySeries(version, dir, { upTo, filter, corpus = false } = {}) {
  unpack(version, dir, { corpus });
  for (const name of readSeries(version).applied) {
    if (name === upTo) break;
    const file = patchFile(version, name);
    if (filter && !filter(readPatch(file).fields)) continue;
    if (filter) {
      try {
        applyPatch(dir, file, { dryRun: true });
      } catch {
        console.error(`patches: ${name} left out, as it builds on a patch left out`);
        continue;
      }
    }
    applyPatch(dir, file);
  }
}

// The change from tree `a` to tree `b` as a patch body, paths as a/… b/….
function treeDiff(a, b) {
  const parent = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-diff-'));
  fs.symlinkSync(path.resolve(a), path.join(parent, 'a'));
  fs.symlinkSync(path.resolve(b), path.join(parent, 'b'));
  const run = spawnSync('diff', ['-Nur', 'a/', 'b/'], { cwd: parent, encoding: 'latin1', maxBuffer: 1 << 28 });
  fs.rmSync(parent, { recursive: true });
  if (run.status > 1) throw new Error(`diff failed: ${run.stderr}`);
  return run.stdout.split('\n')
    .filter((line) => !line.startsWith('diff -Nur '))
    .map((line) => line.replace(/^(---|\+\+\+) ([ab])\/+([^\t]*)\t.*$/, '$1 $2/$3'))
    .join('\n');
}

function edit(version, name, dir) {
  const series = readSeries(version);
  const upTo = series.applied.includes(name) ? name : series.applied.find((n) => n > name);
  applySeries(version, dir, { upTo });
  if (series.applied.includes(name)) applyPatch(dir, patchFile(version, name));
}

function refresh(version, name, dir) {
  const series = readSeries(version);
  const base = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-base-'));
  const upTo = series.applied.includes(name) ? name : series.applied.find((n) => n > name);
  applySeries(version, path.join(base, 'sdk'), { upTo });
  const diff = treeDiff(path.join(base, 'sdk'), dir);
  fs.rmSync(base, { recursive: true });
  if (!diff.trim()) throw new Error(`${dir} holds no change for ${name}`);
  const file = patchFile(version, name);
  const header = fs.existsSync(file) ? readPatch(file).header
    : `${FIELDS.map((field) => `${field}: `).join('\n')}\n\n`;
  fs.writeFileSync(file, header + diff, 'latin1');
  if (!series.applied.includes(name)) {
    writeSeries(version, [...series.applied, name].sort(), series.notNeeded.filter((n) => n.name !== name));
  }
}

// Carries FROM's patch NAME to release TO: applied with some fuzz where
// TO's series puts it (by name), then written again as an exact diff. A
// release whose files end their lines otherwise than FROM's takes the
// patch with its line ends as the files have them.
function port(name, from, to) {
  const series = readSeries(to);
  const applied = [...series.applied.filter((n) => n !== name), name].sort();
  const next = applied[applied.indexOf(name) + 1];
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-port-'));
  const dir = path.join(work, 'sdk');
  try {
    applySeries(to, dir, { upTo: next });
    const file = patchFile(from, name);
    const text = fs.readFileSync(file);
    // patch takes a patch whose every line ends in CRLF for files whose
    // lines do not, and writes CRLF lines into them: LF is tried first.
    const tries = [Buffer.from(text.toString('latin1').replace(/\r\n/g, '\n'), 'latin1'), text]
      .flatMap((input) => [2, 3].map((fuzz) => ({ input, fuzz })));
    const fits = tries.find((attempt) => {
      try {
        applyPatch(dir, file, { ...attempt, dryRun: true });
        return true;
      } catch {
        return false;
      }
    });
    applyPatch(dir, file, fits || tries[tries.length - 1]);
    fs.mkdirSync(path.join(patchesDir, to), { recursive: true });
    const before = path.join(work, 'before');
    applySeries(to, before, { upTo: next });
    const diff = treeDiff(before, dir);
    fs.writeFileSync(patchFile(to, name), readPatch(patchFile(from, name)).header + diff, 'latin1');
    writeSeries(to, applied, series.notNeeded.filter((n) => n.name !== name));
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

function check(versions) {
  const problems = [];
  // A fix of any release is taken, or said not to be, by every other.
  const every = new Set(releases().flatMap((version) => readSeries(version).applied));
  for (const version of versions) {
    const series = readSeries(version);
    const accounted = new Set([...series.applied, ...series.notNeeded.map((n) => n.name)]);
    for (const name of every) {
      if (!accounted.has(name)) problems.push(`${version}: ${name} is neither in the series nor named as not needed or not ported`);
    }
    if (!fs.existsSync(series.file)) problems.push(`${version}: no series`);
    const listed = new Set([...series.applied, ...series.notNeeded.map((n) => n.name)]);
    for (const name of fs.readdirSync(path.join(patchesDir, version)).filter((n) => n.endsWith('.patch'))) {
      if (!series.applied.includes(name)) problems.push(`${version}: ${name} is not in the series`);
    }
    for (const name of series.applied) {
      if (!fs.existsSync(patchFile(version, name))) {
        problems.push(`${version}: ${name} is in the series but not in the folder`);
        continue;
      }
      problems.push(...headerProblems(`${version}/${name}`, readPatch(patchFile(version, name)).fields));
    }
    if (listed.size !== series.applied.length + series.notNeeded.length) problems.push(`${version}: a patch is named twice`);
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-check-'));
    try {
      applySeries(version, path.join(work, 'sdk'));
    } catch (error) {
      problems.push(`${version}: ${error.message.split('\n')[0]}`);
    }
    fs.rmSync(work, { recursive: true, force: true });
  }
  return problems;
}

// What identifies a tree: the release archive and the series with every
// patch it names.
function treeStamp(version, filter) {
  const hash = crypto.createHash('sha256');
  hash.update(fs.readFileSync(releaseArchive(version))).update(fs.readFileSync(corpusArchive(version)));
  for (const name of readSeries(version).applied) {
    const patch = readPatch(patchFile(version, name));
    if (!filter || filter(patch.fields)) hash.update(name).update(patch.header).update(patch.diff);
  }
  return hash.digest('hex');
}

// The build's tree of a release under deps/angelscript/NAME/sdk, with the
// scripts the release ships (the tests read its samples), made again
// when the stamp changes; only files whose content changed are replaced, so
// the build recompiles just those.
function prepare(version, { name = version, filter } = {}) {
  const sdk = path.join(root, 'deps', 'angelscript', name, 'sdk');
  const stampFile = path.join(sdk, '.tolvi-patches');
  const want = treeStamp(version, filter);
  if (fs.existsSync(stampFile) && fs.readFileSync(stampFile, 'utf8') === want) return sdk;
  const fresh = `${sdk}.fresh`;
  applySeries(version, fresh, { filter, corpus: true });
  if (fs.existsSync(sdk)) {
    const files = (dir) => execFileSync('find', ['.', '-type', 'f', '!', '-name', '.tolvi-patches'],
      { cwd: dir, encoding: 'utf8' }).split('\n').filter(Boolean);
    for (const file of files(fresh)) {
      const [from, to] = [path.join(fresh, file), path.join(sdk, file)];
      if (!fs.existsSync(to) || !fs.readFileSync(from).equals(fs.readFileSync(to))) {
        fs.mkdirSync(path.dirname(to), { recursive: true });
        fs.copyFileSync(from, to);
      }
    }
    for (const file of files(sdk)) {
      if (!fs.existsSync(path.join(fresh, file))) fs.rmSync(path.join(sdk, file));
    }
    fs.rmSync(fresh, { recursive: true });
  } else {
    fs.renameSync(fresh, sdk);
  }
  fs.writeFileSync(stampFile, want);
  return sdk;
}

function main(argv) {
  const [command, ...args] = argv;
  const all = () => (args.length ? args : releases());
  switch (command) {
    case 'check': {
      const problems = check(all());
      for (const problem of problems) console.error(problem);
      if (problems.length) process.exit(1);
      console.log(`every series applies: ${all().join(', ')}`);
      break;
    }
    case 'apply': applySeries(args[0], path.resolve(args[1])); break;
    case 'edit': edit(args[0], args[1], path.resolve(args[2])); break;
    case 'refresh': refresh(args[0], args[1], path.resolve(args[2])); break;
    case 'port': port(args[0], args[1], args[2]); break;
    case 'prepare': for (const version of all()) prepare(version); break;
    default:
      console.error('usage: patches.js check|apply|edit|refresh|port|prepare … (see the top of scripts/patches.js)');
      process.exit(2);
  }
}

if (require.main === module) {
  try {
    main(process.argv.slice(2));
  } catch (error) {
    console.error(`patches: ${error.message}`);
    process.exit(1);
  }
}

module.exports = {
  releases, compareVersions, readSeries, readPatch, prepare, applySeries, check, corpusArchive, KINDS,
};
