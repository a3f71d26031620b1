#!/bin/sh
# The coverage-guided fuzzer: builds fuzz/engine.cpp with libFuzzer and
# AddressSanitizer (clang; installs Debian's compiler-rt when libFuzzer is
# missing), seeds a corpus from the fuzzer's seeds and runs for SECONDS.
#   fuzz/coverage.sh SECONDS     (0: build only)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
work="$root/build-fuzz/coverage"
mkdir -p "$work/obj" "$work/corpus" "$work/findings"
cxx=${FUZZ_CXX:-clang++}

probe="$work/probe"
echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' > "$probe.cpp"
if ! "$cxx" -fsanitize=fuzzer "$probe.cpp" -o "$probe" 2>/dev/null; then
  echo "fuzz: installing libFuzzer (libclang-rt-14-dev)"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo=sudo; fi
  $sudo apt-get install -y -q clang libclang-rt-14-dev
fi

sdk=$(node "$root/scripts/sdk.js")
flags="-O1 -g -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer -DNDEBUG -std=gnu++17 \
  -I$sdk/angelscript/include -I$sdk/add_on/scriptbuilder -I$root/server/src/src"
objects=""
# Each object is rebuilt when its source or any header is newer: a patch
# that changes a class's layout must reach every file that uses it.
for source in $(cd "$root" && node scripts/sdk.js --sources) server/src/engine/vsnprintf_once.cpp \
    server/src/src/Budget.cpp server/src/src/Nesting.cpp server/src/src/EngineThread.cpp server/src/src/Files.cpp server/src/src/Includes.cpp fuzz/engine.cpp; do
  object="$work/obj/$(basename "$source" .cpp).o"
  extra=""
  case "$source" in *angelscript/source/*|*scriptbuilder*) extra="-w -include $root/server/src/engine/vsnprintf_once.h" ;; esac
  if [ ! -f "$object" ] || [ "$root/$source" -nt "$object" ] ||
     [ -n "$(find "$sdk" "$root/server/src" -name '*.h' -newer "$object" | head -n 1)" ]; then
    nice "$cxx" $flags $extra -c "$root/$source" -o "$object"
  fi
  objects="$objects $object"
done
nice "$cxx" -fsanitize=fuzzer,address $objects -lpthread -o "$work/engine"
[ "$seconds" -gt 0 ] || exit 0

# The seeds, each behind a first byte that picks one build and no reset,
# and again behind one that records, resets, loads again and builds again.
node -e '
const fs = require("fs"), path = require("path"), crypto = require("crypto");
for (const seed of require(process.argv[1]).loadSeeds()) {
  for (const shape of [0, 14]) {
    const data = Buffer.concat([Buffer.from([shape]), Buffer.from(seed)]);
    if (data.length > 16384) continue;
    const name = crypto.createHash("sha1").update(data).digest("hex");
    fs.writeFileSync(path.join(process.argv[2], name), data);
  }
}' "$root/fuzz/mutate.js" "$work/corpus"

# Includes resolve against the fuzzer's include tree; crashes, hangs and
# running out of memory are saved and the campaign goes on.
cd "$root/test/fixtures/fuzz/includes"
ASAN_OPTIONS=detect_leaks=0 nice "$work/engine" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -dict="$root/fuzz/angelscript.dict" -max_total_time="$seconds" -max_len=16384 -timeout=20 -rss_limit_mb=4096 \
  -artifact_prefix="$work/findings/" "$work/corpus"
