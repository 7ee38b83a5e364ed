#!/bin/sh
# Builds the program and starts it, with this script's arguments (such as
# --whole-factors or --help). Installs the Debian packages that building and
# running it need first, make and the compiler included, when any is
# missing.
set -e
cd "$(dirname "$0")"
sh scripts/setup.sh run
make build
cd build
exec ./curvana "$@"
