'use strict';
// Tells the build where AngelScript's SDK is: ANGELSCRIPT_SDK when set,
// else the copy that scripts/fetch-angelscript.sh unpacks under deps/.
// With --sources it lists the sources of the engine and of the add-ons
// compiled into it.
const fs = require('fs');
const path = require('path');

const sdk = path.resolve(process.env.ANGELSCRIPT_SDK ||
  path.join(__dirname, '..', 'deps', 'angelscript', 'sdk'));
const engineSource = path.join(sdk, 'angelscript', 'source');

if (!fs.existsSync(path.join(sdk, 'angelscript', 'include', 'angelscript.h'))) {
  console.error(`tolvi: no AngelScript SDK at ${sdk} ` +
    '(run scripts/fetch-angelscript.sh or set ANGELSCRIPT_SDK)');
  process.exit(1);
}

if (process.argv.includes('--sources')) {
  const sources = fs.readdirSync(engineSource)
    .filter((name) => /^as_.*\.cpp$/.test(name))
    .sort()
    .map((name) => path.join(engineSource, name));
  sources.push(path.join(sdk, 'add_on', 'scriptbuilder', 'scriptbuilder.cpp'));
  // Configures an engine from a host's interface dump.
  sources.push(path.join(sdk, 'add_on', 'scripthelper', 'scripthelper.cpp'));
  // gyp wants sources relative to binding.gyp.
  const root = path.join(__dirname, '..');
  console.log(sources.map((file) => path.relative(root, file)).join('\n'));
} else {
  console.log(sdk);
}
