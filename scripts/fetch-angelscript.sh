#!/bin/sh
# Puts AngelScript's SDK sources under deps/angelscript/sdk, from Debian's
# source package. The deb-src entries are derived from this machine's own
# apt sources and kept in a private apt state folder, so the system's apt
# configuration is left as it is while apt still checks signatures and hashes.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
dest="$root/deps/angelscript"
version=2.35.1

if [ -f "$dest/sdk/angelscript/include/angelscript.h" ]; then
  exit 0
fi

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

orig=$(ls "$dest"/download/angelscript_"$version"*.orig.tar.* | head -n 1)
rm -rf "$dest/sdk"
tar -xf "$orig" -C "$dest"
test -f "$dest/sdk/angelscript/include/angelscript.h"
