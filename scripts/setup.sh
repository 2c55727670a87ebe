#!/bin/sh
# Installs what the build needs (Debian packages, as root) when it is missing, then configures
# and builds zovek and its tests in build/ (or $ZOVEK_BUILD_DIR). With --program-only as the
# first argument it installs and builds the program alone, without the tests and their tools.
# Further arguments go to cmake.
set -eu
cd "$(dirname "$0")/.."

packages="g++ cmake make pkg-config libboost-dev libboost-math-dev zlib1g-dev libhts-dev libeigen3-dev"
tests=ON
if [ "${1:-}" = "--program-only" ]; then
    shift
    tests=OFF
else
    packages="$packages python3 libgtest-dev libgmock-dev plink1.9 bcftools tabix slurm-wlm munge snakemake chromium"
fi
missing=""
for p in $packages; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    if [ "$(id -u)" -ne 0 ]; then
        echo "ERROR! Installing packages needs root: run as root or install:$missing" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q $missing
fi

jobs=$(nproc 2>/dev/null || echo 2)
build_dir=${ZOVEK_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DZOVEK_BUILD_TESTS="$tests" "$@"
cmake --build "$build_dir" -j "$jobs"
