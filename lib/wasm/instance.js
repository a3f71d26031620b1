'use strict';
// An instance of the module's WebAssembly build (prebuilds/wasm32, `make
// cross`) in this thread: the same C++ behind the same exports as the
// native module, on the Node-API functions of ./napi.js. It runs in the
// worker of ./index.js, whose stack is large enough for the nesting the
// module allows.
const fs = require('fs');
const path = require('path');
const { NapiEnvironment } = require('./napi');

// The exports of the build in `dir` (prebuilds/wasm32).
function load(dir) {
  const napi = new NapiEnvironment();
  const wasmBinary = fs.readFileSync(path.join(dir, 'tolvi.wasm'));
  const createTolvi = require(path.join(dir, 'tolvi.js'));
  createTolvi({
    wasmBinary,
    // The glue's own imports, with Node-API's in place of its stubs for them.
    instantiateWasm(imports, receive) {
      Object.assign(imports.env, napi.imports());
      const instance = new WebAssembly.Instance(new WebAssembly.Module(wasmBinary), imports);
      napi.attach(instance.exports);
      receive(instance);
      return instance.exports;
    },
  });
  return napi.moduleExports();
}

module.exports = { load };
