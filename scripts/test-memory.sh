#!/bin/sh
# Runs the test suite against a build of the module under AddressSanitizer:
# invalid reads and writes, and leaks, in the module and the engine.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work="$root/build-memory"
flags="-fsanitize=address -fno-omit-frame-pointer -g"
"$root/scripts/build-variant.sh" "$work" "$flags" "-fsanitize=address"

cd "$work"
# Node itself is not built with the sanitizer, so its runtime is preloaded.
export LD_PRELOAD="$(gcc -print-file-name=libasan.so)"
export ASAN_OPTIONS="detect_leaks=1:exitcode=23"
export LSAN_OPTIONS="suppressions=$root/test/memory/lsan.supp:print_suppressions=0"
node --test --expose-gc test/*.test.js
