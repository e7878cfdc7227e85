#!/usr/bin/env bash
# Two builds of the same sources, in two different folders, with the same
# SOURCE_DATE_EPOCH, give the same program and the same .deb, byte for byte,
# and the same Windows program.
#
#   tests/reproducible_test.sh [SOURCE_DATE_EPOCH]   (default: the last commit's time)
set -euo pipefail
cd "$(dirname "$0")/.."
epoch=${1:-$(git log -1 --format=%ct)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for side in first second-in-a-longer-folder; do
  src=$work/$side/lorvex
  mkdir -p "$src"
  # The files of the work tree that git tracks, as they are now.
  git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$src"
  SOURCE_DATE_EPOCH=$epoch cmake -S "$src" -B "$src/build" -DLORVEX_BUILD_TESTS=OFF >/dev/null
  SOURCE_DATE_EPOCH=$epoch cmake --build "$src/build" -j2 >/dev/null
  (cd "$src/build" && SOURCE_DATE_EPOCH=$epoch cpack -G DEB >/dev/null 2>&1)
  # The Windows program too, with its manifest, where MinGW-w64 is installed.
  if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    SOURCE_DATE_EPOCH=$epoch cmake -S "$src" -B "$src/build-windows" -DLORVEX_BUILD_TESTS=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-mingw64.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
    SOURCE_DATE_EPOCH=$epoch cmake --build "$src/build-windows" -j2 --target lorvex >/dev/null
  fi
done
a=$work/first/lorvex/build
b=$work/second-in-a-longer-folder/lorvex/build
cmp "$a/lorvex" "$b/lorvex"
cmp "$a"/lorvex_*.deb "$b"/lorvex_*.deb
echo "reproducible: lorvex ($(sha256sum <"$a/lorvex" | cut -c1-16)) and $(basename "$a"/lorvex_*.deb)" \
  "($(sha256sum <"$a"/lorvex_*.deb | cut -c1-16)) are the same from both folders"
if [ -f "$a-windows/lorvex.exe" ]; then
  cmp "$a-windows/lorvex.exe" "$b-windows/lorvex.exe"
  echo "reproducible: lorvex.exe ($(sha256sum <"$a-windows/lorvex.exe" | cut -c1-16)) is the same from both folders"
fi
