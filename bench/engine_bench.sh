#!/bin/bash
# Benchmark of the scan engines, run by hand (not a test): simulated data of 2,000 subjects x
# 1,000 markers without missing genotypes (binary, continuous, survival and two-trait traits), a
# pair maxT with 99 permutations, run by the straightforward engine and by the fast engine; and a
# single-marker survival maxT of 150 markers with 99 and 9,999 permutations, where the statistic
# is 0 and only the engines' own costs remain.
#   bench/engine_bench.sh [--only engines|scan|threads|wide|minp|modes|NAME] [path/to/bench_engine]
#                                   (default: build-bench/bench/bench_engine, every section)
# ZOVEK_BENCH_TYPES="survival multi" limits the engines section to some data types (default all
# four; PLINK needs binary and continuous).
# Build the program with
#   cmake -S . -B build-bench -DZOVEK_BUILD_BENCH=ON && cmake --build build-bench --target bench_engine
#
# For every run it prints the pair evaluations per second per thread, counting the observed scan
# and every permutation, pairs x (permutations + 1), over the whole run; and the same for the
# permutation counts alone: pairs x permutations over the time of the run less the time of a
# run of the scan only (parallel step 1), which takes out reading the data file. Runs that
# would take more than a few minutes use the first markers of the data set only: the line says
# how many. When plink1.9 is installed, `--fast-epistasis boost` (binary trait) and
# `--epistasis` (linear, continuous trait) on the same data as a PLINK fileset, one thread each.
# Peak memory comes from /usr/bin/time -v. Every timing is the fastest of three runs.
#
# Section "scan": the observed scan alone (parallel step 1, every pair once on the observed
# trait) at 1,000 and 4,000 markers, one thread, against `plink1.9 --fast-epistasis` and
# `--fast-epistasis boost` on the same binary data, scans only: each run less a run that only
# reads the data (zovek: a one-marker step 1 of the same file; PLINK: --write-snplist). Then the
# cost per pair at 4,000 markers over that at 1,000.
# Section "threads": a sequential pair maxT with 99 permutations at 1, 2, 4 and 8 threads, each
# pinned with taskset to as many cores as threads; and, as the machine's own reference, 8
# one-thread runs side by side on 8 cores, whose slow-down against one run alone shows what the
# machine loses with 8 busy cores whatever the program does.
# The figures of these two sections are the fastest of five (scan; continuous two) or three
# (threads) runs, the runs of a comparison interleaved round by round; the machine's load
# (uptime) is printed before and after.
# Section "wide": markers with five genotype codes, every data type, the straightforward and
# the fast engine run in turn.
# Section "modes": every binary mode besides the one-cell approach (ranking, KIV-like, the
# classical tests, main-effect adjustment) on 300 markers, both engines side by side with their
# ratio.
# Section "minp": minP and margP against maxT on the same data (one and eight threads), and the
# peak memory of the three at 10,000 subjects x 999 permutations.
# Further sections live in bench/sections/NAME.sh, each run as section NAME after those above
# with the helpers of this script at hand; each file's head says what it measures.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
only=""
if [ "${1:-}" = "--only" ]; then
    only=$2
    shift 2
fi
engine="${1:-$root/build-bench/bench/bench_engine}"
section() { [ -z "$only" ] || [ "$only" = "$1" ]; }
subjects=2000
markers=1000
permutations=99
[ -x "$engine" ] || { echo "ERROR! No bench_engine program at $engine" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "ERROR! /usr/bin/time is needed for the peak memory" >&2; exit 1; }
processors=$(nproc)
types=${ZOVEK_BENCH_TYPES:-binary continuous survival multi}
wanted() { case " $types " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Genotypes with minor allele frequency 0.3 under Hardy-Weinberg proportions, no missing codes;
# subjects carrying minor alleles at both snp3 and snp7 carry a modest risk.
simulate() {
    awk -v type="$1" -v subjects=$subjects -v markers="${2:-$markers}" -v seed=7 'BEGIN {
        srand(seed)
        header = (type == "survival") ? "time status" : (type == "multi") ? "t1 t2" : "trait"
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
            } else if (type == "survival") {
                t = -log(1 - rand()) * (risk ? 4.0 : 6.0)
                trait = (t > 15) ? "15.0000 0" : sprintf("%.4f 1", t)
            } else {
                trait = ""
                for (k = 0; k < 2; k++) {
                    u = rand(); if (u < 1e-12) u = 1e-12
                    trait = trait sprintf("%s%.6f", k ? " " : "", sqrt(-2 * log(u)) * cos(6.283185307179586 * rand()) + (risk ? 0.3 : 0))
                }
            }
            print trait line
        }
    }'
}

