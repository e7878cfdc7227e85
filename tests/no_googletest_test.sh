#!/usr/bin/env bash
# On a machine without GoogleTest the README's first command still builds
# the program and converts the sample; configuring says that the tests
# are left out, and the test command fails saying what to install.
set -euo pipefail
src=$1
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT

log=$(cmake -S "$src" -B "$build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON 2>&1)
grep -q "GoogleTest not found: the tests are left out (apt-get install libgtest-dev)" <<<"$log" ||
  { echo "configure did not say that the tests are left out:"; echo "$log"; exit 1; }
cmake --build "$build" -j2 >/dev/null
"$build/lorvex" "$src/samples/logger-run.tim" "$build/logger-run.txt" >/dev/null
cmp <(tail -n +3 "$build/logger-run.txt") <(tail -n +3 "$src/samples/logger-run.txt")

if tests=$(ctest --test-dir "$build" --output-on-failure 2>&1); then
  echo "the test command passed without GoogleTest:"; echo "$tests"; exit 1
fi
grep -q "apt-get install libgtest-dev" <<<"$tests" ||
  { echo "the failing test command does not say what to install:"; echo "$tests"; exit 1; }
echo "without GoogleTest: the program builds and converts the sample; ctest fails and says what to install"
