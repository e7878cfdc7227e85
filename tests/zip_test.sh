#!/usr/bin/env bash
# The Windows zip: cpack makes it from the build, and it holds the program
# as built, the README, the changelog, the licence and the manual.
set -euo pipefail
build=$1
cd "$build"
rm -f lorvex-*-win64.zip
cpack -G ZIP >/dev/null
zip=$(ls lorvex-*-win64.zip)
list=$(python3 -m zipfile -l "$zip")
for f in lorvex.exe README.md CHANGELOG.md LICENSE lorvex-manual.txt; do
  grep -q "/$f " <<<"$list" || { echo "$zip lacks $f:"; echo "$list"; exit 1; }
done
python3 - "$zip" lorvex.exe <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    name = next(n for n in z.namelist() if n.endswith("/lorvex.exe"))
    if z.read(name) != open(sys.argv[2], "rb").read():
        sys.exit("the zip's lorvex.exe is not the one built")
PY
echo "$zip holds lorvex.exe, README.md, CHANGELOG.md, LICENSE and lorvex-manual.txt"