# The first `count` markers of a data file of the given type.
firstMarkers() {
    local type=$1 count=$2
    local fields=$((count + 1))
    case $type in survival | multi) fields=$((count + 2)) ;; esac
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

# The data-type options of a data type.
typeFlags() {
    case $1 in multi) echo "--multi-traits -t 2" ;; *) echo "--$1" ;; esac
}

# One maxT analysis: engine flags, threads, data type, marker count, permutations, dimension (2
# by default). Prints a line; for dimension 1 the type is reported as "TYPE-1d" and the pairs
# column holds the markers.
measure() {
    local label=$1 flags=$2 threads=$3 type=$4 count=$5 permutations=${6:-$permutations}
    local dimension=${7:-2}
    local data analysis
    data=$(firstMarkers "$type" "$count")
    analysis=(--maxT -d "$dimension" --hlo-mode --one-cell-approach --h-vs-l -n 10 -r 1 $(typeFlags "$type"))
    read -r scan _ < <(timed "$engine" $flags "${analysis[@]}" --parallel --pstep1 --threads "$threads" \
        -p1file "$work/top.txt" "$data")
    read -r total memory < <(timed "$engine" $flags "${analysis[@]}" --sequential -p $permutations \
        --threads "$threads" -o "$work/result_${label// /_}_$type.txt" "$data")
    [ "$dimension" = 1 ] && type="$type-1d"
    awk -v label="$label" -v type="$type" -v m="$count" -v p="$permutations" -v th="$threads" \
        -v total="$total" -v scan="$scan" -v mem="$memory" -v rates="$work/rates.txt" \
        -v dimension="$dimension" 'BEGIN {
        pairs = (dimension == 1) ? m : m * (m - 1) / 2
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
    case $1 in binary) echo 300 ;; continuous) echo 200 ;; survival) echo 60 ;; multi) echo 100 ;; esac
}
fastMarkers() {
    case $1 in binary) echo 1000 ;; continuous) echo 400 ;; survival) echo 300 ;; multi) echo 300 ;; esac
}
scalingMarkers() {
    case $1 in binary) echo 1000 ;; continuous) echo 200 ;; esac
}

# Markers with five genotype codes, equally frequent, a few missing; the trait of the type
# (multi: two traits) depends on snp3 alone.
simulateWide() {
    awk -v type="$1" -v subjects=$subjects -v markers="$2" -v seed=11 'BEGIN {
        srand(seed)
        header = (type == "survival") ? "time status" : (type == "multi") ? "t1 t2" : "trait"
        for (m = 1; m <= markers; m++) header = header " snp" m
        print header
        for (s = 1; s <= subjects; s++) {
            line = ""
            for (m = 1; m <= markers; m++) {
                g[m] = (rand() < 0.02) ? -9 : int(rand() * 5); line = line " " g[m]
            }
            risk = (g[3] >= 3)
            if (type == "binary") {
                trait = (rand() < (risk ? 0.5 : 0.3)) ? 1 : 0
            } else if (type == "survival") {
                t = -log(1 - rand()) * (risk ? 4.0 : 6.0)
                trait = (t > 15) ? "15.0000 0" : sprintf("%.4f 1", t)
            } else {
                trait = sprintf("%.5f", rand() + (risk ? 0.3 : 0))
                if (type == "multi") trait = trait sprintf(" %.5f", rand() - (risk ? 0.2 : 0))
            }
            print trait line
        }
    }'
}

# Markers of the wide set per data type: the straightforward engine's run takes some seconds.
wideMarkers() {
    case $1 in binary) echo 150 ;; continuous) echo 100 ;; survival) echo 40 ;; multi) echo 50 ;; esac
}

