#!/usr/bin/env bash
# Builds the .deb and its -dbgsym package and reads them as Debian's checker
# does: an error or a warning fails; the remaining notes are informational or
# overridden with their reasons (quillion.lintian-overrides).
set -euo pipefail
build="$1" cmake="$2"
"$cmake" --build "$build" --target package >/dev/null
version="$(dpkg-parsechangelog -l "$(dirname "${BASH_SOURCE[0]}")/changelog" -SVersion)"
# The test build has no -g: its dbgsym file holds symbols only. The shipped
# build (./quillion.sh package) has the debug information and passes without this.
lintian --fail-on error,warning --display-info --pedantic --suppress-tags debug-file-with-no-debug-symbols \
  "$build"/package/quillion_"$version"_*.deb "$build"/package/quillion-dbgsym_"$version"_*.ddeb
echo "lintian: no errors or warnings"
