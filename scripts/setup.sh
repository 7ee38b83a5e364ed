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
clang-tidy
libsdl2-dev
libspeechd-dev
libpng-dev
libgtest-dev
libgmock-dev
libbenchmark-dev
hershey-fonts-data
console-setup-linux
xfonts-base
tesseract-ocr
tesseract-ocr-eng
gzip
xvfb
xauth
xdotool
x11-apps
lintian
dpkg-dev
fakeroot
appstream
desktop-file-utils
mandoc
groff
file
emscripten
binaryen
nodejs
chromium
x11-utils
libx11-dev
openbox
gnuplot-x11
xdg-user-dirs
"

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi
updated=""

# Installs those of the given packages that are not installed yet.
install_missing() {
    missing=""
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $p"
        fi
    done
    [ -z "$missing" ] && return 0

    echo "Installing:$missing" >&2
    if [ -z "$updated" ]; then
        $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
        updated=yes
    fi
    # shellcheck disable=SC2086
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
}

# shellcheck disable=SC2086
install_missing $PACKAGES

# The sanitizer runtimes belong to one clang release: libclang-rt-N-dev for
# the major version N of the clang just installed.
clang_major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
if [ -z "$clang_major" ]; then
    echo "setup.sh: cannot tell the version of clang" >&2
    exit 1
fi
install_missing "libclang-rt-$clang_major-dev"
