# Section "contmodes": every continuous mode besides the one-cell HLO contrast (the traditional
# tests, association and epistasis by F test and Wald, the additive test of single markers, and
# the main-effect adjusted HLO statistic, co-dominant and additive), and the two-trait HLO
# statistic, each run by the straightforward and the fast engine on the first markers of the
# simulated data (single thread, maxT with $permutations permutations, single markers all
# $markers with 999 so that reading the data does not dominate), the two engines
# interleaved round by round, the fastest of three; the pair (or marker) evaluations per second,
# their ratio, and whether the two result files are the same bytes. The machine's load is
# printed before and after.
contModeMarkers=200
contModes=(
    "association F|2|continuous|--traditional-mode --association --F-test"
    "association Wald|2|continuous|--traditional-mode --association --Wald"
    "epistasis F|2|continuous|--traditional-mode --epistasis --F-test"
    "epistasis Wald|2|continuous|--traditional-mode --epistasis --Wald"
    "additive (markers)|1|continuous|--traditional-mode --additive"
    "adjust co-dominant|2|continuous|--hlo-mode --one-cell-approach --two-tests --adjust-codominant"
    "adjust additive|2|continuous|--hlo-mode --one-cell-approach --two-tests --adjust-additive"
    "two traits HLO|2|multi|--hlo-mode --one-cell-approach --h-vs-l"
)
contModeSlow() {
    "$engine" --straightforward --maxT --sequential -d "$contDimension" $(typeFlags "$contType") \
        $contFlags -n 10 -r 1 -p "$contPermutations" --threads 1 -o "$work/contmode_slow.txt" "$contData"
}
contModeFast() {
    "$engine" --maxT --sequential -d "$contDimension" $(typeFlags "$contType") $contFlags -n 10 \
        -r 1 -p "$contPermutations" --threads 1 -o "$work/contmode_fast.txt" "$contData"
}
echo
echo "Continuous modes and two traits, $subjects subjects, $contModeMarkers markers (single markers:"
echo "all $markers, 999 permutations), 1 thread, fastest of three interleaved runs (evaluations per second)."
echo "Load before: $(uptime)"
printf "  %-20s %14s %14s %8s %s\n" mode straightforward fast ratio files
for contType in continuous multi; do
    [ -s "$work/$contType.txt" ] || simulate $contType > "$work/$contType.txt"
done
for entry in "${contModes[@]}"; do
    IFS='|' read -r contLabel contDimension contType contFlags <<< "$entry"
    contCount=$contModeMarkers
    contPermutations=$permutations
    if [ "$contDimension" = 1 ]; then
        contCount=$markers
        contPermutations=999
    fi
    contData=$(firstMarkers "$contType" "$contCount")
    fastestInterleaved 3 contModeSlow contModeFast > "$work/contmode_times.txt"
    contFiles=$(cmp -s "$work/contmode_slow.txt" "$work/contmode_fast.txt" && echo same || echo DIFFERENT)
    awk -v label="$contLabel" -v m="$contCount" -v d="$contDimension" -v p="$contPermutations" \
        -v files="$contFiles" '
        { t[$1] = $2 }
        END {
            evals = (d == 1 ? m : m * (m - 1) / 2) * (p + 1)
            slow = t["contModeSlow"]; fast = t["contModeFast"]
            printf "  %-20s %14.3g %14.3g %8.1f %s\n", label, evals / slow, evals / fast, slow / fast, files
        }' "$work/contmode_times.txt"
done
echo "Load after: $(uptime)"
