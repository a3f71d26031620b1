#!/bin/sh
# Installs what building and testing need and is not on this machine yet:
# Debian's build tools, the editor the tests drive and the npm packages (the
# VS Code extension's too). AngelScript's releases are in the repository.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=""
need() {  # need COMMAND PACKAGE
  command -v "$1" >/dev/null 2>&1 || missing="$missing $2"
}
need g++ g++
need make make
need python3 python3
need xz xz-utils
need patch patch
need node nodejs
need npm npm
# The editor the language server is tested with.
need nvim neovim
# The other systems' prebuilds: their cross compilers, wine and qemu-user
# to run them on those systems' own Node.js, and emscripten for the
# WebAssembly build.
need x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
need aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
need wine "wine wine64"
need qemu-aarch64 qemu-user
need em++ emscripten
if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
fi

# The oldest Node.js the package accepts (package.json "engines"), which the
# tests also run the language server and the CLI on; from npm, like the rest.
oldest=$(node -p "const v = require('./package.json').engines.node.replace(/^>=/, '');
  v.split('.').length < 3 ? v + '.0' : v")
case $(uname -m) in
  x86_64) arch=x64 ;;
  aarch64) arch=arm64 ;;
  *) arch= ;;
esac
if [ -n "$arch" ] && [ ! -x "deps/node-$oldest/node_modules/node-linux-$arch/bin/node" ]; then
  echo "setup: installing Node.js $oldest into deps/node-$oldest"
  npm install --prefix "deps/node-$oldest" --no-save --no-package-lock --ignore-scripts \
    --no-audit --no-fund --loglevel=warn "node-linux-$arch@$oldest"
fi

if [ ! -f node_modules/.package-lock.json ] ||
   [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --ignore-scripts --no-audit --no-fund
fi
# The VS Code extension's own packages: its client, bundler and grammar test.
if [ ! -f editors/vscode/node_modules/.package-lock.json ] ||
   [ editors/vscode/package-lock.json -nt editors/vscode/node_modules/.package-lock.json ]; then
  (cd editors/vscode && npm ci --ignore-scripts --no-audit --no-fund)
fi

# node.exe and the arm64 Node.js of this Node's version, and a wine prefix.
node scripts/foreign-node.js --install
