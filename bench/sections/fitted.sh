# Section "fitted": the binary modes that fit a logistic model (epistasis by likelihood ratio and
# by score, main-effect adjustment co-dominant and additive) on the first 300 markers
# (ZOVEK_FITTED_MARKERS), pair maxT with 99 permutations, one thread, by the straightforward and
# the fast engine: the two runs of a mode interleaved round by round, fastest of three, with
# their ratio, the result files compared byte for byte, and the load before and after.
fittedMarkers=${ZOVEK_FITTED_MARKERS:-300}
fittedModes=(
    "epistasis LR|--traditional-mode --epistasis --likelihoodratio"
    "epistasis score|--traditional-mode --epistasis --score"
    "adjust co-dominant|--hlo-mode --one-cell-approach --two-tests --adjust-codominant"
    "adjust additive|--hlo-mode --one-cell-approach --two-tests --adjust-additive"
)
[ -s "$work/binary.txt" ] || simulate binary > "$work/binary.txt"
fittedData=$(firstMarkers binary "$fittedMarkers")
echo
echo "Fitted binary modes, $fittedMarkers markers, 1 thread, fastest of three interleaved rounds."
echo "Load before: $(uptime)"
printf "  %-20s %14s %14s %8s %s\n" mode straightforward fast ratio files
for entry in "${fittedModes[@]}"; do
    fittedFlags=${entry#*|}
    fittedSlow() {
        "$engine" --straightforward --maxT --sequential -d 2 --binary $fittedFlags -n 10 -r 1 \
            -p $permutations --threads 1 -o "$work/fitted_slow.txt" "$fittedData"
    }
    fittedFast() {
        "$engine" --maxT --sequential -d 2 --binary $fittedFlags -n 10 -r 1 \
            -p $permutations --threads 1 -o "$work/fitted_fast.txt" "$fittedData"
    }
    fastestInterleaved 3 fittedSlow fittedFast > "$work/fitted_times.txt"
    files=$(cmp -s "$work/fitted_slow.txt" "$work/fitted_fast.txt" && echo same || echo DIFFERENT)
    awk -v label="${entry%%|*}" -v m="$fittedMarkers" -v p=$permutations -v files="$files" '
        { t[$1] = $2 }
        END {
            evals = m * (m - 1) / 2 * (p + 1)
            printf "  %-20s %14.3g %14.3g %8.1f %s\n", label, evals / t["fittedSlow"],
                evals / t["fittedFast"], t["fittedSlow"] / t["fittedFast"], files
        }' "$work/fitted_times.txt"
done
echo "Load after: $(uptime)"
