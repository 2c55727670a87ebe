# Section "binref": the binary one-cell H-vs-L pair statistic of the engine against the
# benchmark-only reference counting kernel (bench_binary_reference, next to bench_engine), single
# thread, at 2,000, 8,000 and 32,000 subjects, without missing genotypes and with 1 % missing.
# Per size three rounds, each running the kernels alone (64 lanes, their values compared bit for
# bit; the program's kernel and the reference, the fastest of three interleaved rounds each) and
# then the program end to end (a sequential pair maxT with 99 permutations, and a run of the
# observed scan alone); the fastest of each over the rounds. The program's rate over the
# permutations is the run less the scan-only run; both rates are set against the reference's.
# Sourced by engine_bench.sh; uses its helpers and variables.

reference="$(dirname "$engine")/bench_binary_reference"
[ -x "$reference" ] || { echo "ERROR! No bench_binary_reference program at $reference" >&2; exit 1; }
echo
echo "Binary one-cell H-vs-L: the engine against the reference counting kernel, one thread"
echo "Load before: $(uptime)"

# Markers per size for the end-to-end runs: a second or two each.
binrefMarkers() {
    case $1 in 2000) echo 600 ;; 8000) echo 300 ;; *) echo 150 ;; esac
}
binrefAnalysis=(--maxT -d 2 --binary --hlo-mode --one-cell-approach --h-vs-l -n 10 -r 1 --threads 1)
binrefScan() { "$engine" "${binrefAnalysis[@]}" --parallel --pstep1 -p1file "$work/binref_top.txt" "$binrefData"; }
binrefFull() {
    "$engine" "${binrefAnalysis[@]}" --sequential -p $permutations -o "$work/binref_result.txt" "$binrefData"
}

: > "$work/binref_kernels.txt"
: > "$work/binref_runs.txt"
for binrefSubjects in 2000 8000 32000; do
    binrefCount=$(binrefMarkers $binrefSubjects)
    subjects=$binrefSubjects simulate binary "$binrefCount" > "$work/binref_0.txt"
    # 1 % of the genotypes missing, the same data otherwise.
    awk 'BEGIN { srand(3) } NR == 1 { print; next }
         { for (f = 2; f <= NF; f++) if (rand() < 0.01) $f = -9; print }' \
        "$work/binref_0.txt" > "$work/binref_1.txt"
    for _ in 1 2 3; do
        "$reference" 60 $binrefSubjects | awk '$1 ~ /^[0-9]+$/' >> "$work/binref_kernels.txt"
        grep -q DIFFERENT "$work/binref_kernels.txt" &&
            { echo "ERROR! The reference kernel and the engine disagree" >&2; exit 1; }
        for binrefMissing in 0 1; do
            binrefData="$work/binref_$binrefMissing.txt"
            for name in binrefScan binrefFull; do
                echo "$binrefSubjects $binrefMissing $binrefCount $name $(seconds $name)" >> "$work/binref_runs.txt"
            done
        done
    done
done

printf "%8s %8s %14s %14s %7s %8s %14s %7s\n" subjects missing reference "engine kernel" ratio \
    markers "engine run" ratio
awk -v p=$permutations -v runs="$work/binref_runs.txt" '
    FILENAME != runs {
        key = $1 " " ($2 + 0)
        if ($3 > ref[key]) ref[key] = $3
        if ($4 > kernel[key]) kernel[key] = $4
        next
    }
    {
        key = $1 " " $2; m[key] = $3
        if (!((key " " $4) in t) || $5 < t[key " " $4]) t[key " " $4] = $5
    }
    END {
        split("2000 8000 32000", sizes, " ")
        for (s = 1; s <= 3; s++) for (miss = 0; miss <= 1; miss++) {
            key = sizes[s] " " miss
            pairs = m[key] * (m[key] - 1) / 2
            run = pairs * p / (t[key " binrefFull"] - t[key " binrefScan"])
            printf "%8d %7d%% %14.3g %14.3g %7.2f %8d %14.3g %7.2f\n", sizes[s], miss, ref[key],
                kernel[key], kernel[key] / ref[key], m[key], run, run / ref[key]
        }
    }' "$work/binref_kernels.txt" "$work/binref_runs.txt"
echo "Load after: $(uptime)"
