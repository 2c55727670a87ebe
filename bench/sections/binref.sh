# Section "binref": the binary one-cell H-vs-L pair statistic of the engine against the
# benchmark-only reference counting kernel (bench_binary_reference, next to bench_engine), single
# thread, at 2,000, 8,000 and 32,000 subjects, without missing genotypes and with 1 % missing.
# First the kernels alone (64 lanes, their values compared bit for bit, interleaved rounds, the
# fastest of each); then the program end to end, a sequential pair maxT with 99 permutations,
# whose rate over the permutations (the run less a run of the observed scan alone, fastest of
# three interleaved) is set against the reference kernel's rate on the same size.
# Sourced by engine_bench.sh; uses its helpers and variables.

reference="$(dirname "$engine")/bench_binary_reference"
[ -x "$reference" ] || { echo "ERROR! No bench_binary_reference program at $reference" >&2; exit 1; }
echo
echo "Binary one-cell H-vs-L: the engine against the reference counting kernel; load before: $(uptime)"
"$reference" 60 2000 8000 32000 | tee "$work/binref_kernels.txt"

# Markers per size for the end-to-end runs: a few seconds each.
binrefMarkers() {
    case $1 in 2000) echo 600 ;; 8000) echo 300 ;; *) echo 150 ;; esac
}
binrefAnalysis=(--maxT -d 2 --binary --hlo-mode --one-cell-approach --h-vs-l -n 10 -r 1 --threads 1)
binrefScan() { "$engine" "${binrefAnalysis[@]}" --parallel --pstep1 -p1file "$work/binref_top.txt" "$binrefData"; }
binrefFull() {
    "$engine" "${binrefAnalysis[@]}" --sequential -p $permutations -o "$work/binref_result.txt" "$binrefData"
}

echo
echo "Program end to end, pair maxT, $permutations permutations, one thread (evaluations per second):"
printf "%8s %8s %8s %14s %14s %14s %8s\n" subjects missing markers "whole run" permutations \
    reference ratio
for binrefSubjects in 2000 8000 32000; do
    binrefCount=$(binrefMarkers $binrefSubjects)
    subjects=$binrefSubjects simulate binary "$binrefCount" > "$work/binref_0.txt"
    # 1 % of the genotypes missing, the same data otherwise.
    awk 'BEGIN { srand(3) } NR == 1 { print; next }
         { for (f = 2; f <= NF; f++) if (rand() < 0.01) $f = -9; print }' \
        "$work/binref_0.txt" > "$work/binref_1.txt"
    for binrefMissing in 0 1; do
        binrefData="$work/binref_$binrefMissing.txt"
        fastestInterleaved 3 binrefScan binrefFull > "$work/binref_times.txt"
        awk -v n=$binrefSubjects -v miss=$binrefMissing -v m="$binrefCount" -v p=$permutations \
            -v kernels="$work/binref_kernels.txt" '
            FILENAME == kernels { if ($1 == n && $2 == miss "%") reference = $3; next }
            { t[$1] = $2 }
            END {
                pairs = m * (m - 1) / 2
                whole = pairs * (p + 1) / t["binrefFull"]
                counts = pairs * p / (t["binrefFull"] - t["binrefScan"])
                printf "%8d %7d%% %8d %14.3g %14.3g %14.3g %8.2f\n", n, miss, m, whole, counts,
                    reference, counts / reference
            }' "$work/binref_kernels.txt" "$work/binref_times.txt"
    done
done
echo "Load after: $(uptime)"
