#!/bin/sh
# Builds and runs every test. Installs whatever Debian packages are missing
# first, make and the compiler included.
set -e
cd "$(dirname "$0")"
sh scripts/setup.sh
exec make test "$@"
