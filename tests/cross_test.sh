#!/usr/bin/env bash
# Builds the unit tests for other processors with Debian's cross compilers
# and runs them under qemu-user: aarch64 (little-endian) and s390x
# (big-endian), so that code which packs bytes into words is checked in
# both byte orders. GoogleTest is built from Debian's sources
# (/usr/src/googletest); the tests that start the executable are left out.
#
#   CROSS_TARGETS   which targets (default "aarch64 s390x")
#   CROSS_BUILD_DIR prefix of the build folders (default build-cross)
#
# Needs g++-aarch64-linux-gnu, g++-s390x-linux-gnu, qemu-user and
# googletest (apt-get install); exits 77 when one is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=${CROSS_TARGETS:-"aarch64 s390x"}
prefix=${CROSS_BUILD_DIR:-build-cross}
gtest_source=/usr/src/googletest

for t in $targets; do
  if ! command -v "$t-linux-gnu-g++" >/dev/null || ! command -v "qemu-$t" >/dev/null ||
    [ ! -f "$gtest_source/CMakeLists.txt" ]; then
    echo "cross_test: $t-linux-gnu-g++, qemu-$t or $gtest_source is missing" >&2
    exit 77
  fi
done

for t in $targets; do
  build=$prefix-$t
  echo "== $t"
  start=$SECONDS
  mkdir -p "$build"
  log=$build/build.log
  # GoogleTest's own build warns; its output is shown only on a failure.
  if ! { cmake -S . -B "$build" --toolchain "cmake/toolchain-$t-linux.cmake" -Wno-dev \
    -DCMAKE_BUILD_TYPE=Release -DLORVEX_GOOGLETEST_SOURCE="$gtest_source" -DLORVEX_UNIT_TESTS_ONLY=ON &&
    cmake --build "$build" -j2 --target lorvex_tests; } >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "cross_test: the $t build failed (log: $log)" >&2
    exit 1
  fi
  ctest --test-dir "$build" -j2 --output-on-failure >"$build/test.log" 2>&1 || {
    cat "$build/test.log"
    echo "cross_test: $t tests failed" >&2
    exit 1
  }
  grep -E 'tests passed|tests failed' "$build/test.log" | sed 's/^/   /'
  echo "   $t: $((SECONDS - start)) s"
done
