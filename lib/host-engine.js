'use strict';
// A host's own engine: the AngelScript folder of a host (the one that holds
// include/angelscript.h and source/) and its add-ons, built into an engine
// module of the package's binding, once, into a cache found by content.
// The version is read from angelscript.h; the patches of that release (of
// the newest release of its line, for one the package does not build) are
// applied where they apply, and those that do not are listed with what
// their absence costs.
//   { path, addons = path/../add_on, cache = $TOLVI_ENGINE_CACHE or ~/.cache/tolvi/engines }
const { execFileSync, spawnSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.join(__dirname, '..');
const patchesDir = path.join(root, 'server', 'src', 'engine', 'patches');
const COSTS = {
  crash: 'a script may crash this engine (the checker process still contains it)',
  speed: 'some inputs take this engine longer',
  behaviour: 'a reused engine may answer otherwise than a fresh one',
};

class HostEngineError extends Error {
  constructor(message) {
    super(message);
    this.name = 'HostEngineError';
  }
}

function readVersion(folder) {
  const header = path.join(folder, 'include', 'angelscript.h');
  if (!fs.existsSync(header) || !fs.existsSync(path.join(folder, 'source'))) {
    throw new HostEngineError(`${folder} is no AngelScript folder: it must hold include/angelscript.h and source/`);
  }
  const found = /#define\s+ANGELSCRIPT_VERSION_STRING\s+"([^"]+)"/.exec(fs.readFileSync(header, 'latin1'));
  if (!found) throw new HostEngineError(`${header} names no ANGELSCRIPT_VERSION_STRING`);
  return found[1].split(' ')[0];
}

// The queue whose patches a release takes: its own, else the newest of its line.
function seriesFor(version) {
  const releases = fs.readdirSync(patchesDir).filter((name) => /^\d+\.\d+\.\d+$/.test(name));
  if (releases.includes(version)) return version;
  const line = version.split('.').slice(0, 2).join('.');
  const same = releases.filter((v) => v.startsWith(`${line}.`)).sort();
  if (same.length === 0) {
    throw new HostEngineError(`AngelScript ${version}: no release of the ${line} line has patches here ` +
      `(known: ${releases.sort().join(', ')})`);
  }
  return same[same.length - 1];
}

// Every file of the folders the build reads, by path and content.
function contentHash(parts) {
  const hash = crypto.createHash('sha256');
  const walk = (dir, label) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(file, `${label}/${entry.name}`);
      else if (entry.isFile()) hash.update(`${label}/${entry.name}\0`).update(fs.readFileSync(file));
    }
  };
  for (const [label, dir] of parts) walk(dir, label);
  return hash;
}

function nodeGyp() {
  if (process.env.npm_config_node_gyp) return process.env.npm_config_node_gyp;
  try {
    return require.resolve('node-gyp/bin/node-gyp.js');
  } catch {
    // npm's own.
    return path.join(path.dirname(process.execPath), '..', 'lib', 'node_modules', 'npm', 'node_modules', 'node-gyp',
      'bin', 'node-gyp.js');
  }
}

// Builds (or finds) the engine of `spec`; returns { module, version, series, notApplied }.
function hostEngine(spec) {
  if (spec === null || typeof spec !== 'object' || typeof spec.path !== 'string') {
    throw new TypeError('engine must be an AngelScript version, or { path } naming a host\'s AngelScript folder');
  }
  const folder = path.resolve(spec.path);
  const addons = path.resolve(spec.addons || path.join(folder, '..', 'add_on'));
  const cache = path.resolve(spec.cache || process.env.TOLVI_ENGINE_CACHE ||
    path.join(os.homedir(), '.cache', 'tolvi', 'engines'));
  const version = readVersion(folder);
  for (const needed of ['scriptbuilder', 'scripthelper']) {
    if (!fs.existsSync(path.join(addons, needed))) {
      throw new HostEngineError(`${addons} has no ${needed}: name the host's add-on folder as "addons"`);
    }
  }
  const series = seriesFor(version);
  const { readSeries, readPatch } = require('../scripts/patches');
  const queue = readSeries(series).applied.map((name) => ({ name, file: path.join(patchesDir, series, name) }));
  const hash = contentHash([['angelscript', folder], ['add_on', addons], ['patches', path.join(patchesDir, series)],
    ['binding', path.join(root, 'server', 'src')]]);
  hash.update(require('../package.json').version).update(process.version);
  const dir = path.join(cache, hash.digest('hex').slice(0, 24));
  const report = path.join(dir, 'engine.json');
  if (fs.existsSync(report)) return JSON.parse(fs.readFileSync(report, 'utf8'));

  const work = `${dir}.${process.pid}`;
  fs.rmSync(work, { recursive: true, force: true });
  const sdk = path.join(work, 'sdk');
  fs.cpSync(folder, path.join(sdk, 'angelscript'), { recursive: true });
  fs.cpSync(addons, path.join(sdk, 'add_on'), { recursive: true });
  const notApplied = [];
  for (const { name, file } of queue) {
    const args = ['-d', sdk, '-p1', '--batch', '--forward', '--fuzz=0', '--no-backup-if-mismatch', '--reject-file=-', '-s'];
    const input = fs.readFileSync(file);
    if (spawnSync('patch', [...args, '--dry-run'], { input }).status === 0) {
      spawnSync('patch', args, { input });
    } else {
      const { Kind, Fixes } = readPatch(file).fields;
      if (Kind === 'recording') {
        fs.rmSync(work, { recursive: true, force: true });
        throw new HostEngineError(`AngelScript ${version} at ${folder}: ${name} does not apply, and the module ` +
          'needs what it records; the folder differs from the release too much for tolvi\'s binding');
      }
      notApplied.push({ patch: name, kind: Kind, fixes: Fixes, cost: COSTS[Kind] });
    }
  }
  fs.writeFileSync(path.join(work, 'binding.gyp'), JSON.stringify({
    variables: {
      tolvi_root: root,
      engine: sdk,
      engine_suffix: '-host',
      engine_module: 'host',
      engine_module_dir: '<(PRODUCT_DIR)',
      engine_extension: 'so',
      interface_dir: path.join(dir, 'interfaces'),
    },
    includes: [path.join(root, 'server', 'src', 'engine', 'engine.gypi')],
  }, null, 2));
  const nodedir = path.resolve(process.execPath, '..', '..');
  try {
    execFileSync(process.execPath, [nodeGyp(), 'rebuild', `--nodedir=${nodedir}`, '--loglevel=error',
      `--jobs=${os.availableParallelism ? os.availableParallelism() : os.cpus().length}`],
    { cwd: work, stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, NODE_PATH: path.join(root, 'node_modules') } });
  } catch (error) {
    fs.rmSync(work, { recursive: true, force: true });
    throw new HostEngineError(`building AngelScript ${version} from ${folder} failed:\n${String(error.stderr).slice(-4000)}`);
  }
  const result = { module: path.join(dir, 'build', 'Release', 'host.so'), version, series, folder, notApplied };
  fs.writeFileSync(path.join(work, 'engine.json'), JSON.stringify(result, null, 2));
  fs.rmSync(dir, { recursive: true, force: true });
  fs.renameSync(work, dir);
  return result;
}

module.exports = { hostEngine, HostEngineError };
