# Section "survival": the survival statistic on both engines, their runs interleaved round by
# round and the fastest of three kept: pair maxT of the first 60 markers with 99 permutations,
# HLO one-cell with H-VS-L and with the two tests, and single-marker maxT of 150 markers with
# 9,999 permutations, whose statistic is 0 (the engines' own costs only); 2,000 subjects, one
# thread. Prints each engine's
# evaluations per second (candidates x (permutations + 1) over the whole run), the ratio of the
# fast engine to the straightforward one and whether their result files are the same bytes.
echo
echo "Survival, $subjects subjects, one thread, fastest of three interleaved runs ($(uptime | sed 's/.*load/load/')):"
[ -f "$work/survival.txt" ] || simulate survival > "$work/survival.txt"
survivalPairData=$(firstMarkers survival 60)
survivalMarkerData=$(firstMarkers survival 150)

# One maxT run: engine flags, analysis option, dimension, data file, result file, permutations.
survivalRun() {
    "$engine" $1 --maxT --sequential -d "$3" --hlo-mode --one-cell-approach "$2" -n 10 -r 1 \
        -p "${6:-$permutations}" --threads 1 --survival -o "$5" "$4"
}
survivalRunSingle() { survivalRun "$1" --h-vs-l 1 "$2" "$3" 9999; }
survivalSlowHvsL() { survivalRun --straightforward --h-vs-l 2 "$survivalPairData" "$work/survival_slow_hvsl.txt"; }
survivalFastHvsL() { survivalRun "" --h-vs-l 2 "$survivalPairData" "$work/survival_fast_hvsl.txt"; }
survivalSlowTwo() { survivalRun --straightforward --two-tests 2 "$survivalPairData" "$work/survival_slow_two.txt"; }
survivalFastTwo() { survivalRun "" --two-tests 2 "$survivalPairData" "$work/survival_fast_two.txt"; }
survivalSlowSingle() { survivalRunSingle --straightforward "$survivalMarkerData" "$work/survival_slow_single.txt"; }
survivalFastSingle() { survivalRunSingle "" "$survivalMarkerData" "$work/survival_fast_single.txt"; }

fastestInterleaved 3 survivalSlowHvsL survivalFastHvsL survivalSlowTwo survivalFastTwo \
    survivalSlowSingle survivalFastSingle > "$work/survival_times.txt"
printf "  %-22s %9s %16s %16s %8s %s\n" statistic evals "strf evals/s" "fast evals/s" "fast/sf" files
for entry in "pairs H-VS-L|HvsL|1770|$permutations" "pairs TWO-TESTS|Two|1770|$permutations" \
    "single markers|Single|150|9999"; do
    IFS='|' read -r label name candidates p <<< "$entry"
    lower=$(echo "$name" | tr 'A-Z' 'a-z')
    files=$(cmp -s "$work/survival_slow_$lower.txt" "$work/survival_fast_$lower.txt" && echo same || echo DIFFERENT)
    awk -v label="$label" -v name="$name" -v n="$candidates" -v p="$p" -v files="$files" '
        $1 == "survivalSlow" name { slow = $2 }
        $1 == "survivalFast" name { fast = $2 }
        END {
            evals = n * (p + 1)
            printf "  %-22s %9d %16.3g %16.3g %8.1f %s\n", label, evals, evals / slow, evals / fast,
                slow / fast, files
        }' "$work/survival_times.txt"
done
echo "  Load after: $(uptime | sed 's/.*load/load/')"
