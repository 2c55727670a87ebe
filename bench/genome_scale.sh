#!/bin/bash
# Benchmark of a genome-scale pair maxT, run by hand (not a test): a binary fileset of 10,000
# subjects x 100,000 markers (1% missing genotypes, case/control phenotypes) simulated by
# plink1.9, analysed straight from the fileset with all threads.
#   bench/genome_scale.sh [path/to/zovek] [subjects] [markers] [listed]   (default: build/zovek)
# The fileset is kept in $ZOVEK_BENCH_DATA (default /tmp/zovek-genome-scale) for the next run.
#
# It prints: the time to read the fileset (the run ends right after reading, on an unknown "-f"
# name); parallel step 1 (the observed scan) and one parallel step 2 of 64 permutations, each
# timed on the pairs of the first `listed` markers (default 100) with all the others ("-f"), and
# again of twice as many: both runs read the whole fileset and lay out every marker as a full run
# does, so the difference of their times over the difference of their pairs is the rate at which
# a step values pairs, and the rest its fixed cost (reading, laying out the genotypes). Then the
# peak memory of both steps (maximum resident set, bytes per genotype) and from the rates the
# time of the whole scan and of one permutation over all markers x (markers - 1) / 2 pairs, and of
# 999 permutations on 1, 10 and 100 such machines with the SLURM workflow (the scan once, then
# the permutations split evenly over the machines, each paying the fixed cost once).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
zovek="${1:-$root/build/zovek}"
subjects="${2:-10000}"
markers="${3:-100000}"
listed="${4:-100}"
permutations=64
[ -x "$zovek" ] || { echo "ERROR! No zovek program at $zovek" >&2; exit 1; }
command -v plink1.9 > /dev/null || { echo "ERROR! plink1.9 is needed to simulate the fileset" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "ERROR! /usr/bin/time is needed for the peak memory" >&2; exit 1; }
threads=$(nproc)

data="${ZOVEK_BENCH_DATA:-/tmp/zovek-genome-scale}"
set="$data/study-$subjects-$markers"
mkdir -p "$data"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "Machine: $threads processors, $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), load $(cut -d ' ' -f 1-3 /proc/loadavg)"
if [ ! -s "$set.bed" ]; then
    echo "Simulating $subjects subjects x $markers markers with plink1.9..."
    plink1.9 --dummy "$subjects" "$markers" 0.01 acgt --seed 11 --make-bed --out "$set" > /dev/null
fi
genotypes=$((subjects * markers))
echo "Fileset: $set.bed, $(stat -c %s "$set.bed") bytes, $genotypes genotypes"

analysis=(-d 2 --binary --hlo-mode --one-cell-approach --h-vs-l -n 10 --threads "$threads")

# measure NAME COMMAND...: runs COMMAND (its output discarded) three times and keeps the
# wall-clock seconds of the fastest in $work/NAME.s and its peak resident set (kB) in
# $work/NAME.kb.
measure() {
    local name=$1 best="" k elapsed rss
    shift
    for k in 1 2 3; do
        /usr/bin/time -f '%e %M' -o "$work/time" "$@" > /dev/null 2>&1 || true
        read -r elapsed rss < <(tail -n 1 "$work/time")
        if [ -z "$best" ] || awk -v a="$elapsed" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$elapsed
            echo "$rss" > "$work/$name.kb"
        fi
    done
    echo "$best" > "$work/$name.s"
}

# The pairs of the first $1 markers with all markers, and the "-f" list of their names.
listedPairs() { awk -v l="$1" -v m="$markers" 'BEGIN { printf "%.0f", l * (m - l) + l * (l - 1) / 2 }'; }
listedNames() { awk -v n="$1" 'NR <= n { printf "%s%s", (NR > 1 ? "," : ""), $2 }' "$set.bim"; }
allPairs=$(awk -v m="$markers" 'BEGIN { printf "%.0f", m * (m - 1) / 2 }')

measure read "$zovek" --maxT --sequential "${analysis[@]}" -p 1 -f no-such-marker \
    -o "$work/none.txt" --bfile "$set"
for size in 1 2; do
    names=$(listedNames $((listed * size)))
    measure "scan$size" "$zovek" --maxT --parallel --pstep1 "${analysis[@]}" -f "$names" \
        -p1file "$work/top$size.txt" --bfile "$set"
    measure "perm$size" "$zovek" --maxT --parallel --pstep2 "${analysis[@]}" -f "$names" \
        -p "$permutations" -r 3 -p1file "$work/top$size.txt" -p2file "$work/perm$size.txt" \
        --bfile "$set"
    [ -s "$work/perm$size.txt" ] || { echo "ERROR! Step 2 wrote no permutation file" >&2; exit 1; }
done

awk -v genotypes="$genotypes" -v threads="$threads" -v perms="$permutations" \
    -v pairs1="$(listedPairs "$listed")" -v pairs2="$(listedPairs $((listed * 2)))" \
    -v all="$allPairs" -v bed="$(stat -c %s "$set.bed")" \
    -v read_s="$(cat "$work/read.s")" -v read_peak="$(cat "$work/read.kb")" \
    -v scan1="$(cat "$work/scan1.s")" -v scan2="$(cat "$work/scan2.s")" \
    -v perm1="$(cat "$work/perm1.s")" -v perm2="$(cat "$work/perm2.s")" \
    -v scan_peak="$(cat "$work/scan2.kb")" -v perm_peak="$(cat "$work/perm2.kb")" 'BEGIN {
    # A rate from the difference of two runs; a difference lost in the timing noise gives none.
    scan_rate = (scan2 > scan1) ? (pairs2 - pairs1) / (scan2 - scan1) : 0
    perm_rate = (perm2 > perm1) ? (pairs2 - pairs1) * perms / (perm2 - perm1) : 0
    scan_fixed = scan_rate > 0 ? scan1 - pairs1 / scan_rate : scan1
    perm_fixed = perm_rate > 0 ? perm1 - pairs1 * perms / perm_rate : perm1
    printf "reading the fileset: %.2f s (%.0f MB/s of .bed), peak memory %.0f MB\n", read_s, bed / read_s / 1e6, read_peak / 1024
    printf "step 1 (scan): %.0f and %.0f pairs in %.2f and %.2f s: %.3g pairs/s, fixed cost %.2f s\n", pairs1, pairs2, scan1, scan2, scan_rate, scan_fixed
    printf "step 2 (%d permutations): %.2f and %.2f s: %.3g pair evaluations/s, fixed cost %.2f s\n", perms, perm1, perm2, perm_rate, perm_fixed
    printf "peak memory: step 1 %.0f MB (%.3f bytes per genotype), step 2 %.0f MB (%.3f bytes per genotype)\n", scan_peak / 1024, scan_peak * 1024 / genotypes, perm_peak / 1024, perm_peak * 1024 / genotypes
    if (scan_rate <= 0 || perm_rate <= 0) { print "the runs are too short to tell a rate: give more listed markers"; exit }
    full_scan = scan_fixed + all / scan_rate
    full_perm = all / perm_rate
    printf "all %.0f pairs on %d threads: scan %.0f s, one permutation %.0f s\n", all, threads, full_scan, full_perm
    for (k = 1; k <= 3; ++k) {
        machines = (k == 1) ? 1 : (k == 2) ? 10 : 100
        total = full_scan + perm_fixed + 999 * full_perm / machines
        printf "999 permutations on %d machine%s: %.1f hours\n", machines, (machines > 1 ? "s" : ""), total / 3600
    }
}'
