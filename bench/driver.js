'use strict';
// Builds bench/driver.cpp against the module's own static engine, with the
// same flags, and returns the binary's path; or against the engine of
// another build of the package (scripts/build-variant.sh), as `name`.
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const root = path.join(__dirname, '..');

// `libraries` (the engine's and its standard add-ons', built against
// `sdk`) and `driver` (the binary) name another engine's, such as
// bench/engines-differential.js builds.
function buildDriver(build = path.join(root, 'build'), name = 'driver', {
  sdk = execFileSync(process.execPath, [path.join(root, 'scripts', 'sdk.js')], { encoding: 'utf8' }).trim(),
  libraries = [path.join(build, 'Release', 'standard_addons.a'), path.join(build, 'Release', 'angelscript.a')],
  driver = path.join(root, 'build-bench', name),
} = {}) {
  fs.mkdirSync(path.dirname(driver), { recursive: true });
  execFileSync('g++', ['-O2', '-DNDEBUG', '-fPIC', '-std=gnu++17',
    `-I${sdk}/angelscript/include`, `-I${sdk}/add_on/scriptbuilder`, `-I${sdk}/add_on`,
    `-I${path.join(root, 'server', 'src', 'src')}`, `-I${path.join(root, 'server', 'src', 'interface')}`,
    path.join(__dirname, 'driver.cpp'), ...['Includes.cpp', 'Files.cpp'].map((file) => path.join(root, 'server', 'src', 'src', file)),
    ...libraries, '-lpthread', '-o', driver], { stdio: 'inherit' });
  return driver;
}

module.exports = { buildDriver };
