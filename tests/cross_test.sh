#!/usr/bin/env bash
# Builds lorvex and its unit tests for other processors with Debian's cross
# compilers and runs them under qemu-user: aarch64 (64-bit ARM), armhf
# (32-bit ARM: no 128-bit integers, 32-bit pointers and longs) and s390x
# (big-endian, so that code which packs bytes into words is checked in both
# byte orders). GoogleTest is built from Debian's sources
# (/usr/src/googletest); the tests that start the executable are left out of
# the unit suite. Instead tests/cross_runs.py runs each target's program on
# the samples, generated files, the failure paths and an input past 4 GiB,
# and compares every byte with a native build: the program as it is, and at
# every level of vector kernels the target has (tests/lorvex_at_level; on
# aarch64 NEON and the scalar code). The ARM targets are built
# with their presets (arm64, armhf), and their .deb packages are made and
# checked with lintian (tests/lintian_test.sh).
#
#   CROSS_TARGETS   which targets (default "aarch64 armhf s390x")
#   CROSS_BUILD_DIR prefix of the build folders (default build-cross)
#   CROSS_REFERENCE the native program the runs are compared with (default
#                   build/lorvex; built in CROSS_BUILD_DIR-native when missing)
#   CROSS_PACKAGES  0 to leave out the packages and what they need
#
# Needs the targets' g++ (g++-aarch64-linux-gnu, g++-arm-linux-gnueabihf,
# g++-s390x-linux-gnu), qemu-user, googletest and python3, and for the
# packages dpkg-dev, lintian and the ARM targets' own C library
# (libc6:arm64 libgcc-s1:arm64 libc6:armhf libgcc-s1:armhf, after dpkg
# --add-architecture); exits 77 when one is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=${CROSS_TARGETS:-"aarch64 armhf s390x"}
prefix=${CROSS_BUILD_DIR:-build-cross}
reference=${CROSS_REFERENCE:-build/lorvex}
packages=${CROSS_PACKAGES:-1}
gtest_source=/usr/src/googletest

# Each target's GNU triplet, emulator and, for the ARM ones, the preset
# and Debian architecture (package: whether it is made and checked).
describe() {
  case $1 in
    aarch64) triplet=aarch64-linux-gnu emulator=qemu-aarch64 deb=arm64 levels="neon scalar" ;;
    armhf) triplet=arm-linux-gnueabihf emulator=qemu-arm deb=armhf levels= ;;
    s390x) triplet=s390x-linux-gnu emulator=qemu-s390x deb= levels= ;;
    *)
      echo "cross_test: unknown target $1 (aarch64, armhf, s390x)" >&2
      exit 2
      ;;
  esac
  package=
  [ -n "$deb" ] && [ "$packages" != 0 ] && package=$deb
  return 0
}

missing() {
  echo "cross_test: $1 is missing" >&2
  exit 77
}
[ -f "$gtest_source/CMakeLists.txt" ] || missing "$gtest_source (apt-get install googletest)"
command -v python3 >/dev/null || missing python3
for t in $targets; do
  describe "$t"
  command -v "$triplet-g++" >/dev/null || missing "$triplet-g++"
  command -v "$emulator" >/dev/null || missing "$emulator (apt-get install qemu-user)"
  if [ -n "$package" ]; then
    command -v lintian >/dev/null || missing "lintian"
    command -v dpkg-shlibdeps >/dev/null || missing "dpkg-shlibdeps (apt-get install dpkg-dev)"
    for lib in libc.so.6 libgcc_s.so.1; do
      [ -f "/usr/lib/$triplet/$lib" ] ||
        missing "/usr/lib/$triplet/$lib (dpkg --add-architecture $deb; apt-get install libc6:$deb libgcc-s1:$deb)"
    done
  fi
done

if [ ! -x "$reference" ]; then
  echo "== native reference"
  reference=$prefix-native/lorvex
  { cmake -S . -B "$prefix-native" -DCMAKE_BUILD_TYPE=Release -DLORVEX_BUILD_TESTS=OFF &&
    cmake --build "$prefix-native" -j2 --target lorvex; } >"$prefix-native.log" 2>&1 || {
    tail -n 40 "$prefix-native.log"
    echo "cross_test: the native build failed" >&2
    exit 1
  }
fi

for t in $targets; do
  describe "$t"
  build=$prefix-$t
  echo "== $t"
  start=$SECONDS
  mkdir -p "$build"
  log=$build/build.log
  if [ -n "$deb" ]; then
    configure=(--preset "$deb")
  else
    configure=(--toolchain "cmake/toolchain-$t-linux.cmake" -DCMAKE_BUILD_TYPE=Release -DLORVEX_UNIT_TESTS_ONLY=ON)
  fi
  # GoogleTest's own build warns; its output is shown only on a failure.
  if ! { cmake -S . -B "$build" "${configure[@]}" -Wno-dev -DLORVEX_GOOGLETEST_SOURCE="$gtest_source" &&
    cmake --build "$build" -j2 --target lorvex_tests lorvex_at_level; } >"$log" 2>&1; then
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
  # As the toolchain files run the target's programs.
  python3 tests/cross_runs.py --reference "$reference" -- \
    "$emulator" -L "/usr/$triplet" -E "LD_LIBRARY_PATH=/usr/$triplet/lib" "$build/lorvex" >"$build/runs.log" 2>&1 || {
    cat "$build/runs.log"
    echo "cross_test: $t whole runs differ from $reference" >&2
    exit 1
  }
  sed 's/^/   whole runs: /' "$build/runs.log"
  for level in $levels; do
    python3 tests/cross_runs.py --reference "$reference" -- "$emulator" -L "/usr/$triplet" \
      -E "LD_LIBRARY_PATH=/usr/$triplet/lib" "$build/tests/lorvex_at_level" "$level" >"$build/runs-$level.log" 2>&1 || {
      cat "$build/runs-$level.log"
      echo "cross_test: $t whole runs at the level $level differ from $reference" >&2
      exit 1
    }
    sed "s/^/   whole runs at $level: /" "$build/runs-$level.log"
  done
  if [ -n "$package" ]; then
    tests/lintian_test.sh "$build" "$deb" >"$build/lintian.log" 2>&1 || {
      cat "$build/lintian.log"
      echo "cross_test: the $deb package failed its check" >&2
      exit 1
    }
    grep -E '^(lintian|[EWI]: |Architecture|Depends)' "$build/lintian.log" | sed 's/^/   /'
  fi
  echo "   $t: $((SECONDS - start)) s"
done
