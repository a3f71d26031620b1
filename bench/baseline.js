'use strict';
// The package built with the engine as it was before the patches that only
// make it faster (those whose Kind is speed), for the benchmarks and the
// differential to compare with: build-bench/baseline, rebuilt when the
// patches it keeps change. Returns its build folder.
const { execFileSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { readSeries, readPatch, KINDS } = require('../scripts/patches');
const { DEFAULT_ENGINE } = require('../lib/engines');

const root = path.join(__dirname, '..');
const patches = path.join(root, 'server', 'src', 'engine', 'patches', DEFAULT_ENGINE);
const KEPT_KINDS = KINDS.filter((kind) => kind !== 'speed');

function buildBaseline() {
  const dir = path.join(root, 'build-bench', 'baseline');
  const hash = crypto.createHash('sha256').update(KEPT_KINDS.join(','));
  for (const name of readSeries(DEFAULT_ENGINE).applied) {
    const file = path.join(patches, name);
    if (KEPT_KINDS.includes(readPatch(file).fields.Kind)) hash.update(name).update(fs.readFileSync(file));
  }
  const stamp = path.join(root, 'build-bench', 'baseline.stamp');
  const built = path.join(dir, 'build', 'Release', 'tolvi-native.node');
  const want = hash.digest('hex');
  if (fs.existsSync(built) && fs.existsSync(stamp) && fs.readFileSync(stamp, 'utf8') === want) {
    return path.join(dir, 'build');
  }
  execFileSync(path.join(root, 'scripts', 'build-variant.sh'), [dir, ''], {
    stdio: 'inherit',
    env: { ...process.env, ENGINE_PATCH_KINDS: KEPT_KINDS.join(',') },
  });
  fs.writeFileSync(stamp, want);
  return path.join(dir, 'build');
}

module.exports = { buildBaseline };
