#!/usr/bin/env bash
# Builds the .deb, unpacks it into a throw-away root and starts the installed
# program there until its home screen is up: an asset missing from the install
# rules fails here.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$1" cmake="$2"
"$cmake" --build "$build" --target package >/dev/null
deb="$(ls -t "$build"/package/quillion_*.deb | head -n1)"
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
for f in usr/bin/quillion usr/share/quillion/assets/radon0.12 usr/share/quillion/assets/template.html \
         usr/share/applications/quillion.desktop usr/share/metainfo/io.quillion.reader.metainfo.xml \
         usr/share/icons/hicolor/48x48/apps/quillion.png usr/share/icons/hicolor/scalable/apps/quillion.svg \
         usr/share/doc/quillion/copyright usr/share/doc/quillion/changelog.gz usr/share/man/man1/quillion.1.gz \
         usr/share/lintian/overrides/quillion; do
  [ -e "$root/$f" ] || { echo "missing from the package: $f" >&2; exit 1; }
done
if dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6'; then :; else
  echo "Depends lacks the Qt libraries" >&2; exit 1
fi
# The changelog's latest entry is the version being packaged.
version="$(dpkg-deb --field "$deb" Version)"
logged="$(zcat "$root/usr/share/doc/quillion/changelog.gz" | dpkg-parsechangelog -l- -SVersion)"
[ "$logged" = "$version" ] || { echo "the changelog's latest version is $logged, the package's $version" >&2; exit 1; }
ls "$build"/package/quillion-dbgsym_"$version"_*.ddeb >/dev/null || { echo "no -dbgsym package beside the .deb" >&2; exit 1; }
home="$root/home"
mkdir -p "$home/data" "$home/config" "$home/runtime"
chmod 700 "$home/runtime"
# A first start from the unpacked copy, its data in the throw-away home, and
# no way past loopback (the publisher's host is looked up at every start).
"$here/../tests/support/loopback_only.py" env XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
  QT_QPA_PLATFORM=offscreen timeout 120 "$root/usr/bin/quillion" --exit-when-ready
[ -s "$home/data/QLN/radon0.12" ] || { echo "the installed program did not copy its content" >&2; exit 1; }
echo "installed program reached its home screen"
