#!/bin/bash
# Benchmark of the scan engines, run by hand (not a test): simulated data of 2,000 subjects x
# 1,000 markers without missing genotypes (binary, continuous and survival traits), a pair maxT
# with 99 permutations, run by the straightforward engine and by the fast engine.
#   bench/engine_bench.sh [path/to/bench_engine [binary-modes]]
#                                   (default: build-bench/bench/bench_engine, every section)
# Then every binary mode besides the one-cell approach (ranking, KIV-like, the classical tests,
# main-effect adjustment) on 300 markers, both engines side by side with their ratio; the
# argument binary-modes runs that section alone.
# Build the program with
#   cmake -S . -B build-bench -DZOVEK_BUILD_BENCH=ON && cmake --build build-bench --target bench_engine
#
# For every run it prints the pair evaluations per second per thread, counting the observed scan
# and every permutation, pairs x (permutations + 1), over the whole run; and the same for the
# permutation counts alone: pairs x permutations over the time of the run less the time of a
# run of the scan only (parallel step 1), which takes out reading the data file. Runs that
# would take more than a few minutes use the first markers of the data set only: the line says
# how many. Then the thread scaling of the fast engine (1, 2, 4 and 8 threads where the machine
# has them) with 639 permutations, so that the blocks are nearly whole and the runs long enough
# to time; and, when plink1.9 is installed,
# `--fast-epistasis boost` (binary trait) and `--epistasis` (linear, continuous trait) on the
# same data as a PLINK fileset, one thread each. Peak memory comes from /usr/bin/time -v. Every
# timing is the fastest of three runs.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
engine="${1:-$root/build-bench/bench/bench_engine}"
section="${2:-all}"
subjects=2000
markers=1000
permutations=99
scalingPermutations=639
[ -x "$engine" ] || { echo "ERROR! No bench_engine program at $engine" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "ERROR! /usr/bin/time is needed for the peak memory" >&2; exit 1; }
processors=$(nproc)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Genotypes with minor allele frequency 0.3 under Hardy-Weinberg proportions, no missing codes;
# subjects carrying minor alleles at both snp3 and snp7 carry a modest risk.
simulate() {
    awk -v type="$1" -v subjects=$subjects -v markers=$markers -v seed=7 'BEGIN {
        srand(seed)
        header = (type == "survival") ? "time status" : "trait"
        for (m = 1; m <= markers; m++) header = header " snp" m
        print header
        for (s = 1; s <= subjects; s++) {
            line = ""
            for (m = 1; m <= markers; m++) { g[m] = (rand() < 0.3) + (rand() < 0.3); line = line " " g[m] }
            risk = (g[3] > 0 && g[7] > 0)
            if (type == "binary") {
                trait = (rand() < (risk ? 0.5 : 0.3)) ? 1 : 0
            } else if (type == "continuous") {
                u = rand(); if (u < 1e-12) u = 1e-12
                trait = sprintf("%.6f", sqrt(-2 * log(u)) * cos(6.283185307179586 * rand()) + (risk ? 0.3 : 0))
            } else {
                t = -log(1 - rand()) * (risk ? 4.0 : 6.0)
                trait = (t > 15) ? "15.0000 0" : sprintf("%.4f 1", t)
            }
            print trait line
        }
    }'
}

# The first `count` markers of a data file of the given type.
firstMarkers() {
    local type=$1 count=$2
    local fields=$((count + 1))
    [ "$type" = survival ] && fields=$((count + 2))
    cut -d' ' -f1-$fields "$work/$type.txt" > "$work/${type}_$count.txt"
    echo "$work/${type}_$count.txt"
}

# Seconds and peak resident memory (KB) of a command, from /usr/bin/time -v: the fastest of three
# runs, since other work on the machine only ever slows a run down (on a shared machine PLINK's
# runs of about a second vary by 40 %, which two runs do not smooth out).
timed() {
    : > "$work/time.txt"
    for _ in 1 2 3; do
        /usr/bin/time -v "$@" > "$work/out.txt" 2>> "$work/time.txt"
    done
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (k = 1; k <= n; k++) s = s * 60 + p[k]
                                           if (best == "" || s < best) best = s }
                /Maximum resident set size/ { if ($2 + 0 > m + 0) m = $2 + 0 } END { printf "%.3f %d\n", best, m }' "$work/time.txt"
}