# The wide pair maxT of one data type by the straightforward and the fast engine, run in turn
# three times (so that a change in the machine's load meets both alike): the fastest run of each,
# the pair evaluations per second and their ratio; the result files must be the same.
measureWide() {
    local type=$1 markers
    markers=$(wideMarkers "$type")
    simulateWide "$type" "$markers" > "$work/wide_$type.txt"
    local typeFlags=(--"$type")
    [ "$type" = multi ] && typeFlags=(--multi-traits -t 2)
    : > "$work/wide_times.txt"
    for _ in 1 2 3; do
        for flags in --straightforward ""; do
            /usr/bin/time -f "${flags:-fast} %e" "$engine" $flags "${analysis[@]}" --sequential \
                -p $permutations --threads 1 "${typeFlags[@]}" \
                -o "$work/wide_${type}_${flags:-fast}.txt" "$work/wide_$type.txt" \
                > /dev/null 2>> "$work/wide_times.txt"
        done
    done
    cmp -s "$work/wide_${type}_--straightforward.txt" "$work/wide_${type}_fast.txt" ||
        { echo "ERROR! The engines disagree on the wide $type markers" >&2; exit 1; }
    awk -v type="$type" -v m="$markers" -v p=$permutations '
        $1 == "--straightforward" { if (s == "" || $2 < s) s = $2 }
        $1 == "fast" { if (f == "" || $2 < f) f = $2 }
        END {
            pairs = m * (m - 1) / 2
            printf "%-10s %5d %8d %9.2f %9.2f %14.3g %14.3g %7.2f\n", type, m, pairs, s, f,
                pairs * (p + 1) / s, pairs * (p + 1) / f, s / f
        }' "$work/wide_times.txt"
}

wideSection() {
    echo "Wide markers (5 codes), $subjects subjects, pair maxT, $permutations permutations, one thread:"
    printf "%-10s %5s %8s %9s %9s %14s %14s %7s\n" trait markers pairs "s (strf)" "s (fast)" \
        "strf evals/s" "fast evals/s" "fast/sf"
    for type in binary continuous survival multi; do measureWide $type; done
}

# Wall seconds of one command, its output thrown away.
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", e - s }'
}

# The fastest of `rounds` runs of each named shell function, the functions run one after the
# other in every round so that a change of the machine's load hits all of them alike. Prints
# "name seconds" lines.
fastestInterleaved() {
    local rounds=$1
    shift
    local -A best=()
    local round name t
    for round in $(seq "$rounds"); do
        for name in "$@"; do
            t=$(seconds "$name")
            if [ -z "${best[$name]:-}" ] || awk -v a="$t" -v b="${best[$name]}" 'BEGIN { exit !(a < b) }'; then
                best[$name]=$t
            fi
        done
    done
    for name in "$@"; do echo "$name ${best[$name]}"; done
}

if ! section engines; then
    :
else
echo "zovek scan engines: $subjects subjects, pair maxT, $permutations permutations, $processors processors"
for type in $types; do simulate $type > "$work/$type.txt"; done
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

echo
printf "%-16s %-10s %5s %8s %7s %9s %14s %14s %9s\n" engine trait markers pairs threads seconds \
    "evals/s/thread" "counts/s/thr" "peak MB"
for type in $types; do
    measure straightforward --straightforward 1 $type "$(straightforwardMarkers $type)"
    measure fast "" 1 $type "$(fastMarkers $type)"
done
wanted survival && for singlePermutations in 99 9999; do
    measure "straightforward_$singlePermutations" --straightforward 1 survival 150 $singlePermutations 1
    measure "fast_$singlePermutations" "" 1 survival 150 $singlePermutations 1
done

echo
echo "Ratios (single thread, evaluations per second over the whole run; counts only in brackets):"
awk '$3 == 1 { rate[$1 " " $2] = $4; counts[$1 " " $2] = $5 }
     END {
        split("binary continuous survival multi", types, " ")
        for (t = 1; t <= 4; t++) {
            type = types[t]
            s = rate["straightforward " type]; f = rate["fast " type]
            if (s > 0) printf "  %-10s fast / straightforward: %6.1f (%.1f)\n", type, f / s,
                counts["fast " type] / counts["straightforward " type]
        }
        # Single survival markers: the whole run, permutations included.
        for (p = 99; p <= 9999; p = p * 101) {
            s = rate["straightforward_" p " survival-1d"]; f = rate["fast_" p " survival-1d"]
            if (s > 0) printf "  %-10s fast / straightforward: %6.2f (single markers, %d permutations)\n",
                "survival", f / s, p
        }
     }' "$work/rates.txt"

