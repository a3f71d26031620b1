'use strict';
// The package built with the engine as it was before the patches that only
// make it faster (0020 to 0029, 0040 to 0049), for the benchmarks and the differential to
// compare with: build-bench/baseline, rebuilt when the patches below those
// change. Returns its build folder.
const { execFileSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const root = path.join(__dirname, '..');
const patches = path.join(root, 'server', 'src', 'engine', 'patches');
const SPEED = /^00[24]\d-/;

function buildBaseline() {
  const dir = path.join(root, 'build-bench', 'baseline');
  const kept = fs.readdirSync(patches).filter((name) => name.endsWith('.patch') && !SPEED.test(name)).sort();
  const hash = crypto.createHash('sha256');
  for (const name of kept) hash.update(name).update(fs.readFileSync(path.join(patches, name)));
  const stamp = path.join(root, 'build-bench', 'baseline.stamp');
  const built = path.join(dir, 'build', 'Release', 'tolvi-native.node');
  const want = hash.digest('hex');
  if (fs.existsSync(built) && fs.existsSync(stamp) && fs.readFileSync(stamp, 'utf8') === want) {
    return path.join(dir, 'build');
  }

  // The pristine SDK, and the patches the baseline keeps.
  const pristine = path.join(root, 'build-bench', 'pristine');
  fs.rmSync(pristine, { recursive: true, force: true });
  fs.mkdirSync(pristine, { recursive: true });
  const download = path.join(root, 'deps', 'angelscript', 'download');
  const orig = fs.readdirSync(download).find((name) => /\.orig\.tar\./.test(name));
  execFileSync('tar', ['-xf', path.join(download, orig), '-C', pristine]);
  const keptDir = path.join(root, 'build-bench', 'baseline-patches');
  fs.rmSync(keptDir, { recursive: true, force: true });
  fs.mkdirSync(keptDir);
  for (const name of kept) fs.copyFileSync(path.join(patches, name), path.join(keptDir, name));

  execFileSync(path.join(root, 'scripts', 'build-variant.sh'), [dir, ''], {
    stdio: 'inherit',
    env: { ...process.env, ANGELSCRIPT_SDK: path.join(pristine, 'sdk'), VARIANT_PATCHES: keptDir },
  });
  fs.writeFileSync(stamp, want);
  return path.join(dir, 'build');
}

module.exports = { buildBaseline };
