#!/bin/sh
# Builds and runs every test. Installs the Debian packages the tests need
# first, make and the compilers included, when any is missing.
set -e
cd "$(dirname "$0")"
sh scripts/setup.sh test
exec make test "$@"