fi

# The genotypes of a data file (of `type`, default $work/$type.txt) as a PLINK fileset (default
# $work/plink_$type): code 0, 1, 2 as A/A, A/B, B/B; the binary trait as 2 (case) / 1
# (control), the continuous trait as it is.
toPlink() {
    local type=$1 source=${2:-$work/$1.txt} prefix=${3:-$work/plink_$1}
    awk -v out="$prefix" -v binary=$([ "$type" = binary ] && echo 1 || echo 0) 'NR == 1 {
            for (m = 2; m <= NF; m++) printf "1 %s 0 %d\n", $m, m * 1000 > (out ".map")
            next
        }
        {
            pheno = $1
            if (binary) pheno = ($1 == 1) ? 2 : 1
            line = "F" NR " I" NR " 0 0 0 " pheno
            for (m = 2; m <= NF; m++) line = line (($m == 0) ? " A A" : ($m == 1) ? " A B" : " B B")
            print line > (out ".ped")
        }' "$source"
    plink1.9 --file "$prefix" --make-bed --allow-no-sex --out "$prefix" > /dev/null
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

if section engines && ! command -v plink1.9 > /dev/null; then
    echo
    echo "plink1.9 is not installed: no comparison."
elif section engines && ! { wanted binary && wanted continuous; }; then
    echo
    echo "ZOVEK_BENCH_TYPES leaves out binary or continuous data: no comparison with PLINK."
elif section engines; then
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
fi

if section minp; then
    # minP and margP against maxT on the same data, fast engine: the pair evaluations per second per
    # thread over the whole run, pairs x (permutations + 1), the three procedures interleaved and
    # each figure the fastest of three; one thread and, where the machine has them, eight.
    minpMarkers() {
        case $1 in binary) echo 1000 ;; continuous) echo 400 ;; esac
    }
    procedureRate() {
        local proc=$1 threads=$2 type=$3 count=$4 seconds=$5
        awk -v proc="$proc" -v type="$type" -v m="$count" -v p="$permutations" -v th="$threads" \
            -v total="$seconds" -v rates="$work/minp_rates.txt" 'BEGIN {
            pairs = m * (m - 1) / 2
            printf "%-6s %-10s %5d %8d %7d %9.2f %14.3g\n", proc, type, m, pairs, th, total, pairs * (p + 1) / total / th
            printf "%s %s %d %.6g\n", proc, type, th, pairs * (p + 1) / total / th >> rates
        }'
    }
    echo
    echo "minP and margP against maxT, fast engine, $permutations permutations:"
    printf "%-6s %-10s %5s %8s %7s %9s %14s\n" proc trait markers pairs threads seconds "evals/s/thread"
    for type in binary continuous; do
        data=$(firstMarkers "$type" "$(minpMarkers $type)")
        for threads in 1 8; do
            [ "$threads" -le "$processors" ] || continue
            declare -A best=()
            for _ in 1 2 3; do
                for proc in maxT minP margP; do
                    start=$(date +%s.%N)
                    "$engine" --$proc -d 2 --hlo-mode --one-cell-approach --h-vs-l -n 10 -r 1 --sequential \
                        -p $permutations --threads "$threads" --no-progress --"$type" -o "$work/minp_out.txt" \
                        "$data" > /dev/null
                    seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }')
                    if [ -z "${best[$proc]:-}" ] || awk -v a="$seconds" -v b="${best[$proc]}" 'BEGIN { exit !(a < b) }'; then
                        best[$proc]=$seconds
                    fi
                done
            done
            for proc in maxT minP margP; do
                procedureRate $proc "$threads" $type "$(minpMarkers $type)" "${best[$proc]}"
            done
            unset best
        done
    done
    awk '{ rate[$1, $2, $3] = $4; seen[$2 " " $3] = 1 }
         END {
            for (k in seen) {
                split(k, f, " ")
                printf "  %-10s %d thread(s): minP / maxT %.2f, margP / maxT %.2f\n", f[1], f[2],
                    rate["minP", f[1], f[2]] / rate["maxT", f[1], f[2]], rate["margP", f[1], f[2]] / rate["maxT", f[1], f[2]]
            }
         }' "$work/minp_rates.txt" | sort

    # Peak memory of minP and margP at 10,000 subjects x 999 permutations (single markers, so that
    # the runs stay short): the permutations are replayed, not stored, so memory follows the
    # subjects and the kept results.
    echo
    echo "Peak memory, 10,000 subjects x 999 permutations, 200 single markers, one thread (MB):"
    for type in binary continuous; do
        subjects=10000 markers=200 simulate $type > "$work/memory_$type.txt"
        line="  $type"
        for proc in maxT minP margP; do
            read -r seconds memory < <(timed "$engine" --$proc -d 1 --hlo-mode --one-cell-approach --h-vs-l -n 10 -r 1 \
                --sequential -p 999 --threads 1 --no-progress --"$type" -o "$work/memory_out.txt" "$work/memory_$type.txt")
            line="$line  $proc $(awk -v m="$memory" 'BEGIN { printf "%.1f", m / 1024 }') ($seconds s)"
        done
        echo "$line"
    done
