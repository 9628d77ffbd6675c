#!/usr/bin/env bash
# Quillion: set up, build and run, or set up, build and test.
#   ./quillion.sh run    installs what is missing, builds a Release build in build/ and starts the app
#   ./quillion.sh test   the same set-up, then every test through CTest, in the Release
#                        build and again in an address/undefined-sanitizer build (build-asan/)
#   ./quillion.sh package    the .deb and its -dbgsym .ddeb (in build-package/package/), checked by lintian
#   ./quillion.sh package-check [cache]   the package installed with apt into a minimal Debian 12
#                                         root (debootstrap, kept in cache) and started there
#   ./quillion.sh sanitize   the whole suite in an address/undefined-sanitizer build
#   ./quillion.sh tsan   the suites with worker threads (topic, search, startup, updates)
#                        in a thread-sanitizer build (build-tsan/)
#   ./quillion.sh fuzz [seconds]   builds the parsers' libFuzzer targets (clang, build-fuzz/)
#                                  and runs each for the given seconds (default 600)
#   ./quillion.sh format         formats the C++ sources in place (.clang-format)
#   ./quillion.sh format-check   lists what format would change, and fails if anything
#   ./quillion.sh lint           clang-tidy (.clang-tidy) over the Release build's sources
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build_dir="$here/build"
asan_dir="$here/build-asan"
tsan_dir="$here/build-tsan"
fuzz_dir="$here/build-fuzz"
package_dir="$here/build-package"

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-httpserver-dev qt6-svg-dev libqt6svg6 libgl-dev
  qcoro-qt6-dev libsqlite3-dev libxml2-dev libbenchmark-dev
  xvfb xauth x11-apps imagemagick ccache python3
  xdotool dbus-daemon at-spi2-core python3-pyatspi
  dpkg-dev file appstream desktop-file-utils lintian debootstrap
  clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Compiler cache keyed by paths relative to the checkout, so a fresh clone
# anywhere reuses what an earlier build of the same sources compiled.
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true

build() {
  cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLION_WERROR=ON >/dev/null
  cmake --build "$build_dir" -j"$(nproc)"
}

run_app() {
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$build_dir/quillion"
  fi
  # No display: run under a virtual one, keep a picture of the home screen.
  local shots="$build_dir/screenshots"
  mkdir -p "$shots"
  xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    "$1/quillion" &
    app=$!
    # splash (1 s) plus the first-start copy; then the home screen is up
    sleep 6
    import -window root "$2/home.png"
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  ' _ "$build_dir" "$shots"
  echo "Screenshot of the home screen: $shots/home.png"
}

run_tests() {
  local dir="$1" runtime
  runtime="$(mktemp -d)"
  chmod 700 "$runtime"
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" \
    ctest --test-dir "$dir" --output-on-failure -j2
}

