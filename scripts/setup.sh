#!/bin/sh
# Installs every Debian package that building, testing and running Curvana
# needs, and nothing when all of them are already there.
set -eu

PACKAGES="
build-essential
cmake
make
pkg-config
clang
libclang-rt-14-dev
libsdl2-dev
libpng-dev
libgtest-dev
libgmock-dev
libbenchmark-dev
hershey-fonts-data
console-setup-linux
gzip
xvfb
xauth
xdotool
x11-apps
x11-utils
libx11-dev
openbox
gnuplot-x11
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi

echo "Installing:$missing" >&2
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
