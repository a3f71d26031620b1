#!/bin/sh
# Puts AngelScript's SDK sources under deps/angelscript/sdk, from Debian's
# source package, with our fixes of the engine's own faults applied
# (server/src/engine/patches, in the order of their names). The deb-src
# entries are derived from this machine's own apt sources and kept in a
# private apt state folder, so the system's apt configuration is left as it
# is while apt still checks signatures and hashes.
#
#   fetch-angelscript.sh --sdk DIR
# does the same for an SDK given (ANGELSCRIPT_SDK): a copy of it, patched,
# under deps/angelscript/given-sdk, and prints where the SDK to build is.
# An SDK that already holds the current patches is used as it is. One that
# does not take them (another version, or patched otherwise) is refused: an
# engine without them crashes on scripts the patched one reports.
#
# A stamp records which patches the tree holds. When the set changes, the
# pristine source is unpacked again, patched, and only the files whose
# content changed are copied over, so the build recompiles just those.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
dest="$root/deps/angelscript"
patches="$root/server/src/engine/patches"
version=2.35.1
given=""
if [ "${1:-}" = "--sdk" ]; then
  given=$(cd "$2" && pwd)
fi
sdk="$dest/${given:+given-}sdk"
stamp="$sdk/.tolvi-patches"

want=$( (echo "$version"; for p in "$patches"/*.patch; do
  [ -f "$p" ] && { basename "$p"; cat "$p"; }
done) | sha256sum | cut -d' ' -f1)

if [ -n "$given" ]; then
  # Its stamp's first line names the patches it holds (a copy made here
  # adds a line naming what it was copied from).
  if [ -f "$given/.tolvi-patches" ] && [ "$(head -n 1 "$given/.tolvi-patches")" = "$want" ]; then
    echo "$given"
    exit 0
  fi
  # A copy is made again when the SDK given changes.
  want="$want
$( (echo "$given"; cd "$given" && find . -type f ! -name .tolvi-patches -printf '%p %s %T@\n' | sort) |
    sha256sum | cut -d' ' -f1)"
fi

if [ -f "$sdk/angelscript/include/angelscript.h" ] && [ -f "$stamp" ] &&
   [ "$(cat "$stamp")" = "$want" ]; then
  [ -z "$given" ] || echo "$sdk"
  exit 0
fi

if [ -n "$given" ]; then
  :
elif ! ls "$dest"/download/angelscript_"$version"*.orig.tar.* >/dev/null 2>&1; then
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

fresh="$dest/unpacked"
rm -rf "$fresh"
mkdir -p "$fresh"
if [ -n "$given" ]; then
  from=$given
  mkdir "$fresh/sdk"
  cp -R "$given/." "$fresh/sdk"
  rm -f "$fresh/sdk/.tolvi-patches"
else
  from=$(ls "$dest"/download/angelscript_"$version"*.orig.tar.* | head -n 1)
  tar -xf "$from" -C "$fresh"
fi
for p in "$patches"/*.patch; do
  [ -f "$p" ] || continue
  echo "fetch-angelscript: applying $(basename "$p")" >&2
  if ! patch -d "$fresh/sdk" -p1 --batch --forward --fuzz=0 --no-backup-if-mismatch --reject-file=- -s < "$p" >&2; then
    rm -rf "$fresh"
    echo "fetch-angelscript: $(basename "$p") does not apply to $from." >&2
    if [ -n "$given" ]; then
      echo "The engine needs the fixes in $patches, and this SDK does not take them:" \
        "tolvi builds against AngelScript $version as released. Point ANGELSCRIPT_SDK at an" \
        "unmodified $version SDK, or unset it to build from Debian's source package." >&2
    fi
    exit 1
  fi
done
test -f "$fresh/sdk/angelscript/include/angelscript.h"

if [ -d "$sdk" ]; then
  # Files the patches no longer touch come back with the archive's old
  # times; copying changed content gives every changed file a new one.
  (cd "$fresh/sdk" && find . -type f) | while read -r f; do
    if ! cmp -s "$fresh/sdk/$f" "$sdk/$f"; then
      mkdir -p "$(dirname "$sdk/$f")"
      cp "$fresh/sdk/$f" "$sdk/$f"
    fi
  done
  (cd "$sdk" && find . -type f ! -name .tolvi-patches) | while read -r f; do
    [ -e "$fresh/sdk/$f" ] || rm -f "$sdk/$f"
  done
  rm -rf "$fresh"
else
  mv "$fresh/sdk" "$sdk"
  rmdir "$fresh"
fi
echo "$want" > "$stamp"
[ -z "$given" ] || echo "$sdk"
