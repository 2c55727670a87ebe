#!/bin/bash
# Tests of the local parallel maxT driver, one behaviour per call:
#   zovek_parallel_test.sh ZOVEK chained|resume|failing|inputs
source "$(dirname "${BASH_SOURCE[0]}")/test-lib.sh"

# Permutation counts as run in steps by hand: step 1, step-2 runs with the seeds BASE + k and
# the split written out in the table, step 3 with the total.
test_chained() {
    local runs perms seed split
    while read -r runs perms seed split; do
        local hand=$SCRATCH/hand-$runs-$perms work=$SCRATCH/work-$runs-$perms k=1 p
        mkdir -p "$hand"
        local steps=("$ZOVEK" --maxT --parallel -p1file "$hand/top.txt" "${ANALYSIS[@]}")
        "${steps[@]}" --pstep1 "$DATA" > /dev/null
        for p in ${split//,/ }; do
            "${steps[@]}" --pstep2 -p "$p" -r $((seed + k)) -p2file "$hand/perm$k.txt" "$DATA" > /dev/null
            ((++k))
        done
        "${steps[@]}" --pstep3 -p "$perms" -p3amount "$runs" -p3prefix "$hand/perm" \
            -o "$hand/result.txt" "$DATA" > /dev/null
        run_driver "$runs" 2 "$perms" "$seed" "$work" "$work.result" > /dev/null
        same_file "$hand/result.txt" "$work.result" "$runs runs, $perms permutations, seed $seed"
        for ((k = 1; k <= runs; ++k)); do
            same_file "$hand/perm$k.txt" "$work/permut$k.txt" "permutation file $k of $runs"
        done
    done <<'EOF'
3 120 40 40,40,40
4 11 7 3,3,3,2
5 97 1000 20,20,19,19,19
EOF
    # The seeds must matter on this data, or a wrong seed would go unnoticed above.
    ! cmp -s "$SCRATCH/hand-3-120/perm1.txt" "$SCRATCH/hand-3-120/perm2.txt" ||
        fail "the test data give the same counts for two seeds"
    pass "driver result equals the steps run by hand"

    # One run of all permutations is the sequential analysis with that run's seed.
    "$ZOVEK" --maxT --sequential "${ANALYSIS[@]}" -p 150 -r 13 -o "$SCRATCH/sequential.txt" "$DATA" > /dev/null
    run_driver 1 1 150 12 "$SCRATCH/work-one" "$SCRATCH/one.result" > /dev/null
    same_file "$SCRATCH/sequential.txt" "$SCRATCH/one.result" "one run against the sequential run"
    pass "one run equals the sequential run with seed base + 1"
}

# nanosecond modification time and inode of a file
stamp() { stat -c '%y %i' "$1"; }

step2_lines() { grep -c "step2 run=$2 " "$1/log/runs.log" || true; }

test_resume() {
    local work=$SCRATCH/work result=$SCRATCH/result.txt out=$SCRATCH/out.txt
    run_driver 3 3 90 5 "$work" "$result" > /dev/null
    cp "$result" "$SCRATCH/first.txt"
    local before1 before3
    before1=$(stamp "$work/permut1.txt")
    before3=$(stamp "$work/permut3.txt")
    rm "$work/permut2.txt"
    run_driver 3 3 90 5 "$work" "$result" > "$out"
    [[ $(stamp "$work/permut1.txt") == "$before1" && $(stamp "$work/permut3.txt") == "$before3" ]] ||
        fail "a complete permutation file was rewritten on resume"
    [[ $(step2_lines "$work" 1) == 1 && $(step2_lines "$work" 2) == 2 && $(step2_lines "$work" 3) == 1 ]] ||
        fail "resume did not run exactly run 2 again: $(cat "$work/log/runs.log")"
    grep -q "run 1 of 3 is complete already" "$out" || fail "no skip message for run 1: $(cat "$out")"
    [[ $(grep -c ' step1$' "$work/log/runs.log") == 1 ]] || fail "resume repeated the scan"
    same_file "$SCRATCH/first.txt" "$result" "result after resume"
    pass "resume recomputes only the deleted permutation file, not the scan"

    # 91 permutations give run 1 one more: only that file is stale, the others are reused.
    run_driver 3 3 91 5 "$work" "$result" > /dev/null
    [[ $(step2_lines "$work" 1) == 2 && $(step2_lines "$work" 2) == 2 && $(step2_lines "$work" 3) == 1 ]] ||
        fail "a changed split did not rerun exactly run 1: $(cat "$work/log/runs.log")"
    run_driver 3 3 91 5 "$SCRATCH/fresh" "$SCRATCH/fresh.txt" > /dev/null
    same_file "$SCRATCH/fresh.txt" "$result" "result after a changed split"
    pass "a changed split recomputes the runs whose count changed"
}

# expect_failure NAME RESULT DRIVER-ARGS...: status 1, a message on standard error, no result.
expect_failure() {
    local name=$1 result=$2 status=0
    shift 2
    { echo stale > "$result"; } 2> /dev/null || true
    "$@" > "$SCRATCH/$name.out" 2> "$SCRATCH/$name.err" || status=$?
    ((status == 1)) || fail "$name: status $status, expected 1"
    grep -q "ERROR!" "$SCRATCH/$name.err" || fail "$name: no error message"
    [[ ! -e $result ]] || fail "$name: a result file was left"
}

test_failing() {
    # Step 1: the program cannot read a data file with a malformed genotype.
    local bad=$SCRATCH/bad.txt
    { cat "$DATA"; echo "1 0 1 2 x 0 1 2 0 1 2 0 1"; } > "$bad"
    expect_failure step1 "$SCRATCH/r1.txt" "$DRIVER" --runs 2 --permutations 20 --seed 1 \
        --workdir "$SCRATCH/w1" -- "${ANALYSIS[@]}" -o "$SCRATCH/r1.txt" "$bad"
    grep -q "step 1 failed" "$SCRATCH/step1.err" || fail "step 1 failure not named"

    # Step 2: one run of three fails; the others still complete.
    local fake=$SCRATCH/failing-zovek
    make_failing_zovek "$fake"
    ZOVEK=$fake expect_failure step2 "$SCRATCH/r2.txt" run_driver 3 3 60 1 "$SCRATCH/w2" "$SCRATCH/r2.txt"
    grep -q "step 2 run 2 failed" "$SCRATCH/step2.err" || fail "step 2 failure not named"
    [[ -f $SCRATCH/w2/permut1.txt && -f $SCRATCH/w2/permut3.txt && ! -e $SCRATCH/w2/permut2.txt ]] ||
        fail "step 2: the other runs did not complete"
    run_driver 3 3 60 1 "$SCRATCH/w2" "$SCRATCH/r2.txt" > /dev/null
    [[ $(step2_lines "$SCRATCH/w2" 1) == 1 && $(step2_lines "$SCRATCH/w2" 2) == 2 ]] ||
        fail "the rerun after a failed run did not run only that run"

    # Step 3: the result file cannot be created.
    expect_failure step3 "$SCRATCH/none/r3.txt" run_driver 2 2 20 1 "$SCRATCH/w3" "$SCRATCH/none/r3.txt"
    grep -q "step 3 failed" "$SCRATCH/step3.err" || fail "step 3 failure not named"
    pass "a failing step gives status 1 and no result file"
}

# Every bad input is refused by both drivers with status 2 before the program or sbatch runs.
test_inputs() {
    local bin=$SCRATCH/bin called=$SCRATCH/called
    mkdir -p "$bin"
    printf '#!/bin/sh\ntouch %q\n' "$called" > "$bin/zovek"
    cp "$bin/zovek" "$bin/sbatch"
    chmod +x "$bin/zovek" "$bin/sbatch"
    local good="--runs 2 --permutations 10 --seed 1 --workdir @W@" message args
    while IFS='|' read -r message args; do
        args=${args//@GOOD@/$good}
        args=${args//@W@/$SCRATCH/w}
        args=${args//@A@/${ANALYSIS[*]}}
        args=${args//@D@/$DATA}
        local zovek=$bin/zovek driver status
        if [[ $args == ZOVEK=* ]]; then
            zovek=${args%% *}
            zovek=${zovek#ZOVEK=}
            args=${args#* }
        fi
        for driver in "$DRIVER" "$SUBMIT"; do
            status=0
            # shellcheck disable=SC2086
            PATH=$bin:$PATH ZOVEK=$zovek "$driver" $args > /dev/null 2> "$SCRATCH/err" || status=$?
            ((status == 2)) || fail "$(basename "$driver") $args: status $status, expected 2"
            grep -qF -- "$message" "$SCRATCH/err" ||
                fail "$(basename "$driver") $args: expected '$message', got: $(cat "$SCRATCH/err")"
            [[ ! -e $called && ! -e $SCRATCH/w ]] || fail "$(basename "$driver") $args: ran something"
        done
    done <<'EOF'
--runs must be a whole number from 1|--runs 0 --permutations 10 --seed 1 --workdir @W@ -- @A@ @D@
--runs is required|--permutations 10 --seed 1 --workdir @W@ -- @A@ @D@
--jobs must be a whole number from 1|@GOOD@ --jobs 0 -- @A@ @D@
--permutations must be a whole number from 2 to 65535|--runs 2 --permutations 65536 --seed 1 --workdir @W@ -- @A@ @D@
--permutations must be a whole number from 4 to 65535|--runs 4 --permutations 3 --seed 1 --workdir @W@ -- @A@ @D@
--permutations must be a whole number|--runs 2 --permutations 1e3 --seed 1 --workdir @W@ -- @A@ @D@
--seed must be a whole number|--runs 2 --permutations 10 --seed -1 --workdir @W@ -- @A@ @D@
--seed must be a whole number from 0 to 2147483645|--runs 2 --permutations 10 --seed 2147483646 --workdir @W@ -- @A@ @D@
--workdir is required|--runs 2 --permutations 10 --seed 1 -- @A@ @D@
data file not found|@GOOD@ -- @A@ @D@.missing
no data file|@GOOD@ --
-p is set by|@GOOD@ -- @A@ -p 10 @D@
--sequential is set by|@GOOD@ -- --sequential @A@ @D@
unknown option: -d|@GOOD@ @A@ @D@
is not an executable file|ZOVEK=/nonexistent/zovek @GOOD@ -- @A@ @D@
EOF
    pass "bad inputs are refused before anything runs"
}

case ${2:-} in
    chained | resume | failing | inputs) "test_$2" ;;
    *) fail "unknown test '${2:-}'" ;;
esac
