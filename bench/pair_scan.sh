#!/bin/bash
# Benchmark of the maxT pair scan: a binary data set of 1,000 subjects and 500 markers, 99
# permutations, the real zovek binary. Prints the pair evaluations per second, counting the
# observed scan and every permutation: pairs x (permutations + 1).
#   bench/pair_scan.sh [path/to/zovek]        (default: build/zovek)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
zovek="${1:-$root/build/zovek}"
subjects=1000
markers=500
permutations=99

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

awk -v type=binary -v subjects=$subjects -v markers=$markers -v seed=11 \
    -f "$root/scripts/simulate-example.awk" > "$work/bench.txt"

start=$(date +%s.%N)
"$zovek" --maxT --sequential -d 2 --binary --hlo-mode --one-cell-approach --h-vs-l \
    -n 10 -p $permutations -r 1 -o "$work/bench_output.txt" "$work/bench.txt" > /dev/null
end=$(date +%s.%N)

awk -v s="$start" -v e="$end" -v m=$markers -v p=$permutations 'BEGIN {
    pairs = m * (m - 1) / 2
    evaluations = pairs * (p + 1)
    seconds = e - s
    printf "%d pairs x %d data sets = %d pair evaluations in %.2f s: %.0f pair evaluations/s\n",
        pairs, p + 1, evaluations, seconds, evaluations / seconds
}'
