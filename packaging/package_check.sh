#!/usr/bin/env bash
# Installs the built package with apt into a minimal Debian 12 root and starts
# it there, offscreen and under a virtual X server: the Depends line has to
# bring in everything the program needs on a system that has nothing else.
#
# Usage: package_check.sh PACKAGE_DIR [CACHE_DIR]
#   PACKAGE_DIR  holds quillion_*.deb and quillion-dbgsym_*.ddeb
#   CACHE_DIR    keeps the debootstrapped root between runs
#                (default ~/.cache/quillion-package-check)
# Needs root (debootstrap, chroot) and Debian's archive, the one this
# machine's apt uses. Not part of the test suite: it downloads a system.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
packages="$1"
cache="${2:-${XDG_CACHE_HOME:-$HOME/.cache}/quillion-package-check}"
loopback_only="$here/../tests/support/loopback_only.py"
[ "$(id -u)" -eq 0 ] || { echo "package_check: needs root (debootstrap, chroot)" >&2; exit 1; }
deb="$(ls -t "$packages"/quillion_*.deb | head -n1)"
ddeb="$(ls -t "$packages"/quillion-dbgsym_*.ddeb | head -n1)"
echo "package: $deb"

# The main archive of bookworm as this machine's apt reaches it.
mirror="$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' |
  awk '$2 == "bookworm" { print $1; exit }')"
[ -n "$mirror" ] || { echo "package_check: apt knows no bookworm archive" >&2; exit 1; }

# A pristine minimal system, made once; each run works on a fresh copy of it.
base="$cache/bookworm-minbase"
if [ ! -e "$base/.complete" ]; then
  rm -rf "$base" "$base.partial"
  mkdir -p "$cache"
  echo "debootstrap: minimal bookworm from $mirror into $base"
  debootstrap --variant=minbase bookworm "$base.partial" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -n 20 "$cache/debootstrap.log" >&2; exit 1; }
  touch "$base.partial/.complete"
  mv "$base.partial" "$base"
fi
root="$cache/root"
rm -rf "$root"
cp -a "$base" "$root"
cp "$deb" "$ddeb" "$root/tmp/"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# Everything inside runs in a mount namespace of its own: /proc is mounted
# for the chroot and goes away with it, whatever happens.
unshare --mount --propagation private bash -s "$root" "$(basename "$deb")" "$(basename "$ddeb")" "$loopback_only" <<'INSIDE'
set -euo pipefail
root="$1" deb="$2" ddeb="$3" loopback_only="$4"
mount -t proc proc "$root/proc"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

echo "apt: installing $deb into the minimal root"
in_root apt-get update -qq
in_root apt-get install -y -q --no-install-recommends "/tmp/$deb" >"$root/tmp/apt.log" 2>&1 ||
  { tail -n 30 "$root/tmp/apt.log" >&2; exit 1; }
grep -E '^(Setting up|[0-9]+ upgraded)' "$root/tmp/apt.log" | tail -n 1
in_root dpkg -i "/tmp/$ddeb" >/dev/null

for f in /usr/share/doc/quillion/copyright /usr/share/doc/quillion/changelog.gz \
         /usr/share/man/man1/quillion.1.gz /usr/share/quillion/assets/radon0.12; do
  [ -s "$root$f" ] || { echo "missing after the install: $f" >&2; exit 1; }
done
build_id="$(readelf -n "$root/usr/bin/quillion" | awk '/Build ID/ { print $3 }')"
[ -s "$root/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" ] ||
  { echo "no debug file for build id $build_id" >&2; exit 1; }
echo "debug information found by build id $build_id"

in_root useradd --create-home reader
# A start as the reader would make it, in a network namespace with only
# loopback: the publisher's host is looked up at every start, and this check
# sends nothing anywhere.
start() {
  local what="$1" code=0
  shift
  rm -rf "$root/home/reader/.local/share/QLN"
  python3 "$loopback_only" chroot --userspec=reader:reader "$root" /usr/bin/env -i PATH=/usr/bin:/bin \
    HOME=/home/reader XDG_RUNTIME_DIR=/tmp/runtime-reader "$@" >"$root/tmp/start-$what.log" 2>&1 || code=$?
  if [ "$code" -ne 0 ]; then
    cat "$root/tmp/start-$what.log" >&2
    echo "quillion --exit-when-ready ($what) exited with $code" >&2
    exit 1
  fi
  [ -s "$root/home/reader/.local/share/QLN/radon0.12" ] ||
    { echo "the program ($what) did not copy its content" >&2; exit 1; }
  echo "quillion --exit-when-ready ($what): exit 0, content copied"
}
in_root install -d -m 700 -o reader -g reader /tmp/runtime-reader
start offscreen env QT_QPA_PLATFORM=offscreen timeout 120 quillion --exit-when-ready

# Under a real X server the xcb platform plug-in and its libraries are used.
in_root apt-get install -y -q --no-install-recommends xvfb xauth >"$root/tmp/apt-x.log" 2>&1 ||
  { tail -n 30 "$root/tmp/apt-x.log" >&2; exit 1; }
start xvfb timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" quillion --exit-when-ready
INSIDE
echo "package check passed; the root stays in $root until the next run"
