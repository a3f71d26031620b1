#!/bin/sh
# Puts AngelScript's SDK sources under deps/angelscript/sdk, from Debian's
# source package, with our fixes of the engine's own faults applied
# (server/src/engine/patches, in the order of their names). The deb-src
# entries are derived from this machine's own apt sources and kept in a
# private apt state folder, so the system's apt configuration is left as it
# is while apt still checks signatures and hashes.
#
# A stamp records which patches the tree holds. When the set changes, the
# pristine source is unpacked again, patched, and only the files whose
# content changed are copied over, so the build recompiles just those.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
dest="$root/deps/angelscript"
patches="$root/server/src/engine/patches"
version=2.35.1
stamp="$dest/sdk/.tolvi-patches"

want=$( (echo "$version"; for p in "$patches"/*.patch; do
  [ -f "$p" ] && { basename "$p"; cat "$p"; }
done) | sha256sum | cut -d' ' -f1)

if [ -f "$dest/sdk/angelscript/include/angelscript.h" ] && [ -f "$stamp" ] &&
   [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi

if ! ls "$dest"/download/angelscript_"$version"*.orig.tar.* >/dev/null 2>&1; then
  state="$dest/apt"
  rm -rf "$state"
  mkdir -p "$state/lists/partial" "$state/sources.list.d" "$dest/download"

  # One-line sources: every enabled "deb" line becomes a "deb-src" line.
  : > "$state/sources.list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$f" >> "$state/sources.list"
  done
  # deb822 sources: every stanza is asked for its sources instead.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" > "$state/sources.list.d/$(basename "$f")"
  done

  apt_private() {
    apt-get -o Dir::Etc::sourcelist="$state/sources.list" \
            -o Dir::Etc::sourceparts="$state/sources.list.d" \
            -o Dir::State::Lists="$state/lists" "$@"
  }

  apt_private -q update
  (cd "$dest/download" && apt_private -q source --download-only angelscript)
fi

orig=$(ls "$dest"/download/angelscript_"$version"*.orig.tar.* | head -n 1)
fresh="$dest/unpacked"
rm -rf "$fresh"
mkdir -p "$fresh"
tar -xf "$orig" -C "$fresh"
for p in "$patches"/*.patch; do
  [ -f "$p" ] || continue
  echo "fetch-angelscript: applying $(basename "$p")"
  patch -d "$fresh/sdk" -p1 --batch --forward --fuzz=0 --no-backup-if-mismatch -s < "$p"
done
test -f "$fresh/sdk/angelscript/include/angelscript.h"

if [ -d "$dest/sdk" ]; then
  # Files the patches no longer touch come back with the archive's old
  # times; copying changed content gives every changed file a new one.
  (cd "$fresh/sdk" && find . -type f) | while read -r f; do
    if ! cmp -s "$fresh/sdk/$f" "$dest/sdk/$f"; then
      mkdir -p "$(dirname "$dest/sdk/$f")"
      cp "$fresh/sdk/$f" "$dest/sdk/$f"
    fi
  done
  (cd "$dest/sdk" && find . -type f ! -name .tolvi-patches) | while read -r f; do
    [ -e "$fresh/sdk/$f" ] || rm -f "$dest/sdk/$f"
  done
  rm -rf "$fresh"
else
  mv "$fresh/sdk" "$dest/sdk"
  rmdir "$fresh"
fi
echo "$want" > "$stamp"
