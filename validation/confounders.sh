#!/bin/sh
# Validation of the confounder options, run by hand: null data sets with three strata that
# differ in allele frequencies and in case fraction or trait mean, and data sets with a planted
# pair, each analysed by a pair maxT with 99 permutations without an option, with --within and
# (continuous data) with --covar on the strata's indicators. Prints the family-wise
# false-positive rate (a pair with p <= 0.05 on null data) and the power (the planted pair with
# p <= 0.05), each with its exact binomial 95% interval.
#
#   validation/confounders.sh [ZOVEK [SETS]]    (default: build/zovek, 200 data sets)
set -eu
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = "--job" ]; then
    # One analysis: --job ZOVEK FOLDER DESIGN SET OPTION, prints "DESIGN OPTION SET P".
    zovek=$2 folder=$3 design=$4 set=$5 option=$6
    cd "$folder/$design/$set"
    case $design in
        binary-*) analysis="--binary --hlo-mode --one-cell-approach --h-vs-l" ;;
        *) analysis="--continuous --hlo-mode --one-cell-approach --two-tests" ;;
    esac
    case $option in
        none) extra="" ;;
        within) extra="--within strata.txt" ;;
        covar) extra="--covar covar.txt --covar-name s2,s3" ;;
    esac
    # shellcheck disable=SC2086  # the options are words
    "$zovek" --maxT --sequential -d 2 $analysis -n 5 -p 99 -r "$set" --threads 1 --no-progress \
        $extra -o "result-$option.txt" data.txt >/dev/null 2>&1
    case $design in
        # Null data: any pair at p <= 0.05 is a false positive; the first has the smallest p.
        *-null) p=$(awk 'NR == 2 { print $NF }' "result-$option.txt") ;;
        # Planted pair: its own adjusted p-value when it is reported, else not found.
        *) p=$(awk '($1 == "m0" && $2 == "m1") || ($1 == "m1" && $2 == "m0") { print $NF; f = 1 }
                    END { if (!f) print "NA" }' "result-$option.txt") ;;
    esac
    echo "$design $option $set $p"
    exit 0
fi

zovek=$(cd "$(dirname "${1:-build/zovek}")" && pwd)/$(basename "${1:-build/zovek}")
sets=${2:-200}
work=$(mktemp -d "${TMPDIR:-/tmp}/zovek-confounders.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 "$here/confounders.py" generate "$work" "$sets"
for design in binary-null binary-pair continuous-null continuous-pair; do
    options="none within"
    case $design in continuous-*) options="none within covar" ;; esac
    for option in $options; do
        k=1
        while [ "$k" -le "$sets" ]; do
            echo "$design $k $option"
            k=$((k + 1))
        done
    done
done | xargs -P "$(nproc)" -n 3 sh "$here/confounders.sh" --job "$zovek" "$work" \
    >"$work/p-values.txt"

echo "Family-wise false positives (*-null) and power (*-pair), pair maxT, 99 permutations:"
python3 "$here/confounders.py" summarise 0.05 "$work/p-values.txt"
