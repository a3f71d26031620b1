'use strict';
// Lays out what the extension ships, from the repository's own build:
//   dist/extension.js            the extension and the language client
//   server/lib/tolvi-lsp.js      the language server, with its dependencies
//   server/lib/checker-child.js  the checker process it forks beside itself
//   server/prebuilds/linux-x64/  the native module, stripped
//   server/interfaces/           the standard interface dump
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
    },
    outdir: path.join(server, 'lib'),
  });

  // The module node-gyp-build loads from a build of this tree, under the
  // name it gives an N-API prebuild (any Node, any Electron).
  const native = require(require.resolve('node-gyp-build', { paths: [root] })).path(root);
  const prebuilt = path.join(server, 'prebuilds', `${process.platform}-${process.arch}`, 'node.napi.node');
  fs.mkdirSync(path.dirname(prebuilt), { recursive: true });
  fs.copyFileSync(native, prebuilt);
  execFileSync('strip', ['--strip-unneeded', prebuilt]);

  fs.mkdirSync(path.join(server, 'interfaces'));
  fs.copyFileSync(path.join(root, 'interfaces', 'standard.cfg'), path.join(server, 'interfaces', 'standard.cfg'));
  for (const file of ['LICENSE', 'tolvi.schema.json']) fs.copyFileSync(path.join(root, file), path.join(here, file));
}

bundle().catch((error) => {
  console.error(error.message);
  process.exitCode = 1;
});
