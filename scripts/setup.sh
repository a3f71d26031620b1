#!/bin/sh
# Installs what building and testing need and is not on this machine yet:
# Debian's build tools, the editor the tests drive, AngelScript's sources
# and the npm packages (the VS Code extension's too).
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
if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
fi

if [ -z "${ANGELSCRIPT_SDK:-}" ]; then
  scripts/fetch-angelscript.sh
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
