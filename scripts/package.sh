#!/usr/bin/env bash
# Builds the Debian package dist/qeltools_VERSION_ARCH.deb from the build tree in build/ (configured
# and built first where needed): CPack's DEB generator installs the programs, manual pages, desktop
# and polkit files into a staging folder, and dpkg-shlibdeps computes the dependencies.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
rm -f dist/qeltools_*.deb
(cd build && cpack -G DEB >/dev/null)
ls dist/qeltools_*.deb
