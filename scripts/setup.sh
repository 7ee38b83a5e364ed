#!/bin/sh
# Installs the Debian packages that the jobs given need, and runs no package
# tool at all when every one of them is installed already.
#
#     sh scripts/setup.sh [--dry-run] [JOB...]
#
# Jobs (default: run):
#   run       build the program and run it
#   test      build and run every test (holds every other job but bench)
#   web       build the web page
#   deb       build and check the Debian package
#   bench     build and run the benchmarks
#   pictures  make the documentation's pictures again
#
# --dry-run prints the packages that would be installed, one a line, and
# installs nothing.
#
# Packages are installed with apt-get, through sudo when not run as root.
# With neither root nor sudo the script prints the apt-get line to run as
# root and ends with status 1.
set -eu

# Each job's own packages, one a line; a job that builds the program also
# takes the running set (see packages_of).

# Building and running the program: the compiler, the libraries and the
# three font packages the font tables are converted from.
run_packages="
make
cmake
g++
pkg-config
libsdl2-dev
libpng-dev
console-setup-linux
xfonts-base
hershey-fonts-data
"

# The web page: Debian's emscripten and the Node it runs on.
web_packages="
emscripten
binaryen
nodejs
"

# The Debian package: CPack's generator needs file and dpkg-shlibdeps.
deb_packages="
dpkg-dev
fakeroot
file
lintian
"

# The benchmarks, and the real program beside gnuplot under Xvfb.
bench_packages="
libbenchmark-dev
libx11-dev
xvfb
xdotool
gnuplot-x11
"

# The pictures: the web page's is taken in a headless Chromium, which an
# ordinary user in a container or chroot can start only with its sandbox
# helper.
pictures_packages="
chromium
chromium-sandbox
"

# The test suite's own tools: clang with its sanitizer runtimes and
# clang-tidy, GoogleTest, the OCR of the legibility test, a private X
# server with a window manager and its tools, the checkers of the manual
# page and the desktop files, and the browser of the web page's tests.
test_packages="
clang
clang-tidy
libclang-rt-dev
libgtest-dev
libgmock-dev
tesseract-ocr
tesseract-ocr-eng
xvfb
xauth
xdotool
x11-apps
x11-utils
openbox
appstream
desktop-file-utils
mandoc
groff
chromium
chromium-sandbox
xdg-user-dirs
"

jobs="run test web deb bench pictures"

# The packages of one job, the running set included where the job builds the
# program. The test suite also builds the web page and the package.
packages_of() {
    case "$1" in
    run) echo "$run_packages" ;;
    web) echo "$run_packages $web_packages" ;;
    deb) echo "$run_packages $deb_packages" ;;
    bench) echo "$run_packages $bench_packages" ;;
    pictures) echo "$run_packages $web_packages $pictures_packages" ;;
    test) echo "$run_packages $web_packages $deb_packages $test_packages" ;;
    esac
}

dry_run=""
wanted=""
for arg in "$@"; do
    case "$arg" in
    --dry-run) dry_run=yes ;;
    -*)
        echo "setup.sh: unknown option $arg" >&2
        exit 2
        ;;
    *)
        case " $jobs " in
        *" $arg "*) wanted="$wanted $arg" ;;
        *)
            echo "setup.sh: unknown job $arg (the jobs: $jobs)" >&2
            exit 2
            ;;
        esac
        ;;
    esac
done
[ -n "$wanted" ] || wanted=run

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# Every package of the jobs once, in the order of the lists, the missing
# ones kept.
seen=" "
missing=""
for job in $wanted; do
    for p in $(packages_of "$job"); do
        case "$seen" in
        *" $p "*) continue ;;
        esac
        seen="$seen$p "
        installed "$p" || missing="$missing $p"
    done
done

[ -n "$missing" ] || exit 0

if [ -n "$dry_run" ]; then
    for p in $missing; do
        echo "$p"
    done
    exit 0
fi

# The line for root to run by hand: it fetches the package lists first (a
# fresh container has none) and asks no question (keyboard-configuration,
# among others, would stop at a prompt), so it also runs with no terminal.
line="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends$missing"
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
else
    {
        echo "setup.sh: these Debian packages are missing:$missing"
        echo "There is neither root nor sudo to install them; as root, run:"
        echo "    $line"
    } >&2
    exit 1
fi

echo "Installing:$missing" >&2
# shellcheck disable=SC2086
if ! $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q ||
    ! $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing; then
    {
        echo "setup.sh: the packages could not be installed; as root, run:"
        echo "    $line"
    } >&2
    exit 1
fi
