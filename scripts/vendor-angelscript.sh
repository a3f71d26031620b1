#!/bin/sh
# Puts one AngelScript release into server/src/engine/releases/, run by hand
# once per release:
#   scripts/vendor-angelscript.sh VERSION SDK-ARCHIVE   an SDK release (.tar.xz holding sdk/)
#   scripts/vendor-angelscript.sh 2.35.1                Debian's source package
# VERSION.tar.xz holds what the build needs: the engine's include/ and
# source/ and the add-ons the module and the standard interface compile.
# VERSION-corpus.tar.xz holds the scripts the release ships (what its
# samples run, with the script runner's dump, and its tests' scripts and
# feature tests' sources), which the differential and the tests check.
# Both are packed so that the same input gives the same bytes.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
version=$1
archive=${2:-}
dest="$root/server/src/engine/releases"
if [ -z "$archive" ]; then
  archive=$("$root/scripts/fetch-angelscript.sh")
fi
archive=$(cd "$(dirname "$archive")" && pwd)/$(basename "$archive")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -xf "$archive" -C "$work"
sdk="$work/sdk"
found=$(sed -n 's/^#define ANGELSCRIPT_VERSION_STRING "\(.*\)".*/\1/p' "$sdk/angelscript/include/angelscript.h")
if [ "$found" != "$version" ]; then
  echo "vendor-angelscript: $archive holds AngelScript $found, not $version" >&2
  exit 1
fi

pack() {  # pack OUTPUT PATH...
  out=$1
  shift
  (cd "$work" && tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -cf - "$@") |
    xz -9e > "$out"
}
addons=""
for addon in scriptbuilder scripthelper scriptstdstring scriptarray scriptdictionary scriptmath \
    scriptany scripthandle weakref datetime scriptgrid scriptfile; do
  [ -d "$sdk/add_on/$addon" ] && addons="$addons sdk/add_on/$addon"
done
# The helper's generic wrappers.
addons="$addons sdk/add_on/autowrapper/aswrappedcall.h"
# shellcheck disable=SC2086
pack "$dest/$version.tar.xz" sdk/angelscript/include sdk/angelscript/source $addons
corpus=$(cd "$work" && { find sdk/samples -path '*/bin/*' -type f; find sdk/tests -name '*.as' 2>/dev/null;
  [ -d sdk/tests/test_feature/source ] && echo sdk/tests/test_feature/source; } | sort)
# shellcheck disable=SC2086
pack "$dest/$version-corpus.tar.xz" $corpus
echo "vendor-angelscript: $version from $(basename "$archive")"