# The shipped build: Release with debug information (moved into the -dbgsym
# package) and Debian's hardening flags, without the tests. dpkg-buildflags
# maps the checkout's path away, so it runs from the checkout.
build_package() {
  local cppflags cxxflags ldflags
  cd "$here"
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cppflags="$(dpkg-buildflags --get CPPFLAGS)"
  cxxflags="$(dpkg-buildflags --get CXXFLAGS)"
  ldflags="$(dpkg-buildflags --get LDFLAGS)"
  cmake -S "$here" -B "$package_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
  rm -f "$package_dir"/package/*.deb "$package_dir"/package/*.ddeb
  cmake --build "$package_dir" -j"$(nproc)" --target package
  # Errors and warnings fail; what remains is informational or overridden
  # with its reason (packaging/quillion.lintian-overrides).
  lintian --fail-on error,warning --display-info --pedantic "$package_dir"/package/*.deb "$package_dir"/package/*.ddeb
  echo "lintian: no errors or warnings"
}

build_sanitized() {
  # -O1 with line tables: reports name the source line, the build stays quick.
  cmake -S "$here" -B "$asan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DQUILLION_SANITIZE=ON -DQUILLION_WERROR=ON >/dev/null
  cmake --build "$asan_dir" -j"$(nproc)"
}

run_sanitized_tests() {
  # Leaks are reported by the toolkit's own singletons at exit; the checks that
  # matter here are use-after-free, overflows and undefined behaviour.
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_tests "$asan_dir"
}

tsan_suites=(topic search startup updates)

build_tsan() {
  cmake -S "$here" -B "$tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DQUILLION_TSAN=ON >/dev/null
  local targets=()
  for suite in "${tsan_suites[@]}"; do targets+=("tst_$suite"); done
  cmake --build "$tsan_dir" -j"$(nproc)" --target "${targets[@]}" apply_batch_helper
}

run_tsan_tests() {
  # The toolkit's own libraries are not instrumented: what they do inside is
  # invisible, and the suppressions name the few reports that come from that.
  local regex
  regex="^($(IFS='|'; echo "${tsan_suites[*]}"))\$"
  TSAN_OPTIONS="halt_on_error=0 die_after_fork=0 second_deadlock_stack=1 suppressions=$here/tests/tsan.supp" \
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$(mktemp -d)" \
    ctest --test-dir "$tsan_dir" --output-on-failure -j2 -R "$regex"
}

build_fuzzers() {
  CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLION_FUZZ=ON -DQUILLION_WERROR=ON >/dev/null
  cmake --build "$fuzz_dir" -j"$(nproc)"
}

# Each target runs niced for the given seconds, two at a time. New inputs stay
# in build-fuzz/corpus/<target>, findings in build-fuzz/findings/<target>; a
# finding worth keeping goes to tests/fuzz/regressions/<target>/.
run_fuzzers() {
  local seconds="$1" corpus="$fuzz_dir/corpus" target
  rm -rf "$corpus.seed"
  python3 "$here/tests/fuzz/make_corpus.py" "$here/assets/radon0.12" "$here/assets/language.csv" "$corpus.seed" 200
  run_one() {
    local target="$1" seconds="$2" rc=0
    mkdir -p "$corpus/$target" "$fuzz_dir/findings/$target" "$here/tests/fuzz/regressions/$target"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      nice "$fuzz_dir/fuzz_$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
        -dict="$here/tests/fuzz/html.dict" -print_final_stats=1 \
        -artifact_prefix="$fuzz_dir/findings/$target/" \
        "$corpus/$target" "$corpus.seed/$target" "$here/tests/fuzz/seeds/$target" \
        "$here/tests/fuzz/regressions/$target" >"$fuzz_dir/$target.log" 2>&1 || rc=$?
    echo "$target: exit $rc; $(grep -E '^#[0-9]+[[:space:]]+DONE' "$fuzz_dir/$target.log" | tail -1)"
  }
  local running=0 status=0
  for target in html_prepare visible_text annotations render_adapter language_list; do
    run_one "$target" "$seconds" &
    running=$((running + 1))
    if [ "$running" -ge 2 ]; then
      wait -n || status=1
      running=$((running - 1))
    fi
  done
  while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
  done
  echo "Logs: $fuzz_dir/<target>.log; findings: $fuzz_dir/findings/"
  if find "$fuzz_dir/findings" -type f | grep -q .; then
    echo "Findings:"; find "$fuzz_dir/findings" -type f
    status=1
  fi
  return "$status"
}

# The C++ sources under version control, generated and vendored files aside.
cxx_sources() {
  git -C "$here" ls-files -- '*.cpp' '*.h' | sed "s|^|$here/|"
}

format_sources() {
  cxx_sources | xargs -r clang-format-14 -i
}

check_format() {
  if ! cxx_sources | xargs -r clang-format-14 --dry-run -Werror; then
    echo "format-check: ./quillion.sh format fixes the places above" >&2
    return 1
  fi
}

# clang-tidy reads the Release build's compile commands, less GCC's own
# coroutine switch (clang has them with C++20) and the generated moc files.
lint() {
  local db="$build_dir/lint"
  mkdir -p "$db"
  python3 - "$build_dir/compile_commands.json" "$db/compile_commands.json" <<'PY'
import json, sys
entries = []
for e in json.load(open(sys.argv[1])):
    if "_autogen/" in e["file"]:
        continue
    e["command"] = e["command"].replace(" -fcoroutines", "").replace("/usr/bin/ccache ", "")
    entries.append(e)
json.dump(entries, open(sys.argv[2], "w"), indent=1)
PY
  run-clang-tidy-14 -p "$db" -quiet -j"$(nproc)" -clang-tidy-binary clang-tidy-14
}

case "${1:-}" in
  run) install_missing; build; run_app ;;
  test) install_missing; build; run_tests "$build_dir"; build_sanitized; run_sanitized_tests ;;
  sanitize) install_missing; build_sanitized; run_sanitized_tests ;;
  tsan) install_missing; build_tsan; run_tsan_tests ;;
  package) install_missing; build_package ;;
  package-check) install_missing; build_package; bash "$here/packaging/package_check.sh" "$package_dir/package" "${2:-}" ;;
  fuzz) install_missing; build_fuzzers; run_fuzzers "${2:-600}" ;;
  format) install_missing; format_sources ;;
  format-check) install_missing; check_format ;;
  lint) install_missing; build; lint ;;
  *) echo "usage: $0 run|test|package|package-check [cache]|sanitize|tsan|fuzz [seconds]|format|format-check|lint" >&2; exit 2 ;;
esac
