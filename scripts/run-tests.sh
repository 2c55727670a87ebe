#!/bin/sh
# Sets everything up, then runs the whole test suite twice: on the release build, and on an
# unoptimised build with AddressSanitizer and UndefinedBehaviorSanitizer (any finding fails the
# test; without optimisation, code that is only right once inlined fails too).
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

# The statistics stand on their own: the fast engine builds on them, never the other way round.
if grep -ln '#include "stats/engine/' src/stats/*.cpp src/stats/*.hpp; then
    echo "ERROR! The statistics above include a header of the fast engine" >&2
    exit 1
fi

./scripts/setup.sh
ctest --test-dir build --output-on-failure -j "$jobs"

ZOVEK_BUILD_DIR=build-sanitize ./scripts/setup.sh -DZOVEK_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
