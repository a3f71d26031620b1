#!/bin/sh
# Builds a variant of the module in a copy of the package at DIR, with extra
# compiler flags, for the memory checks and the benchmarks:
#   scripts/build-variant.sh DIR CFLAGS [LDFLAGS]
# With VARIANT_PATCHES set to a folder, the variant's engine takes the
# patches there instead of the package's (the benchmarks' baseline); its
# SDK is then the pristine one in ANGELSCRIPT_SDK.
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
if [ -n "${VARIANT_PATCHES:-}" ]; then
  rm -rf "$work/server/src/engine/patches"
  cp -R "$VARIANT_PATCHES" "$work/server/src/engine/patches"
  sdk=$ANGELSCRIPT_SDK
else
  sdk=$(node "$root/scripts/sdk.js")
fi
cd "$work"
ANGELSCRIPT_SDK="$sdk" CFLAGS="$flags" CXXFLAGS="$flags" LDFLAGS="$ldflags" \
  node node_modules/node-gyp/bin/node-gyp.js rebuild --loglevel=warn \
  --nodedir="$(node -p "require('path').resolve(process.execPath, '../..')")" \
  --jobs "$(nproc)"
