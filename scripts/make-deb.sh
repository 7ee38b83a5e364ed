#!/bin/sh
# Builds the Debian package curvana_VERSION-REVISION_ARCH.deb in the build
# folder given (default build-deb): an optimised program for /usr with
# Debian's hardening flags, stripped by CPack, its dependencies worked out
# by dpkg-shlibdeps. Prints the package's path last.
set -eu

BUILD=${1:-build-deb}
JOBS=${JOBS:-$(nproc)}
SOURCE=$(cd "$(dirname "$0")/.." && pwd)

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"

cmake -S "$SOURCE" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DCURVANA_DEBIAN_PACKAGE=ON -DCURVANA_TESTS=OFF -DCURVANA_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >&2
cmake --build "$BUILD" -j "$JOBS" >&2
rm -f "$BUILD"/curvana_*.deb
(cd "$BUILD" && fakeroot cpack -G DEB) >&2
ls "$BUILD"/curvana_*.deb
