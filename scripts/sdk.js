'use strict';
// Tells the build where an engine's sources are: the AngelScript release
// vendored under server/src/engine/releases with its series of patches
// applied, under deps/angelscript/VERSION/sdk (made again when the release
// or its series change; see scripts/patches.js).
//   node scripts/sdk.js [VERSION]            the SDK folder (VERSION: the default engine's when left out;
//                                            an absolute folder is taken as it is)
//   node scripts/sdk.js [VERSION] --sources  the engine's sources and the add-ons compiled into it
//   node scripts/sdk.js [VERSION] --addons   the standard add-ons the standard interface is made of
//   node scripts/sdk.js --default            the default engine's release
//   node scripts/sdk.js --engine-targets     binding.gyp's targets of the other engines
const fs = require('fs');
const path = require('path');
const { prepare } = require('./patches');
const { ENGINES, DEFAULT_ENGINE } = require('../lib/engines');

if (process.argv.includes('--default')) {
  console.log(DEFAULT_ENGINE);
  process.exit(0);
}
// The targets of the engines besides the default, for binding.gyp.
if (process.argv.includes('--engine-targets')) {
  console.log(ENGINES.filter((v) => v !== DEFAULT_ENGINE)
    .flatMap((v) => [v, `standard_cfg-${v}`, `standard_cfg_accessors-${v}`].map((target) => `server/src/engine/gyp/${v}.gyp:${target}`))
    .join('\n'));
  process.exit(0);
}

const version = process.argv.slice(2).find((arg) => !arg.startsWith('--')) || DEFAULT_ENGINE;
// ENGINE_PATCH_KINDS, a list such as "crash,recording", builds the engine
// with only the patches of those kinds (the benchmarks' baseline).
const kinds = process.env.ENGINE_PATCH_KINDS && process.env.ENGINE_PATCH_KINDS.split(',');
let sdk;
try {
  // An absolute path is an SDK laid out already (a host's engine, patched).
  sdk = path.isAbsolute(version) ? version : kinds ? prepare(version, { name: `${version}-${kinds.join('-')}`, filter: ({ Kind }) => kinds.includes(Kind) })
    : prepare(version);
} catch (error) {
  console.error(`tolvi: ${error.message}`);
  process.exit(1);
}
const engineSource = path.join(sdk, 'angelscript', 'source');
const addOn = (...parts) => path.join(sdk, 'add_on', ...parts);
// gyp runs this in the folder of the .gyp file, and wants paths relative to it.
const list = (sources) => console.log(sources.map((file) => path.relative(process.cwd(), file)).join('\n'));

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
  ].filter((file) => fs.existsSync(file)));
} else {
  console.log(sdk);
}
