#!/bin/bash
# Tests of the local parallel maxT driver, one behaviour per call:
#   zovek_parallel_test.sh ZOVEK chained|resume|failing|inputs|threads|signals|lock|genotypes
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
            grep -qx "seed: $((seed + k))" "$work/log/step2-$k.run-log.txt" ||
                fail "the run log of step-2 run $k does not name its seed $((seed + k))"
        done
        [[ -f $work/log/step1.run-log.txt ]] || fail "no run log of step 1"
        cmp -s "$work/log/step3.run-log.txt" "$work.log" && grep -qx "status: 0" "$work.log" ||
            fail "step 3's run log is not beside the result as $work.log"
    done <<'EOF'
3 120 40 40,40,40
4 11 7 3,3,3,2
5 97 1000 20,20,19,19,19
EOF
    # The seeds must matter on this data, or a wrong seed would go unnoticed above.
    ! cmp -s "$SCRATCH/hand-3-120/perm1.txt" "$SCRATCH/hand-3-120/perm2.txt" ||
        fail "the test data give the same counts for two seeds"
    pass "driver result equals the steps run by hand; every step writes its run log"

    # One run of all permutations is the sequential analysis with that run's seed; the details
    # file goes to step 3, the step that writes the result.
    "$ZOVEK" --maxT --sequential "${ANALYSIS[@]}" -p 150 -r 13 -o "$SCRATCH/sequential.txt" \
        --details "$SCRATCH/sequential.details" "$DATA" > /dev/null
    "$DRIVER" --runs 1 --permutations 150 --seed 12 --workdir "$SCRATCH/work-one" -- "${ANALYSIS[@]}" \
        --details "$SCRATCH/one.details" -o "$SCRATCH/one.result" "$DATA" > /dev/null
    same_file "$SCRATCH/sequential.txt" "$SCRATCH/one.result" "one run against the sequential run"
    same_file "$SCRATCH/sequential.details" "$SCRATCH/one.details" "the details of one run and of the sequential run"
    pass "one run equals the sequential run with seed base + 1, details included"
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
--threads must be a whole number from 1|@GOOD@ --threads 0 -- @A@ @D@
--threads needs a value|@GOOD@ --threads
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
--threads is set by|@GOOD@ -- @A@ --threads 2 @D@
unknown option: -d|@GOOD@ @A@ @D@
--perm-maxima is not available here|@GOOD@ -- @A@ --perm-maxima m.txt @D@
is not an executable file|ZOVEK=/nonexistent/zovek @GOOD@ -- @A@ @D@
EOF
    pass "bad inputs are refused before anything runs"
}

