'use strict';
// Tells the build where AngelScript's SDK is: the copy that
// scripts/fetch-angelscript.sh unpacks under deps/, or, with ANGELSCRIPT_SDK
// set, a copy of that SDK with our patches applied (or it as it is, when it
// holds them already; one that does not take them is refused).
// With --sources it lists the sources of the engine and of the add-ons
// compiled into it; with --addons, those of the standard add-ons that the
// package's standard interface is made of.
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const hasHeader = (dir) => fs.existsSync(path.join(dir, 'angelscript', 'include', 'angelscript.h'));

function findSdk() {
  const given = process.env.ANGELSCRIPT_SDK;
  if (!given) return path.join(__dirname, '..', 'deps', 'angelscript', 'sdk');
  if (!hasHeader(path.resolve(given))) {
    console.error(`tolvi: ANGELSCRIPT_SDK=${given} is not an AngelScript SDK ` +
      '(the folder that holds angelscript/include/angelscript.h)');
    process.exit(1);
  }
  try {
    // Its messages go to stderr: gyp reads what this prints.
    return execFileSync(path.join(__dirname, 'fetch-angelscript.sh'), ['--sdk', path.resolve(given)],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] }).trim();
  } catch {
    return process.exit(1);
  }
}

const sdk = findSdk();
const engineSource = path.join(sdk, 'angelscript', 'source');

if (!hasHeader(sdk)) {
  console.error(`tolvi: no AngelScript SDK at ${sdk} ` +
    '(run scripts/fetch-angelscript.sh or set ANGELSCRIPT_SDK)');
  process.exit(1);
}

const addOn = (...parts) => path.join(sdk, 'add_on', ...parts);
// gyp wants sources relative to binding.gyp.
const list = (sources) => console.log(
  sources.map((file) => path.relative(path.join(__dirname, '..'), file)).join('\n'));

if (process.argv.includes('--sources')) {
  const sources = fs.readdirSync(engineSource)
    .filter((name) => /^as_.*\.cpp$/.test(name))
    .sort()
    .map((name) => path.join(engineSource, name));
  sources.push(addOn('scriptbuilder', 'scriptbuilder.cpp'));
  // Configures an engine from a host's interface dump.
  sources.push(addOn('scripthelper', 'scripthelper.cpp'));
  list(sources);
} else if (process.argv.includes('--addons')) {
  list([
    addOn('scriptstdstring', 'scriptstdstring.cpp'),
    addOn('scriptstdstring', 'scriptstdstring_utils.cpp'),
    addOn('scriptarray', 'scriptarray.cpp'),
    addOn('scriptdictionary', 'scriptdictionary.cpp'),
    addOn('scriptmath', 'scriptmath.cpp'),
    addOn('scriptmath', 'scriptmathcomplex.cpp'),
    addOn('scriptany', 'scriptany.cpp'),
    addOn('scripthandle', 'scripthandle.cpp'),
    addOn('weakref', 'weakref.cpp'),
    addOn('datetime', 'datetime.cpp'),
    addOn('scriptgrid', 'scriptgrid.cpp'),
    addOn('scriptfile', 'scriptfile.cpp'),
    addOn('scriptfile', 'scriptfilesystem.cpp'),
  ]);
} else {
  console.log(sdk);
}
