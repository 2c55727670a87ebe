#!/bin/bash
# Benchmark of a genome-scale pair maxT, run by hand (not a test): a binary fileset of 10,000
# subjects x 100,000 markers (1% missing genotypes, case/control phenotypes) simulated by
# plink1.9, analysed straight from the fileset with all threads.
#   bench/genome_scale.sh [path/to/zovek] [subjects] [markers] [listed]   (default: build/zovek)
# The fileset is kept in $ZOVEK_BENCH_DATA (default /tmp/zovek-genome-scale) for the next run.
#
# It prints: the time to read the fileset (the run ends right after reading, on an unknown "-f"
# name); parallel step 1 (the observed scan) and one parallel step 2 of 64 permutations, each
# timed on the pairs of `listed` markers (default 20) with all the others ("-f"), which reads
# the whole fileset and holds every marker as a full run does but scans listed x (markers -
# listed) pairs; the peak memory of both (maximum resident set, bytes per genotype); the pair
# rates; and from them the time of the whole scan and of one permutation over all markers x
# (markers - 1) / 2 pairs, and of 999 permutations on 1, 10 and 100 such machines with the
# SLURM workflow (the scan once, then the permutations split evenly over the machines).
# `listed` = 0 times the full scan and step 2 instead, which takes hours at the default size.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
zovek="${1:-$root/build/zovek}"
subjects="${2:-10000}"
markers="${3:-100000}"
listed="${4:-20}"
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

# The first `listed` marker names of the fileset, comma-separated.
names=$(awk -v n="$listed" 'NR <= n { printf "%s%s", (NR > 1 ? "," : ""), $2 }' "$set.bim")
filter=()
pairs=$(awk -v m="$markers" 'BEGIN { printf "%.0f", m * (m - 1) / 2 }')
if [ "$listed" -gt 0 ]; then
    filter=(-f "$names")
    pairs=$(awk -v l="$listed" -v m="$markers" 'BEGIN { printf "%.0f", l * (m - l) + l * (l - 1) / 2 }')
fi
allPairs=$(awk -v m="$markers" 'BEGIN { printf "%.0f", m * (m - 1) / 2 }')

measure read "$zovek" --maxT --sequential "${analysis[@]}" -p 1 -f no-such-marker \
    -o "$work/none.txt" --bfile "$set"
measure scan "$zovek" --maxT --parallel --pstep1 "${analysis[@]}" "${filter[@]}" \
    -p1file "$work/top.txt" --bfile "$set"
measure perm "$zovek" --maxT --parallel --pstep2 "${analysis[@]}" "${filter[@]}" \
    -p "$permutations" -r 3 -p1file "$work/top.txt" -p2file "$work/perm.txt" --bfile "$set"
[ -s "$work/perm.txt" ] || { echo "ERROR! Step 2 wrote no permutation file" >&2; exit 1; }

awk -v subjects="$subjects" -v markers="$markers" -v genotypes="$genotypes" \
    -v threads="$threads" -v pairs="$pairs" -v all="$allPairs" -v perms="$permutations" \
    -v read_s="$(cat "$work/read.s")" -v scan_s="$(cat "$work/scan.s")" \
    -v perm_s="$(cat "$work/perm.s")" -v read_peak="$(cat "$work/read.kb")" \
    -v scan_peak="$(cat "$work/scan.kb")" -v perm_peak="$(cat "$work/perm.kb")" -v bed="$(stat -c %s "$set.bed")" 'BEGIN {
    # Reading is part of every step; the scan and the permutations are what is left.
    scan = scan_s - read_s; if (scan < 0.001) scan = 0.001
    per_perm = (perm_s - read_s) / perms; if (per_perm < 0.000001) per_perm = 0.000001
    scan_rate = pairs / scan
    perm_rate = pairs / per_perm
    full_scan = all / scan_rate
    full_perm = all / perm_rate
    printf "reading the fileset: %.2f s (%.0f MB/s of .bed), peak memory %.0f MB\n", read_s, bed / read_s / 1e6, read_peak / 1024
    printf "step 1 (scan) of %.0f pairs: %.2f s in all, %.3g pairs/s\n", pairs, scan_s, scan_rate
    printf "step 2 of %d permutations of %.0f pairs: %.2f s in all, %.3g pair evaluations/s\n", perms, pairs, perm_s, perm_rate
    printf "peak memory: step 1 %.0f MB (%.3f bytes per genotype), step 2 %.0f MB (%.3f bytes per genotype)\n", scan_peak / 1024, scan_peak * 1024 / genotypes, perm_peak / 1024, perm_peak * 1024 / genotypes
    printf "all %.0f pairs on %d threads: scan %.0f s, one permutation %.0f s\n", all, threads, full_scan, full_perm
    for (k = 1; k <= 3; ++k) {
        machines = (k == 1) ? 1 : (k == 2) ? 10 : 100
        total = read_s + full_scan + read_s + 999 * full_perm / machines
        printf "999 permutations on %d machine%s: %.1f hours\n", machines, (machines > 1 ? "s" : ""), total / 3600
    }
}'
