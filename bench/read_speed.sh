#!/bin/bash
# Benchmark of reading the data file, run by hand (not a test): a simulated binary data file of
# 2,000 subjects x 50,000 markers (about 200 MB, 1% missing genotypes), plain and
# gzip-compressed, and a PLINK binary fileset of 10,000 individuals x 100,000 markers (a bed
# file of 250 MB, random bytes: every two-bit pattern is a genotype, a quarter of them
# missing), read by the real zovek binary.
#   bench/read_speed.sh [path/to/zovek] [subjects] [markers] [individuals] [bed markers]
#   (default: build/zovek 2000 50000 10000 100000)
#
# The timed run names an unknown marker with -f, which zovek looks up right after reading the
# data file: it ends there with status 255, so its time is the time of reading (and of starting,
# which a run on a one-line file measures and the figures leave out). Every timing is the
# fastest of three runs; MB/s counts the bytes of the uncompressed text, 10^6 a second. For the
# gzip file the reference is zlib's own inflate of the same file (python3's zlib module) and
# gzip -dc, both writing nowhere. For the fileset MB/s counts the bytes of the bed file; its
# time includes reading the bim and fam files. The user and system seconds of the fileset's
# fastest run are shown too: filling fresh memory is system time, and a busy machine moves it
# most.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
zovek="${1:-$root/build/zovek}"
subjects="${2:-2000}"
markers="${3:-50000}"
individuals="${4:-10000}"
bedMarkers="${5:-100000}"
[ -x "$zovek" ] || { echo "ERROR! No zovek program at $zovek" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "Machine: $(nproc) processors, $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
echo "Writing $subjects subjects x $markers markers..."
# A line is written a hundred codes at a time: awk joins short strings quickly, long ones not.
awk -v subjects="$subjects" -v markers="$markers" -v seed=5 'BEGIN {
    srand(seed)
    printf "T"
    for (m = 1; m <= markers; ++m) printf " m%d", m
    printf "\n"
    for (s = 0; s < subjects; ++s) {
        printf "%d", s % 2
        for (m = 0; m < markers; m += 100) {
            chunk = ""
            for (k = m; k < m + 100 && k < markers; ++k) {
                r = rand()
                chunk = chunk (r < 0.01 ? " -9" : r < 0.5 ? " 0" : r < 0.85 ? " 1" : " 2")
            }
            printf "%s", chunk
        }
        printf "\n"
    }
}' > "$work/data.txt"
gzip -c "$work/data.txt" > "$work/data.txt.gz"
printf 'T m1\n1 0\n' > "$work/tiny.txt"
echo "Writing a fileset of $individuals individuals x $bedMarkers markers..."
awk -v n="$individuals" 'BEGIN { for (i = 1; i <= n; i++) print "f" i, "i" i, 0, 0, 1 + i % 2, 1 + i % 2 }' \
    > "$work/fileset.fam"
awk -v m="$bedMarkers" 'BEGIN { for (j = 1; j <= m; j++) print 1, "rs" j, 0, j, "A", "G" }' \
    > "$work/fileset.bim"
{ printf '\154\033\001'; head -c $(( (individuals + 3) / 4 * bedMarkers )) /dev/urandom; } \
    > "$work/fileset.bed"
bedBytes=$(stat -c %s "$work/fileset.bed")
bytes=$(stat -c %s "$work/data.txt")
packed=$(stat -c %s "$work/data.txt.gz")
echo "Text: $bytes bytes; gzip: $packed bytes"

# Seconds of the fastest of three runs of the command.
fastest() {
    local best="" start end seconds
    for _ in 1 2 3; do
        start=$(date +%s.%N)
        "$@" > /dev/null 2>&1 || true
        end=$(date +%s.%N)
        seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }')
        if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$seconds
        fi
    done
    echo "$best"
}

read_only() {
    "$zovek" --maxT --sequential -d 2 --binary --hlo-mode --one-cell-approach --h-vs-l -n 1 \
        -p 1 -r 1 -f no_such_marker -o "$work/result.txt" "$@"
}
# The run must end at the marker lookup, having read the whole file.
for file in data.txt data.txt.gz fileset; do
    input="$work/$file"
    [ "$file" = fileset ] && input="--bfile $work/fileset"
    # shellcheck disable=SC2086
    message=$(read_only $input 2>/dev/null || true)
    case "$message" in
        *"passed to the -f option was not found: no_such_marker") ;;
        *) echo "ERROR! The run on $file did not end at the marker lookup: $message" >&2; exit 1 ;;
    esac
done

report() {
    awk -v what="$1" -v s="$2" -v b="${3:-$bytes}" 'BEGIN { printf "%-34s %7.3f s %8.1f MB/s\n", what, s, b / s / 1e6 }'
}

start=$(fastest read_only "$work/tiny.txt")
plain=$(fastest read_only "$work/data.txt")
compressed=$(fastest read_only "$work/data.txt.gz")
piped=$(fastest bash -c "\"\$0\" --maxT --sequential -d 2 --binary --hlo-mode --one-cell-approach \
    --h-vs-l -n 1 -p 1 -r 1 -f no_such_marker -o \"$work/result.txt\" <(cat \"$work/data.txt\")" "$zovek")
echo "Start of a run: $start s (left out below)"
report "zovek, plain text" "$(awk -v a="$plain" -v b="$start" 'BEGIN { print a - b }')"
report "zovek, plain text from a pipe" "$(awk -v a="$piped" -v b="$start" 'BEGIN { print a - b }')"
report "zovek, gzip text" "$(awk -v a="$compressed" -v b="$start" 'BEGIN { print a - b }')"
if command -v python3 > /dev/null; then
    inflate=$(fastest python3 -c '
import sys, zlib
d = zlib.decompressobj(31)
with open(sys.argv[1], "rb") as f:
    for block in iter(lambda: f.read(1 << 22), b""):
        d.decompress(block)
' "$work/data.txt.gz")
    report "zlib inflate alone (python3)" "$inflate"
fi
report "gzip -dc alone" "$(fastest sh -c 'gzip -dc "$0" > /dev/null' "$work/data.txt.gz")"
fileset=$(fastest read_only --bfile "$work/fileset")
report "zovek, binary fileset (bed bytes)" "$(awk -v a="$fileset" -v b="$start" 'BEGIN { print a - b }')" "$bedBytes"
if [ -x /usr/bin/time ]; then
    /usr/bin/time -o "$work/time.txt" -f "%U user s, %S system s, peak memory %M kB" \
        "$zovek" --maxT --sequential -d 2 --binary --hlo-mode --one-cell-approach --h-vs-l -n 1 \
        -p 1 -r 1 -f no_such_marker -o "$work/result.txt" --bfile "$work/fileset" > /dev/null 2>&1 || true
    echo "  one more fileset run: $(cat "$work/time.txt")"
fi
