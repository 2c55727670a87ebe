#!/bin/sh
# Times the conversion of a simulated PLINK binary fileset (default 5,000 individuals x 100,000
# markers) and reports the elapsed time and the peak memory of the run.
# Usage: bench/convert-bfile.sh [ZOVEK_BINARY] [INDIVIDUALS] [MARKERS]
set -eu

root="$(cd "$(dirname "$0")/.." && pwd)"
zovek=${1:-"$root/build/zovek"}
individuals=${2:-5000}
markers=${3:-100000}
[ -x "$zovek" ] || { echo "no zovek binary at $zovek (pass it as first argument)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# Individuals alternate unaffected and affected; every tenth one has parents. Markers take one
# of the six allele pairs of A, C, G, T. The genotypes are random bytes: every two-bit pattern is
# a valid genotype, a quarter of them missing.
awk -v n="$individuals" 'BEGIN {
    for (i = 1; i <= n; i++) {
        parents = (i % 10 == 0) ? "p" i " m" i : "0 0"
        print "fam" i, "ind" i, parents, 1 + i % 2, 1 + i % 2
    }
}' > "$work/sim.fam"
awk -v m="$markers" 'BEGIN {
    split("A C A G A T C G C T G T", pairs, " ")
    for (j = 1; j <= m; j++) {
        k = 2 * (j % 6) + 1
        print 1, "rs" j, 0, j, pairs[k], pairs[k + 1]
    }
}' > "$work/sim.bim"
bytes=$(( (individuals + 3) / 4 * markers ))
{ printf '\154\033\001'; head -c "$bytes" /dev/urandom; } > "$work/sim.bed"

echo "fileset: $individuals individuals x $markers markers, bed file $(( bytes + 3 )) bytes"
if [ -x /usr/bin/time ]; then
    /usr/bin/time -o "$work/time.txt" -f "elapsed %e s, peak memory %M kB" \
        "$zovek" --plink2zovek -bfile "$work/sim" -o "$work/sim.txt" -tr "$work/sim_codes.txt" --binary
    cat "$work/time.txt"
else
    start=$(date +%s.%N)
    "$zovek" --plink2zovek -bfile "$work/sim" -o "$work/sim.txt" -tr "$work/sim_codes.txt" --binary
    awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "elapsed %.2f s\n", e - s }'
fi
echo "data file $(wc -c < "$work/sim.txt") bytes"
