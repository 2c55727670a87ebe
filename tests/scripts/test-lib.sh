# Helpers shared by the tests of the parallel maxT drivers: a scratch folder, a small data file
# with a weak pair effect (so permutation counts differ between seeds) and the checks.
# Sourced by the test scripts, which take the zovek binary as their first argument.

set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
DRIVER=$REPO/scripts/zovek-parallel
SUBMIT=$REPO/scripts/slurm/zovek-slurm-submit
# The analysis every test runs: a binary pair scan keeping 6 pairs.
ANALYSIS=(-d 2 --binary --hlo-mode --one-cell-approach --h-vs-l -n 6)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

pass() {
    echo "ok: $*"
}

[[ $# -ge 1 && -x $1 ]] || fail "usage: $0 ZOVEK-BINARY"
export ZOVEK=$1
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/zovek-drivers.XXXXXX")

# The ids of the processes whose command line holds the text $1 (not a pattern).
processes_naming() {
    ps -ww -eo pid=,args= | TEXT=$1 awk 'index($0, ENVIRON["TEXT"]) { print $1 }'
}

# Ends what a failed check left working in the scratch folder (a driver in the background and
# its runs), then removes the folder.
cleanup_scratch() {
    local pids
    pids=$(processes_naming "$SCRATCH/")
    # shellcheck disable=SC2086
    [[ -z $pids ]] || kill -s KILL $pids 2> /dev/null || true
    rm -rf "$SCRATCH"
}
trap cleanup_scratch EXIT

# wait_for SECONDS COMMAND...: true as soon as COMMAND succeeds, false after SECONDS or as soon
# as the process WATCH_PID (when set) has exited.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" > /dev/null 2>&1; do
        [[ -z ${WATCH_PID:-} ]] || ! process_ended "$WATCH_PID" || return 1
        ((SECONDS < deadline)) || return 1
        sleep 0.5
    done
}

process_ended() {
    [[ ! -e /proc/$1/stat ]] || [[ $(cut -d ' ' -f 3 "/proc/$1/stat") == Z ]]
}

# Writes a data file of $2 subjects and $3 markers to $1 from a fixed linear congruential
# generator: genotypes 0/1/2 with 2% missing, the risk of being affected rising with marker 1.
make_data() {
    awk -v subjects="$2" -v markers="$3" '
        function draw() { state = (state * 1103515245 + 12345) % 2147483648; return state / 2147483648 }
        BEGIN {
            state = 7
            printf "trait"
            for (j = 1; j <= markers; ++j) printf " m%d", j
            printf "\n"
            for (s = 1; s <= subjects; ++s) {
                line = ""
                for (j = 1; j <= markers; ++j) {
                    u = draw()
                    g = u < 0.36 ? 0 : (u < 0.84 ? 1 : 2)
                    if (draw() < 0.02) g = -9
                    if (j == 1) first = g
                    line = line " " g
                }
                print (draw() < 0.4 + 0.08 * first ? 1 : 0) line
            }
        }' > "$1"
}

DATA=$SCRATCH/data.txt
make_data "$DATA" 300 12

# Runs the local driver with the standard analysis: run_driver K J P SEED WORKDIR RESULT.
run_driver() {
    "$DRIVER" --runs "$1" --jobs "$2" --permutations "$3" --seed "$4" --workdir "$5" \
        -- "${ANALYSIS[@]}" -o "$6" "$DATA"
}

# Writes to $1 a stand-in for zovek that fails like the program for step-2 run 2 (the run whose
# permutation file is permut2.txt), when $2 is given only while the file $2 exists, and runs the
# real program otherwise.
make_failing_zovek() {
    local failing='echo "ERROR! simulated"; exit 255'
    [[ -z ${2:-} ]] || failing="if [ -e $(printf %q "$2") ]; then $failing; fi"
    printf '#!/bin/sh\ncase "$*" in *permut2.txt*) %s;; esac\nexec %q "$@"\n' "$failing" "$ZOVEK" > "$1"
    chmod +x "$1"
}

# Writes to $1 a stand-in for zovek that appends its arguments to the file $2, one line a call,
# and runs the real program.
make_recording_zovek() {
    printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> %q\nexec %q "$@"\n' "$2" "$ZOVEK" > "$1"
    chmod +x "$1"
}

# Writes to $1 a stand-in for zovek whose step-2 runs print "waiting" and wait for the file $2
# to exist before they run the real program. Told to stop while they wait, they take 3 seconds
# to end.
make_gated_zovek() {
    printf '#!/bin/sh\ncase "$*" in *--pstep2*)\n    trap "sleep 3; exit 143" TERM\n    echo waiting\n    while [ ! -e %q ]; do sleep 0.1; done ;;\nesac\nexec %q "$@"\n' \
        "$2" "$ZOVEK" > "$1"
    chmod +x "$1"
}

same_file() {
    cmp -s "$1" "$2" || { diff "$1" "$2" >&2 || true; fail "$3: $1 and $2 differ"; }
}
