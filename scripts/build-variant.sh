#!/bin/sh
# Builds a variant of the module in a copy of the package at DIR, with extra
# compiler flags, for the memory checks and the benchmarks:
#   scripts/build-variant.sh DIR CFLAGS [LDFLAGS]
# With ENGINE_PATCH_KINDS set (such as "crash,recording"), the variant's
# engines take only the patches of those kinds (the benchmarks' baseline).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=$1
flags=$2
ldflags=${3:-}
mkdir -p "$work"
for item in binding.gyp package.json README.md LICENSE CHANGELOG.md lib bin test server scripts examples; do
  rm -rf "$work/$item"
  cp -R "$root/$item" "$work/$item"
done
ln -sfn "$root/node_modules" "$work/node_modules"
cd "$work"
CFLAGS="$flags" CXXFLAGS="$flags" LDFLAGS="$ldflags" \
  node node_modules/node-gyp/bin/node-gyp.js rebuild --loglevel=warn \
  --nodedir="$(node -p "require('path').resolve(process.execPath, '../..')")" \
  --jobs "$(nproc)"
