#!/bin/sh
# Quick start: sets everything up, then runs a maxT pair analysis of the bundled binary example
# (400 subjects, 20 markers, a planted interacting pair snp3 x snp7) and shows the result file.
set -eu
cd "$(dirname "$0")/.."
echo "building zovek (a minute or two)..."
./scripts/setup.sh --program-only >/dev/null
mkdir -p build/example
./build/zovek --maxT --sequential -d 2 --binary --hlo-mode --one-cell-approach --h-vs-l \
    -n 10 -p 999 -r 17 -o build/example/pairs_binary_output.txt examples/pairs_binary.txt
echo "Result file build/example/pairs_binary_output.txt:"
cat build/example/pairs_binary_output.txt