fi

if section modes; then
    [ -s "$work/binary.txt" ] || simulate binary > "$work/binary.txt"
    echo
    binaryModesSection
fi

if section wide; then
    echo
    wideSection
fi

if section scan; then
echo
echo "The observed scan alone (parallel step 1), one thread, $subjects subjects, every figure the"
echo "fastest of 5 (continuous: 2) interleaved runs, scans only. Load before: $(uptime)"
scanAnalysis=(--maxT --parallel --pstep1 --hlo-mode --one-cell-approach --h-vs-l -n 10 --threads 1)
simulate binary 4000 > "$work/scan_binary_4000.txt"
simulate continuous 4000 > "$work/scan_continuous_4000.txt"
for type in binary continuous; do
    cut -d' ' -f1-1001 "$work/scan_${type}_4000.txt" > "$work/scan_${type}_1000.txt"
done
withPlink=0
command -v plink1.9 > /dev/null && withPlink=1
zovekScan() {
    "$engine" "${scanAnalysis[@]}" -d 2 --"$scanType" -p1file "$work/scan_top.txt" "$scanData"
}
zovekRead() {
    "$engine" "${scanAnalysis[@]}" -d 1 --"$scanType" -p1file "$work/scan_top1.txt" "$scanData"
}
plinkFast() {
    plink1.9 --bfile "$scanPlink" --allow-no-sex --threads 1 --fast-epistasis --out "$work/scan_epi"
}
plinkBoost() {
    plink1.9 --bfile "$scanPlink" --allow-no-sex --threads 1 --fast-epistasis boost \
        --out "$work/scan_epi"
}
plinkRead() {
    plink1.9 --bfile "$scanPlink" --allow-no-sex --threads 1 --write-snplist --out "$work/scan_load"
}
printf "%-10s %7s %9s %9s %12s %10s %12s %10s %12s %8s %8s\n" trait markers pairs "zovek s" \
    "zovek p/s" "fast-epi s" "fast-epi p/s" "boost s" "boost p/s" "x fast" "x boost"
: > "$work/scan_costs.txt"
for scanType in binary continuous; do
    for scanMarkers in 1000 4000; do
        scanData="$work/scan_${scanType}_$scanMarkers.txt"
        scanPlink="$work/scan_plink_$scanMarkers"
        runs=(zovekScan zovekRead)
        if [ "$scanType" = binary ] && [ $withPlink = 1 ]; then
            toPlink binary "$scanData" "$scanPlink"
            runs+=(plinkFast plinkBoost plinkRead)
        fi
        # A continuous scan of 4,000 markers takes a minute: fewer rounds.
        fastestInterleaved "$([ "$scanType" = binary ] && echo 5 || echo 2)" "${runs[@]}" \
            > "$work/scan_times.txt"
        awk -v type=$scanType -v m=$scanMarkers -v costs="$work/scan_costs.txt" '
            { t[$1] = $2 }
            END {
                pairs = m * (m - 1) / 2
                z = t["zovekScan"] - t["zovekRead"]
                line = sprintf("%-10s %7d %9d %9.3f %12.3g", type, m, pairs, z, pairs / z)
                if ("plinkFast" in t) {
                    f = t["plinkFast"] - t["plinkRead"]; b = t["plinkBoost"] - t["plinkRead"]
                    line = line sprintf(" %10.3f %12.3g %10.3f %12.3g %8.2f %8.2f", f, pairs / f, b,
                                        pairs / b, f / z, b / z)
                }
                print line
                printf "%s %d %.6g\n", type, m, z / pairs * 1e9 >> costs
            }' "$work/scan_times.txt"
    done
