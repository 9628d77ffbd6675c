#!/bin/sh
# Rasterises the mark into the assets. Needs rsvg-convert (Debian: librsvg2-bin).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
assets="$here/../../assets"
rsvg-convert -w 512 -h 512 "$here/logo.svg" -o "$assets/logo.png"
rsvg-convert -w 64 -h 64 -s "$here/icon.css" "$here/logo.svg" -o "$assets/logo_64.png"
# Desktop icons for the installed program (hicolor theme sizes).
for size in 48 128 256; do
  style=""
  [ "$size" -le 64 ] && style="-s $here/icon.css"
  # shellcheck disable=SC2086
  rsvg-convert -w "$size" -h "$size" $style "$here/logo.svg" -o "$here/../../packaging/icons/quillion-$size.png"
done
