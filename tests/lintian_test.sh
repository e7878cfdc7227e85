#!/usr/bin/env bash
# The .deb that cpack makes from this build passes lintian: no error, no
# warning, and no hardening tag among the informational ones. It is named
# and marked for ARCH (default: this machine's; armhf or arm64 for a cross
# build) and depends on that architecture's C library, as dpkg-shlibdeps
# found it, and does not depend on the C++ runtime library.
#
#   lintian_test.sh BUILD [ARCH]
set -euo pipefail
build=$1
for tool in lintian dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (apt-get install lintian)"
    exit 77
  fi
done
arch=${2:-$(dpkg --print-architecture)}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/*.deb)
# Root gets a line of advice from lintian; it says nothing of the package.
report=$(lintian --info --display-info "$deb" 2>&1 | grep -v 'running with root privileges' || true)
echo "lintian $(basename "$deb"):"
echo "${report:-(nothing to report)}"
if grep -qE '^[EW]: |hardening' <<<"$report"; then
  echo "lintian reports errors, warnings or hardening tags"
  exit 1
fi
marked=$(dpkg-deb -f "$deb" Architecture)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Architecture: $marked"
echo "Depends: $depends"
if [[ $(basename "$deb") != lorvex_*_"$arch".deb || $marked != "$arch" ]]; then
  echo "the package is not named and marked for $arch"
  exit 1
fi
if ! grep -qE '(^|, )libc6 \(>= [0-9.]+\)' <<<"$depends"; then
  echo "no dependency on the C library"
  exit 1
fi
# The program needs the C library and the compiler's support library only:
# a call into the C++ runtime (an exception a library function may throw,
# a guarded static) would add libstdc++ to every install and to the start
# of every run.
if grep -q 'libstdc++' <<<"$depends"; then
  echo "the program depends on the C++ runtime library"
  exit 1
fi