# One maxT pair analysis: engine flags, threads, data type, marker count. Prints a line.
analysis=(--maxT -d 2 --hlo-mode --one-cell-approach --h-vs-l -n 10 -r 1)
measure() {
    local label=$1 flags=$2 threads=$3 type=$4 count=$5 permutations=${6:-$permutations}
    local data
    data=$(firstMarkers "$type" "$count")
    read -r scan _ < <(timed "$engine" $flags "${analysis[@]}" --parallel --pstep1 --threads "$threads" \
        --"$type" -p1file "$work/top.txt" "$data")
    read -r total memory < <(timed "$engine" $flags "${analysis[@]}" --sequential -p $permutations \
        --threads "$threads" --"$type" -o "$work/result_${label// /_}_$type.txt" "$data")
    awk -v label="$label" -v type="$type" -v m="$count" -v p="$permutations" -v th="$threads" \
        -v total="$total" -v scan="$scan" -v mem="$memory" -v rates="$work/rates.txt" 'BEGIN {
        pairs = m * (m - 1) / 2
        counts = total - scan
        printf "%-16s %-10s %5d %8d %7d %9.2f %14.3g %14.3g %9.1f\n", label, type, m, pairs, th, total,
            pairs * (p + 1) / total / th, (counts > 0) ? pairs * p / counts / th : 0, mem / 1024
        # Machine-readable copy for the ratios.
        printf "%s %s %d %.6g %.6g\n", label, type, th, pairs * (p + 1) / total / th,
            (counts > 0) ? pairs * p / counts / th : 0 >> rates
    }'
}

# Where a full run of the straightforward engine would take more than a few minutes, a subset.
straightforwardMarkers() {
    case $1 in binary) echo 300 ;; continuous) echo 200 ;; survival) echo 60 ;; esac
}
fastMarkers() {
    case $1 in binary) echo 1000 ;; continuous) echo 400 ;; survival) echo 60 ;; esac
}
scalingMarkers() {
    case $1 in binary) echo 1000 ;; continuous) echo 200 ;; esac
}

# The binary modes besides the one-cell approach, each run by both engines on the first
# $modeMarkers markers (single thread, pair maxT, 99 permutations), with the result files
# compared byte for byte.
modeMarkers=300
binaryModes=(
    "ranking H-VS-L|--hlo-mode --hlo-ranking --h-vs-l"
    "ranking TWO-TESTS|--hlo-mode --hlo-ranking --two-tests"
    "KIV-like|--kiv-like-mode"
    "multi-mode|--multi-mode"
    "association LR|--traditional-mode --association --likelihoodratio"
    "association score|--traditional-mode --association --score"
    "epistasis LR|--traditional-mode --epistasis --likelihoodratio"
    "epistasis score|--traditional-mode --epistasis --score"
    "adjust co-dominant|--hlo-mode --one-cell-approach --two-tests --adjust-codominant"
    "adjust additive|--hlo-mode --one-cell-approach --two-tests --adjust-additive"
)
binaryModesSection() {
    echo
    echo "Binary modes, $modeMarkers markers, 1 thread, fastest of three runs (evaluations per second):"
    printf "  %-20s %14s %14s %8s %s\n" mode straightforward fast ratio files
    modeData=$(firstMarkers binary $modeMarkers)
    for entry in "${binaryModes[@]}"; do
        label=${entry%%|*}
        flags=${entry#*|}
        read -r slow _ < <(timed "$engine" --straightforward --maxT --sequential -d 2 --binary $flags -n 10 \
            -r 1 -p $permutations --threads 1 -o "$work/mode_slow.txt" "$modeData")
        read -r fast _ < <(timed "$engine" --maxT --sequential -d 2 --binary $flags -n 10 -r 1 \
            -p $permutations --threads 1 -o "$work/mode_fast.txt" "$modeData")
        files=$(cmp -s "$work/mode_slow.txt" "$work/mode_fast.txt" && echo same || echo DIFFERENT)
        awk -v label="$label" -v m=$modeMarkers -v p=$permutations -v slow="$slow" -v fast="$fast" \
            -v files="$files" 'BEGIN {
            evals = m * (m - 1) / 2 * (p + 1)
            printf "  %-20s %14.3g %14.3g %8.1f %s\n", label, evals / slow, evals / fast, slow / fast, files
        }'
    done
}

echo "zovek scan engines: $subjects subjects, pair maxT, $permutations permutations, $processors processors"
for type in binary continuous survival; do simulate $type > "$work/$type.txt"; done
if [ "$section" = binary-modes ]; then
    binaryModesSection
    exit 0
fi
echo
printf "%-16s %-10s %5s %8s %7s %9s %14s %14s %9s\n" engine trait markers pairs threads seconds \
    "evals/s/thread" "counts/s/thr" "peak MB"
