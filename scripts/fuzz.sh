#!/bin/sh
# Builds the libFuzzer programs of the readers with clang in build-fuzz/, runs every target (in
# parallel, one process each) for a bounded time on its corpus, then merges the inputs that
# reach new coverage back into the committed corpus fuzz/corpus/<target>/, minimised.
# Usage: scripts/fuzz.sh [seconds-per-target] [target ...]   (default: 60 s, every target)
# Findings are kept in build-fuzz/artifacts/<target>/; the run fails when there is one.
set -eu
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-datafile topfile permutfiles pedmap bedfileset cmdline vcf phenofile}
build="build-fuzz"
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZOVEK_FUZZ=ON >/dev/null
for target in $targets; do
    cmake --build "$build" -j "$jobs" --target "zovek_fuzz_$target"
done

# Small inputs only: a reader's faults show on a few lines, and the committed corpus stays small.
# A small input that takes seconds is a hang; a reader that needs gigabytes grows without bound.
options="-max_len=4096 -timeout=5 -rss_limit_mb=2048 -close_fd_mask=1"

run_target() {
    target=$1
    program=$build/fuzz/zovek_fuzz_$target
    found=$build/found/$target
    artifacts=$build/artifacts/$target
    mkdir -p "$found" "$artifacts" fuzz/corpus/"$target"
    # shellcheck disable=SC2086  # the options are separate words
    "$program" $options -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$found" fuzz/corpus/"$target" \
        >"$build/logs/$target.log" 2>&1 || return 1
    merged=$build/merged/$target
    rm -rf "$merged" && mkdir -p "$merged"
    # Inputs named regression-* record a fixed finding: they are kept as they are, and the merge
    # adds only what they do not already cover. Without the hit counters the merge keeps one input
    # per reached branch, not per loop count: a few dozen tiny files per target that still cover
    # everything the fuzzing reached.
    find fuzz/corpus/"$target" -name 'regression-*' -exec cp {} "$merged"/ \;
    # shellcheck disable=SC2086
    "$program" $options -merge=1 -use_counters=0 "$merged" fuzz/corpus/"$target" "$found" \
        >"$build/logs/$target.merge.log" 2>&1 || return 1
    find fuzz/corpus/"$target" -type f ! -name 'regression-*' -delete
    cp "$merged"/* fuzz/corpus/"$target"/
}

mkdir -p "$build/logs"
# The targets write their input files on every execution: a memory file system keeps that fast.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
pids=""
for target in $targets; do
    run_target "$target" &
    pids="$pids $!"
done

status=0
# shellcheck disable=SC2086  # one word per target
set -- $targets
for pid in $pids; do
    target=$1
    shift
    if wait "$pid"; then
        outcome="ok"
    else
        outcome="FINDING (see $build/logs/$target.log and $build/artifacts/$target/)"
        status=1
    fi
    # The last status line holds the executions, the coverage and the features reached.
    last=$(grep -E '^#[0-9]+' "$build/logs/$target.log" | tail -n 1 || true)
    echo "$target: $outcome; $last; corpus $(find fuzz/corpus/"$target" -type f | wc -l) files"
done
echo "Committed corpus: $(cat fuzz/corpus/*/* | wc -c) bytes in $(find fuzz/corpus -type f | wc -l) files"
exit $status