# The processors this process may run on, one number a line.
allowed_cpus() {
    local parts part
    IFS=, read -ra parts < <(awk '$1 == "Cpus_allowed_list:" { print $2 }' /proc/self/status)
    for part in "${parts[@]}"; do
        if [[ $part == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
    done
}

# --jobs and --threads: unless both are given, the runs at a time and the threads of each share
# the processors of the driver's affinity mask, set here with taskset to one processor and to
# two; every step runs the program with the threads, and the result does not depend on them.
test_threads() {
    local calls=$SCRATCH/calls recorder=$SCRATCH/recording-zovek cpus masks=() n=0
    local size jobs threads expect_jobs expect_threads args what out=$SCRATCH/out
    make_recording_zovek "$recorder" "$calls"
    # nproc would follow these instead of the mask.
    unset OMP_NUM_THREADS OMP_THREAD_LIMIT
    mapfile -t cpus < <(allowed_cpus)
    masks[1]=${cpus[0]}
    ((${#cpus[@]} < 2)) || masks[2]=${cpus[0]},${cpus[1]}
    while read -r size jobs threads expect_jobs expect_threads; do
        if [[ -z ${masks[size]:-} ]]; then
            echo "note: this process may run on one processor only; the rows for two are left out"
            continue
        fi
        [[ $(taskset -c "${masks[size]}" nproc) == "$size" ]] ||
            fail "nproc under taskset -c ${masks[size]} is not $size"
        args=()
        [[ $jobs == - ]] || args+=(--jobs "$jobs")
        [[ $threads == - ]] || args+=(--threads "$threads")
        what="$size processor(s), ${args[*]:-no --jobs or --threads}"
        rm -f "$calls"
        ((++n))
        ZOVEK=$recorder taskset -c "${masks[size]}" "$DRIVER" --runs 3 "${args[@]}" --permutations 30 \
            --seed 4 --workdir "$SCRATCH/work$n" -- "${ANALYSIS[@]}" -o "$SCRATCH/result$n.txt" "$DATA" \
            > "$out" || fail "$what: the driver failed"
        grep -qx "zovek-parallel: 3 step-2 runs, at most $expect_jobs at a time; every step runs with --threads $expect_threads" "$out" ||
            fail "$what: expected $expect_jobs runs at a time with $expect_threads threads, got: $(head -n 1 "$out")"
        [[ $(grep -c -- "--pstep" "$calls") == 5 && $(grep -c -- " --threads $expect_threads " "$calls") == 5 ]] ||
            fail "$what: not every step ran with --threads $expect_threads: $(cat "$calls")"
        same_file "$SCRATCH/result1.txt" "$SCRATCH/result$n.txt" "$what: the result"
    done <<'EOF'
1 - - 1 1
1 3 - 3 1
1 - 2 1 2
1 2 3 2 3
2 - - 2 1
2 1 - 1 2
2 2 - 2 1
2 3 - 3 1
2 - 1 2 1
2 - 2 1 2
2 - 3 1 3
EOF
    pass "--jobs and --threads default to the processors of the affinity mask; every step gets --threads"
}

# start_driver NAME ARGS...: starts the driver in the background with its output in
# $SCRATCH/NAME.out and NAME.err, and sets DRIVER_PID and DRIVER_NAME. SIGINT is set back to its
# default, which this shell takes away from its background jobs.
start_driver() {
    DRIVER_NAME=$1
    shift
    env --default-signal=INT "$DRIVER" "$@" > "$SCRATCH/$DRIVER_NAME.out" 2> "$SCRATCH/$DRIVER_NAME.err" &
    DRIVER_PID=$!
}

driver_output() { cat "$SCRATCH/$DRIVER_NAME.out" "$SCRATCH/$DRIVER_NAME.err"; }

# True while a step-2 run writes the permutation file $1 (or one starting so).
step2_running() { [[ -n $(processes_naming "-p2file $1") ]]; }

# Waits for the driver started last to end after a signal and checks its status $1, and that no
# run on the work folder $2 is left: the driver ends only after its runs.
expect_stopped() {
    local status=0 left
    wait_for 30 process_ended "$DRIVER_PID" || fail "$DRIVER_NAME: still running 30 seconds after the signal"
    wait "$DRIVER_PID" || status=$?
    ((status == $1)) || fail "$DRIVER_NAME: status $status after the signal, expected $1: $(driver_output)"
    left=$(processes_naming "$2/topfile.txt")
    [[ -z $left ]] || fail "$DRIVER_NAME: runs left after it ended: $(ps -ww -o args= -p "${left//$'\n'/,}")"
}

# wait_for_gated WORK RUN...: waits until the listed step-2 runs of the driver started last wait
# at the gate.
wait_for_gated() {
    local work=$1 k
    shift
    for k in "$@"; do
        WATCH_PID=$DRIVER_PID wait_for 30 grep -q waiting "$work/log/step2-$k.log" ||
            fail "step-2 run $k did not start: $(driver_output)"
    done
}

# SIGTERM or SIGINT sent to the driver alone stops its runs; a rerun computes them again.
test_signals() {
    local slow=$SCRATCH/slow
    make_gated_zovek "$SCRATCH/gated-zovek" "$SCRATCH/gate"
    ZOVEK=$SCRATCH/gated-zovek start_driver slow --runs 3 --jobs 2 --permutations 30 --seed 1 \
        --workdir "$slow" -- "${ANALYSIS[@]}" -o "$slow.txt" "$DATA"
    wait_for_gated "$slow" 1 2
    kill -s TERM "$DRIVER_PID"
    expect_stopped 143 "$slow"
    [[ $(step2_lines "$slow" 3) == 0 ]] || fail "run 3 was started after the signal"
    pass "after SIGTERM the driver starts no run, and ends after its runs however long they take"

    local big=$SCRATCH/big.txt work=$SCRATCH/work k stopped=()
    # The pairs of 120 markers in 1000 subjects: a run of 16384 permutations on one thread takes
    # seconds.
    make_data "$big" 1000 120
    local args=(--runs 4 --jobs 2 --permutations 65535 --seed 3 --workdir "$work"
        --threads 1 -- "${ANALYSIS[@]}" -o "$SCRATCH/result.txt" "$big")
    start_driver first "${args[@]}"
    WATCH_PID=$DRIVER_PID wait_for 30 step2_running "$work/permut" ||
        fail "no step-2 run started: $(driver_output)"
    kill -s TERM "$DRIVER_PID"
    expect_stopped 143 "$work"
    for ((k = 1; k <= 4; ++k)); do
        if [[ -e $work/permut$k.run ]]; then
            [[ -f $work/permut$k.txt && $(wc -l < "$work/permut$k.txt") == $(wc -l < "$work/topfile.txt") ]] ||
                fail "run $k has a record but no whole permutation file"
        elif [[ $(step2_lines "$work" "$k") == 1 ]]; then
            stopped+=("$k")
        fi
    done
    ((${#stopped[@]} > 0)) || fail "every run started had completed before the signal: $(cat "$work/log/runs.log")"
    pass "SIGTERM to the driver stops its runs, waits for them and gives status 143"

    k=${stopped[0]}
    start_driver rerun "${args[@]}"
    WATCH_PID=$DRIVER_PID wait_for 30 step2_running "$work/permut$k.txt" ||
        fail "the rerun did not compute the stopped run $k again: $(driver_output)"
    kill -s INT "$DRIVER_PID"
    expect_stopped 130 "$work"
    [[ $(step2_lines "$work" "$k") == 2 ]] || fail "run $k was not run twice: $(cat "$work/log/runs.log")"
    pass "a rerun computes a stopped run again; SIGINT stops it with status 130"
}

folder_state() { find "$1" -printf '%P %s %i %T@\n' | sort; }

# A second driver on the busy work folder $1, with other inputs and an existing result file,
# stops at once with status 1, names the folder and changes neither the folder nor that file.
expect_locked() {
    local result=$SCRATCH/second.txt before status=0
    echo earlier > "$result"
    before=$(folder_state "$1")
    timeout 30 "$DRIVER" --runs 3 --permutations 30 --seed 9 --workdir "$1" -- "${ANALYSIS[@]}" \
        -o "$result" "$DATA" > "$SCRATCH/second.out" 2> "$SCRATCH/second.err" || status=$?
    ((status == 1)) || fail "second driver: status $status, expected 1"
    grep -qF "ERROR! the work folder $1 is in use" "$SCRATCH/second.err" ||
        fail "second driver: no message naming the folder: $(cat "$SCRATCH/second.err")"
    [[ $(folder_state "$1") == "$before" ]] || fail "the second driver changed the work folder"
    [[ $(cat "$result") == earlier ]] || fail "the second driver removed its result file"
}

test_lock() {
    local work=$SCRATCH/work gate=$SCRATCH/gate fake=$SCRATCH/gated-zovek
    make_gated_zovek "$fake" "$gate"
    ZOVEK=$fake start_driver first --runs 2 --jobs 2 --permutations 20 --seed 1 --workdir "$work" \
        -- "${ANALYSIS[@]}" -o "$SCRATCH/first.txt" "$DATA"
    wait_for_gated "$work" 1 2
    expect_locked "$work"
    pass "a second driver on a busy work folder stops at once and changes nothing"

    # Killed outright, the driver leaves its runs working; they keep the folder locked.
    kill -s KILL "$DRIVER_PID"
    wait "$DRIVER_PID" 2> /dev/null || true
    expect_locked "$work"
    touch "$gate"
    wait_for 30 flock -n "$work/zovek-parallel.lock" true ||
        fail "the lock was still held 30 seconds after the runs were let go"
    run_driver 2 2 20 1 "$work" "$SCRATCH/first.txt" > /dev/null
    [[ $(step2_lines "$work" 1) == 1 && $(step2_lines "$work" 2) == 1 ]] ||
        fail "the runs of the killed driver were repeated: $(cat "$work/log/runs.log")"
    pass "the runs of a killed driver keep the folder locked until they end, and count as complete"
}

# Genotype files straight in: a binary fileset and its VCF, both made by plink1.9, give through
# the driver the result of their text conversion; a changed input file (a file of the fileset,
# a phenotype file) makes the scan run again.
test_genotypes() {
    command -v plink1.9 > /dev/null || { echo "plink1.9 is not installed: skipped"; exit 77; }
    local set=$SCRATCH/study work=$SCRATCH/work data=$SCRATCH/study.txt
    plink1.9 --dummy 150 10 0.02 acgt --seed 3 --make-bed --out "$set" > /dev/null
    plink1.9 --bfile "$set" --recode vcf-iid --out "$set" > /dev/null
    awk '{ print $1, $2, $6 }' "$set.fam" > "$SCRATCH/fam-pheno.txt"
    "$ZOVEK" --plink2zovek -bfile "$set" -o "$data" -tr "$SCRATCH/tr.txt" --binary > /dev/null 2>&1
    local drive=("$DRIVER" --runs 2 --jobs 2 --permutations 40 --seed 9)
    "${drive[@]}" --workdir "$SCRATCH/text" -- "${ANALYSIS[@]}" -o "$SCRATCH/text.txt" "$data" > /dev/null
    "${drive[@]}" --workdir "$work" -- "${ANALYSIS[@]}" --bfile "$set.bed" > /dev/null
    same_file "$SCRATCH/text.txt" "${set}_output.txt" "the fileset (default result name) and its conversion"
    local vcf=("${ANALYSIS[@]}" --pheno "$SCRATCH/fam-pheno.txt" --vcf "$set.vcf")
    "$ZOVEK" --maxT --sequential -p 40 -r 10 -o "$SCRATCH/vcf-sequential.txt" "${vcf[@]}" > /dev/null
    "$DRIVER" --runs 1 --permutations 40 --seed 9 --workdir "$SCRATCH/vcf" -- "${vcf[@]}" > /dev/null
    same_file "$SCRATCH/vcf-sequential.txt" "${set}_output.txt" "the VCF through the driver and sequentially"
    pass "a fileset and a VCF through the driver give the results of the program"

    "${drive[@]}" --workdir "$work" -- "${ANALYSIS[@]}" --bfile "$set" > /dev/null
    [[ $(grep -c ' step1$' "$work/log/runs.log") == 1 ]] || fail "an unchanged fileset was scanned again"
    touch -d '+1 minute' "$set.fam"
    "${drive[@]}" --workdir "$work" -- "${ANALYSIS[@]}" --bfile "$set" > /dev/null
    [[ $(grep -c ' step1$' "$work/log/runs.log") == 2 ]] || fail "a newer fam file did not run the scan again"
    awk '{ print $1, $2, NR % 2 + 1 }' "$set.fam" > "$SCRATCH/pheno.txt"
    local phenotypes=("${ANALYSIS[@]}" --pheno "$SCRATCH/pheno.txt" --bfile "$set")
    "${drive[@]}" --workdir "$work" -- "${phenotypes[@]}" > /dev/null
    awk '{ print $1, $2, int(NR / 3) % 2 + 1 }' "$set.fam" > "$SCRATCH/pheno.txt"
    "${drive[@]}" --workdir "$work" -- "${phenotypes[@]}" > /dev/null
    [[ $(grep -c ' step1$' "$work/log/runs.log") == 4 ]] || fail "a changed phenotype file did not run the scan again"
    pass "a changed file of the input runs the scan again"

    local status=0
    "$DRIVER" --runs 2 --permutations 20 --seed 1 --workdir "$SCRATCH/w" -- "${ANALYSIS[@]}" \
        --bfile "$SCRATCH/none" > /dev/null 2> "$SCRATCH/err" || status=$?
    ((status == 2)) && grep -qF "binary fileset file not found: $SCRATCH/none.bed" "$SCRATCH/err" ||
        fail "a missing fileset: status $status, $(cat "$SCRATCH/err")"
    [[ ! -e $SCRATCH/w ]] || fail "a missing fileset: the work folder was made"
    pass "a missing fileset is refused"
}

case ${2:-} in
    chained | resume | failing | inputs | threads | signals | lock | genotypes) "test_$2" ;;
    *) fail "unknown test '${2:-}'" ;;
esac
