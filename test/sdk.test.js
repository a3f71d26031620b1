'use strict';
// ANGELSCRIPT_SDK: an SDK given is built with our patches applied to a copy
// of it, used as it is when it holds them, and refused when it does not take
// them. Run in a copy of the scripts and patches, with the pristine SDK from
// Debian's source package that the build downloaded.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync, execFileSync } = require('child_process');
const { toolEnv, sdkDir } = require('./helpers');

const root = path.join(__dirname, '..');
const download = path.join(root, 'deps', 'angelscript', 'download');
const orig = fs.existsSync(download) && fs.readdirSync(download).find((name) => /\.orig\.tar\./.test(name));

test('an SDK given is patched, used as it is, or refused', { skip: !orig && 'no downloaded source' }, () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvi-sdk-'));
  const copy = path.join(work, 'package');
  fs.mkdirSync(path.join(copy, 'server', 'src', 'engine'), { recursive: true });
  fs.cpSync(path.join(root, 'scripts'), path.join(copy, 'scripts'), { recursive: true });
  fs.cpSync(path.join(root, 'server', 'src', 'engine', 'patches'), path.join(copy, 'server', 'src', 'engine', 'patches'),
    { recursive: true });
  execFileSync('tar', ['-xf', path.join(download, orig), '-C', work]);
  const pristine = path.join(work, 'sdk');
  const sdkFor = (given) => spawnSync(process.execPath, [path.join(copy, 'scripts', 'sdk.js')],
    { encoding: 'utf8', env: { ...toolEnv(), ANGELSCRIPT_SDK: given } });

  // Patched in a copy: the same sources as the build's own SDK.
  const patched = path.join(copy, 'deps', 'angelscript', 'given-sdk');
  const first = sdkFor(pristine);
  assert.strictEqual(first.status, 0, first.stderr);
  assert.strictEqual(first.stdout.trim(), patched);
  const source = path.join('angelscript', 'source');
  const built = path.join(sdkDir(), source);
  for (const name of fs.readdirSync(built)) {
    assert.ok(fs.readFileSync(path.join(patched, source, name)).equals(fs.readFileSync(path.join(built, name))), name);
  }
  // The SDK given is left as it was.
  assert.ok(!fs.existsSync(path.join(pristine, '.tolvi-patches')));
  assert.ok(!fs.readFileSync(path.join(pristine, source, 'as_builder.cpp'))
    .equals(fs.readFileSync(path.join(patched, source, 'as_builder.cpp'))));

  // Asked again, nothing is redone; the patched copy is taken as it is.
  const stamp = fs.statSync(path.join(patched, '.tolvi-patches')).mtimeMs;
  assert.strictEqual(sdkFor(pristine).stdout.trim(), patched);
  assert.strictEqual(fs.statSync(path.join(patched, '.tolvi-patches')).mtimeMs, stamp);
  assert.strictEqual(sdkFor(patched).stdout.trim(), patched);

  // Refused: an SDK that holds the patches but not our stamp, and a folder
  // that is no SDK.
  const odd = path.join(work, 'odd');
  fs.cpSync(patched, odd, { recursive: true });
  fs.rmSync(path.join(odd, '.tolvi-patches'));
  for (const [given, message] of [
    [odd, /does not apply to .*odd\.\nThe engine needs the fixes in .* unmodified 2\.35\.1 SDK, or unset it/s],
    [work, /ANGELSCRIPT_SDK=.* is not an AngelScript SDK/],
  ]) {
    const refused = sdkFor(given);
    assert.strictEqual(refused.status, 1, given);
    assert.strictEqual(refused.stdout, '');
    assert.match(refused.stderr, message);
  }
  fs.rmSync(work, { recursive: true, force: true });
});
