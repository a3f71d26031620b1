#!/bin/sh
# Downloads AngelScript 2.35.1 from Debian's source package into
# deps/angelscript/download and prints the path of its source archive, for
# scripts/vendor-angelscript.sh (the build itself takes the releases vendored
# under server/src/engine/releases). The deb-src entries are derived from
# this machine's own apt sources and kept in a private apt state folder, so
# the system's apt configuration is left as it is while apt still checks
# signatures and hashes.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
dest="$root/deps/angelscript"
version=2.35.1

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

  apt_private -q update >&2
  (cd "$dest/download" && apt_private -q source --download-only angelscript >&2)
fi

ls "$dest"/download/angelscript_"$version"*.orig.tar.* | head -n 1