done
awk '{ cost[$1, $2] = $3; seen[$1] = 1 }
     END { for (t in seen) printf "  %-10s ns per pair: %.0f at 1,000 markers, %.0f at 4,000: x %.2f\n",
               t, cost[t, 1000], cost[t, 4000], cost[t, 4000] / cost[t, 1000] }' \
    "$work/scan_costs.txt" | sort
echo "Load after: $(uptime)"
fi

if section threads; then
echo
echo "Thread scaling, sequential pair maxT with $permutations permutations, each run pinned with"
echo "taskset to as many cores as threads, the fastest of 3 interleaved runs."
echo "Load before: $(uptime)"
threadAnalysis=(--maxT --sequential -d 2 --hlo-mode --one-cell-approach --h-vs-l -n 10 -r 1
                -p $permutations)
pinned() {
    local threads=$1 out=$2
    taskset -c 0-$((threads - 1)) "$engine" "${threadAnalysis[@]}" --threads "$threads" \
        --"$threadType" -o "$out" "$threadData"
}
threads1() { pinned 1 "$work/threads_1.txt"; }
threads2() { pinned 2 "$work/threads_2.txt"; }
threads4() { pinned 4 "$work/threads_4.txt"; }
threads8() { pinned 8 "$work/threads_8.txt"; }
# The machine's reference: eight one-thread runs at once, one per core.
sideBySide8() {
    local core
    for core in 0 1 2 3 4 5 6 7; do
        taskset -c $core "$engine" "${threadAnalysis[@]}" --threads 1 --"$threadType" \
            -o "$work/side_$core.txt" "$threadData" > /dev/null 2>&1 &
    done
    wait
}
for threadType in binary continuous; do
    [ -f "$work/$threadType.txt" ] || simulate $threadType > "$work/$threadType.txt"
    threadData=$(firstMarkers $threadType "$(scalingMarkers $threadType)")
    runs=()
    for threads in 1 2 4 8; do
        [ "$threads" -le "$processors" ] && runs+=(threads$threads)
    done
    [ 8 -le "$processors" ] && runs+=(sideBySide8)
    fastestInterleaved 3 "${runs[@]}" > "$work/thread_times.txt"
    for threads in 2 4 8; do
        cmp -s "$work/threads_1.txt" "$work/threads_$threads.txt" 2> /dev/null ||
            [ ! -f "$work/threads_$threads.txt" ] ||
            echo "ERROR! The $threads-thread result differs from the one-thread result" >&2
    done
    awk -v type=$threadType -v m="$(scalingMarkers $threadType)" '
        { t[$1] = $2 }
        END {
            printf "  %-10s %d markers: 1 thread %.2f s", type, m, t["threads1"]
            for (n = 2; n <= 8; n *= 2) if (("threads" n) in t)
                printf "; %d: %.2f s, %.2f x, %.2f x N", n, t["threads" n],
                    t["threads1"] / t["threads" n], t["threads1"] / t["threads" n] / n
            printf "\n"
            if ("sideBySide8" in t) {
                machine = t["threads1"] / t["sideBySide8"]
                printf "  %-10s eight one-thread runs side by side: %.2f s each, the machine keeps %.2f of a core'"'"'s speed with 8 busy; 8 threads reach %.2f of that\n",
                    type, t["sideBySide8"], machine, t["threads1"] / t["threads8"] / (8 * machine)
            }
        }' "$work/thread_times.txt"
done
echo "Load after: $(uptime)"
fi

for file in "$root"/bench/sections/*.sh; do
    [ -e "$file" ] || continue
    name=$(basename "$file" .sh)
    if section "$name"; then
        # shellcheck source=/dev/null
        source "$file"
    fi
done
