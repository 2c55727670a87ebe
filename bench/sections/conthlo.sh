# Section "conthlo": the continuous one-cell pair maxT (H-VS-L and TWO-TESTS, 99 permutations,
# 2,000 subjects, one thread) end to end, in pair evaluations per second, pairs x (permutations
# + 1) over the whole run, against PLINK's linear `--epistasis` on the same markers (every pair
# once) and against the one-pass reference kernel of bench_continuous_onepass (sum and sum of
# squares per cell, not exact, benchmark only); then that program's own comparison of the
# kernel alone with the reference, with the share of lanes that took the exact computation and
# the share of the cells' subjects the one pass read. Runs interleaved round by round, fastest
# of three.
echo
echo "Continuous one-cell pair maxT, $subjects subjects, $permutations permutations, one thread. Load before: $(uptime)"
conthloMarkers=300
[ -f "$work/continuous.txt" ] || simulate continuous > "$work/continuous.txt"
conthloData=$(firstMarkers continuous $conthloMarkers)
conthloRun() {
    "$engine" --maxT --sequential -d 2 --continuous --hlo-mode --one-cell-approach "$1" -n 10 -r 1 \
        -p $permutations --threads 1 -o "$work/conthlo_$2.txt" "$conthloData"
}
conthloHvsL() { conthloRun --h-vs-l hvsl; }
conthloTwoTests() { conthloRun --two-tests twotests; }
runs=(conthloHvsL conthloTwoTests)
if command -v plink1.9 > /dev/null; then
    toPlink continuous "$conthloData" "$work/plink_conthlo"
    conthloPlink() {
        plink1.9 --bfile "$work/plink_conthlo" --allow-no-sex --threads 1 --epistasis \
            --out "$work/epi_conthlo"
    }
    runs+=(conthloPlink)
fi
fastestInterleaved 3 "${runs[@]}" > "$work/conthlo_times.txt"
onepass="$(dirname "$engine")/bench_continuous_onepass"
reference=0
if [ -x "$onepass" ]; then
    "$onepass" 3 > "$work/conthlo_kernel.txt"
    # The reference's rate on blocks of 64 lanes, H-VS-L.
    reference=$(awk '/H-vs-L +64 lanes:/ && !/1e6/ { print $5; exit }' "$work/conthlo_kernel.txt" | tr -d '/s')
fi
awk -v m=$conthloMarkers -v p=$permutations -v reference="$reference" '{ t[$1] = $2 }
    END {
        pairs = m * (m - 1) / 2
        for (k = 1; k <= 2; k++) {
            name = (k == 1) ? "conthloHvsL" : "conthloTwoTests"
            rate = pairs * (p + 1) / t[name]
            printf "  %-10s %5d markers %8.2f s %12.3g evals/s", (k == 1) ? "H-VS-L" : "TWO-TESTS", m, t[name], rate
            if (reference > 0) printf "   / reference kernel %.2f", rate / reference
            if ("conthloPlink" in t) printf "   / PLINK --epistasis %.1f", rate / (pairs / t["conthloPlink"])
            printf "\n"
        }
        if ("conthloPlink" in t) printf "  PLINK --epistasis (linear) %8.2f s %12.3g pairs/s\n", t["conthloPlink"], pairs / t["conthloPlink"]
    }' "$work/conthlo_times.txt"
if [ -x "$onepass" ]; then
    echo "Kernel alone (bench_continuous_onepass):"
    cat "$work/conthlo_kernel.txt"
else
    echo "  (no $onepass: build the target bench_continuous_onepass for the kernel comparison)"
fi
echo "Load after: $(uptime)"