for type in binary continuous survival; do
    measure straightforward --straightforward 1 $type "$(straightforwardMarkers $type)"
    measure fast "" 1 $type "$(fastMarkers $type)"
done

binaryModesSection

echo
echo "Thread scaling of the fast engine, $scalingPermutations permutations (nearly whole blocks of 64):"
for type in binary continuous; do
    for threads in 1 2 4 8; do
        [ "$threads" -le "$processors" ] || continue
        measure scaling "" $threads $type "$(scalingMarkers $type)" $scalingPermutations
    done
done

echo
echo "Ratios (single thread, evaluations per second over the whole run; counts only in brackets):"
awk '$3 == 1 { rate[$1 " " $2] = $4; counts[$1 " " $2] = $5 }
     END {
        for (t = 1; t <= 3; t++) {
            type = (t == 1) ? "binary" : (t == 2) ? "continuous" : "survival"
            s = rate["straightforward " type]; f = rate["fast " type]
            if (s > 0) printf "  %-10s fast / straightforward: %6.1f (%.1f)\n", type, f / s,
                counts["fast " type] / counts["straightforward " type]
        }
     }' "$work/rates.txt"
awk '$1 == "scaling" { rate[$2, $3] = $5; if ($3 == 1) base[$2] = $5; seen[$2] = 1; top = top < $3 ? $3 : top }
     END {
        for (t in seen) for (th = 2; th <= top; th *= 2) if (rate[t, th] > 0 && base[t] > 0)
            printf "  %-10s %d threads: speed-up %.2f, %.2f x threads\n", t, th,
                rate[t, th] * th / base[t], rate[t, th] / base[t]
     }' "$work/rates.txt" | sort

if ! command -v plink1.9 > /dev/null; then
    echo
    echo "plink1.9 is not installed: no comparison."
    exit 0
fi

# The same genotypes as a PLINK fileset: code 0, 1, 2 as A/A, A/B, B/B; the binary trait as
# 2 (case) / 1 (control), the continuous trait as it is.
toPlink() {
    local type=$1
    awk -v out="$work/plink_$type" 'NR == 1 {
            for (m = 2; m <= NF; m++) printf "1 %s 0 %d\n", $m, m * 1000 > (out ".map")
            next
        }
        {
            pheno = $1
            if (out ~ /binary$/) pheno = ($1 == 1) ? 2 : 1
            line = "F" NR " I" NR " 0 0 0 " pheno
            for (m = 2; m <= NF; m++) line = line (($m == 0) ? " A A" : ($m == 1) ? " A B" : " B B")
            print line > (out ".ped")
        }' "$work/$type.txt"
    plink1.9 --file "$work/plink_$type" --make-bed --allow-no-sex --out "$work/plink_$type" > /dev/null
}

plinkRun() {
    local key=$1 label=$2 type=$3
    shift 3
    read -r load _ < <(timed plink1.9 --bfile "$work/plink_$type" --allow-no-sex --write-snplist \
        --out "$work/load_$type")
    read -r total memory < <(timed plink1.9 --bfile "$work/plink_$type" --allow-no-sex --threads 1 \
        "$@" --out "$work/epi_$type")
    awk -v key="$key" -v label="$label" -v m=$markers -v total="$total" -v load="$load" \
        -v mem="$memory" -v out="$work/plink.txt" 'BEGIN {
        pairs = m * (m - 1) / 2
        printf "%-34s %8d pairs %8.2f s %14.3g pairs/s (%.3g without reading the fileset) %7.1f MB\n",
            label, pairs, total, pairs / total, (total > load) ? pairs / (total - load) : 0, mem / 1024
        printf "%s %.6g %.6g\n", key, pairs / total, (total > load) ? pairs / (total - load) : 0 >> out
    }'
}

echo
echo "PLINK 1.9 on the same data ($subjects subjects x $markers markers, every pair once):"
toPlink binary
toPlink continuous
plinkRun boost "--fast-epistasis boost" binary --fast-epistasis boost
plinkRun linear "--epistasis (linear)" continuous --epistasis
echo
echo "Fast engine against PLINK, pair evaluations per second per thread:"
awk 'FNR == NR { if ($1 == "fast" && $3 == 1) { r[$2] = $4 } ; next }
     $1 == "boost" { printf "  binary HLO maxT / --fast-epistasis boost: %.2f (%.2f against its run less reading)\n", r["binary"] / $2, r["binary"] / $3 }
     $1 == "linear" { printf "  continuous HLO maxT / --epistasis: %.2f (%.2f against its run less reading)\n", r["continuous"] / $2, r["continuous"] / $3 }' \
    "$work/rates.txt" "$work/plink.txt"
