'use strict';
// Lays out what the extension ships, from the repository's own build:
//   dist/extension.js            the extension and the language client
//   server/lib/tolvi-lsp.js      the language server, with its dependencies
//   server/lib/checker-child.js  the checker process it forks beside itself
//   server/prebuilds/<target>/   the native module for the package's target
//                                (wasm32/, the WebAssembly build, for the
//                                universal package)
//                                (TOLVI_TARGET, this system by default),
//                                stripped: this tree's build, or a
//                                prebuild that `make cross` made; for
//                                this system, each other engine's under
//                                engines/
//   server/interfaces/           the standard interface dump of each engine
//   tolvi.schema.json            the project file's schema, for VS Code
// The server's files keep the places relative to each other that lib/ has,
// so it finds the child script, the module and the dump as it does there.
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const esbuild = require('esbuild');

const here = path.join(__dirname, '..');
const root = path.join(here, '..', '..');
const server = path.join(here, 'server');

const common = {
  bundle: true,
  platform: 'node',
  format: 'cjs',
  target: 'node18',
  minifyWhitespace: true,
  minifySyntax: true,
  logLevel: 'warning',
  // bin/tolvi-lsp has no extension
  loader: { '': 'js' },
};

async function bundle() {
  fs.rmSync(path.join(here, 'dist'), { recursive: true, force: true });
  fs.rmSync(server, { recursive: true, force: true });
  await esbuild.build({
    ...common,
    entryPoints: [path.join(here, 'src', 'extension.js')],
    outfile: path.join(here, 'dist', 'extension.js'),
    external: ['vscode'],
  });
  await esbuild.build({
    ...common,
    entryPoints: {
      'tolvi-lsp': path.join(root, 'bin', 'tolvi-lsp'),
      'checker-child': path.join(root, 'lib', 'checker-child.js'),
      // The WebAssembly build's thread, beside the server as in lib/wasm.
      worker: path.join(root, 'lib', 'wasm', 'worker.js'),
    },
    outdir: path.join(server, 'lib'),
  });

  // The module under the name node-gyp-build gives an N-API prebuild (any
  // Node, any Electron): for this system the one it loads from this tree's
  // build, for another the cross-compiled one.
  const own = `${process.platform}-${process.arch}`;
  const target = process.env.TOLVI_TARGET || own;
  const prebuilt = path.join(server, 'prebuilds', target, 'node.napi.node');
  if (target === 'universal') {
    // Every system: the WebAssembly build, which lib/engines.js loads where
    // no native module is.
    fs.mkdirSync(path.join(server, 'prebuilds', 'wasm32'), { recursive: true });
    for (const name of ['tolvi.js', 'tolvi.wasm']) {
      const file = path.join(root, 'prebuilds', 'wasm32', name);
      if (!fs.existsSync(file)) throw new Error(`no ${path.relative(root, file)}: run make cross`);
      fs.copyFileSync(file, path.join(server, 'prebuilds', 'wasm32', name));
    }
  } else if (target === own) {
    fs.mkdirSync(path.dirname(prebuilt), { recursive: true });
    fs.copyFileSync(require(require.resolve('node-gyp-build', { paths: [root] })).path(root), prebuilt);
    execFileSync('strip', ['--strip-unneeded', prebuilt]);
    // Every other engine's module beside it, where lib/engines.js looks.
    const engines = path.join(root, 'build', 'Release', 'engines');
    fs.mkdirSync(path.join(path.dirname(prebuilt), 'engines'));
    for (const name of fs.readdirSync(engines).filter((file) => file.endsWith('.so'))) {
      const file = path.join(path.dirname(prebuilt), 'engines', name);
      fs.copyFileSync(path.join(engines, name), file);
      execFileSync('strip', ['--strip-unneeded', file]);
    }
  } else {
    fs.mkdirSync(path.dirname(prebuilt), { recursive: true });
    const cross = path.join(root, 'prebuilds', target, 'node.napi.node');
    if (!fs.existsSync(cross)) throw new Error(`no ${path.relative(root, cross)}: run make cross`);
    fs.copyFileSync(cross, prebuilt);
  }

  // The standard interface dump of each engine.
  fs.cpSync(path.join(root, 'interfaces'), path.join(server, 'interfaces'), {
    recursive: true, filter: (file) => !file.endsWith('.d.as'),
  });
  for (const file of ['LICENSE', 'tolvi.schema.json']) fs.copyFileSync(path.join(root, file), path.join(here, file));
}

bundle().catch((error) => {
  console.error(error.message);
  process.exitCode = 1;
});
