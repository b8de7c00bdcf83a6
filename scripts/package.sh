#!/usr/bin/env bash
# Builds the Debian package of the suite and prints its path: installs what
# is missing, builds the suite for /usr in a folder of its own,
# build-package/ (optimized with the flags Debian builds its packages with,
# hardening among them; no tests or benchmarks), and packs it with cpack into
# build-package/orvendel_<version>_<arch>.deb, its programs and modules
# stripped. build/ is left alone.
#
#   scripts/package.sh
#   sudo apt install ./build-package/orvendel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

# The compiler and linker flags Debian builds its packages with (-O2 and
# every hardening it knows); CMake takes the preprocessor's with the compiler's. The build
# type None adds no flags of its own to them, as Debian's own builds do.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
eval "$(dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"

cmake -S . -B build-package -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DOV_BUILD_TESTS=OFF >/dev/null
cmake --build build-package -j "$(nproc)"
rm -f build-package/orvendel_*.deb
(cd build-package && cpack -G DEB >/dev/null)
package=$(ls build-package/orvendel_*.deb)
echo "The package: $PWD/$package"
