#!/bin/bash
# Runs workflow/Snakefile for real and checks that it writes the local driver's permutation and
# result files, that a second invocation has nothing to do, that it computes again only what is
# missing or stale, and that a failed step-2 run leaves no result file.
#   snakemake_workflow_test.sh ZOVEK          (status 77, skipped, without snakemake)
source "$(dirname "${BASH_SOURCE[0]}")/test-lib.sh"
if ! command -v snakemake > /dev/null; then
    echo "skipped: snakemake is not installed (scripts/setup.sh installs it)"
    exit 77
fi

# write_config FILE SEED [INPUT]: the standard analysis of 97 permutations in 4 runs with the
# given seed, 2 threads per step, the work folder and the result named relative to the working
# folder; the input is the configuration line INPUT, by default the test data file.
write_config() {
    {
        echo "${3:-data: $DATA}"
        echo "options:"
        printf '  - "%s"\n' "${ANALYSIS[@]}"
        echo "runs: 4"
        echo "permutations: 97"
        echo "seed: $2"
        echo "workdir: work"
        echo "result: result.txt"
        echo "threads: 2"
    } > "$1"
}

# Sets SNAKE to the command that runs the workflow with the configuration $1.yaml in the working
# folder $1.
snake_command() {
    SNAKE=(snakemake --cores 4 --snakefile "$REPO/workflow/Snakefile" --configfile "$SCRATCH/$1.yaml"
        --directory "$SCRATCH/$1")
}

# snake FOLDER [OPTION...]: runs the workflow in FOLDER, its output in FOLDER.log.
snake() {
    local folder=$1
    shift
    snake_command "$folder"
    "${SNAKE[@]}" "$@" > "$SCRATCH/$folder.log" 2>&1
}

snake_failed() { fail "snakemake failed: $(tail -n 30 "$SCRATCH/$1.log")"; }

# step_lines FOLDER TEXT: the lines of the work folder's runs.log that end with TEXT or hold
# TEXT followed by a blank.
step_lines() {
    awk -v text="$2" '$3 == text || index($0, " " text " ") { ++n } END { print n + 0 }' \
        "$SCRATCH/$1/work/log/runs.log"
}

folder_state() { find "$1" -printf '%P %s %i %T@\n' | sort; }

# The local driver's files for the seeds 11 and 12, and the stand-ins for the program.
ZOVEK_PROGRAM=$ZOVEK
run_driver 4 2 97 11 "$SCRATCH/local" "$SCRATCH/local.txt" > /dev/null
run_driver 4 2 97 12 "$SCRATCH/local12" "$SCRATCH/local12.txt" > /dev/null
calls=$SCRATCH/calls
make_recording_zovek "$SCRATCH/recording-zovek" "$calls"
make_failing_zovek "$SCRATCH/failing-zovek" "$SCRATCH/fault"

# The working folder snake always sees the recording stand-in.
export ZOVEK=$SCRATCH/recording-zovek
mkdir -p "$SCRATCH/snake"
write_config "$SCRATCH/snake.yaml" 11
snake snake || snake_failed snake
same_file "$SCRATCH/local.txt" "$SCRATCH/snake/result.txt" "workflow result against the local driver's"
for k in 1 2 3 4; do
    same_file "$SCRATCH/local/permut$k.txt" "$SCRATCH/snake/work/permut$k.txt" "permutation file $k"
done
[[ $(grep -c -- "--pstep" "$calls") == 6 && $(grep -c -- " --threads 2 " "$calls") == 6 ]] ||
    fail "not every step ran once with --threads 2: $(cat "$calls")"
pass "the workflow writes the local driver's permutation and result files, with the threads of its configuration"

before=$(folder_state "$SCRATCH/snake/work")
result=$(stat -c '%y %i' "$SCRATCH/snake/result.txt")
snake snake || snake_failed snake
grep -q "Nothing to be done" "$SCRATCH/snake.log" || fail "a second invocation did work: $(cat "$SCRATCH/snake.log")"
[[ $(folder_state "$SCRATCH/snake/work") == "$before" && $(stat -c '%y %i' "$SCRATCH/snake/result.txt") == "$result" ]] ||
    fail "a second invocation changed the work folder or the result file"
pass "a second invocation has nothing to do"

# Another seed in the configuration: no file computed from the old one is reused.
write_config "$SCRATCH/snake.yaml" 12
snake snake || snake_failed snake
same_file "$SCRATCH/local12.txt" "$SCRATCH/snake/result.txt" "workflow result after a change of seed"
[[ $(step_lines snake step1) == 2 && $(step_lines snake run=1) == 2 && $(step_lines snake run=4) == 2 ]] ||
    fail "a change of seed did not rerun every step: $(cat "$SCRATCH/snake/work/log/runs.log")"
pass "a changed configuration computes every step again"

# Step-2 run 2 fails: snakemake fails, names it and writes no result file (with --keep-going the
# other runs complete). Once the fault is gone, a rerun computes run 2 only and the result.
touch "$SCRATCH/fault"
export ZOVEK=$SCRATCH/failing-zovek
mkdir -p "$SCRATCH/broken"
write_config "$SCRATCH/broken.yaml" 11
status=0
snake broken --keep-going || status=$?
((status != 0)) || fail "snakemake succeeded although run 2 failed"
grep -q "step 2 run 2 failed" "$SCRATCH/broken.log" || fail "the failed run is not named: $(cat "$SCRATCH/broken.log")"
[[ ! -e $SCRATCH/broken/result.txt ]] || fail "a result file was written after a failed run"
pass "a failed step-2 run fails the workflow and leaves no result file"

rm "$SCRATCH/fault"
complete=$(cd "$SCRATCH/broken/work" && stat -c '%n %y %i' permut1.txt permut3.txt permut4.txt) ||
    fail "the other runs did not complete: $(cat "$SCRATCH/broken.log")"
[[ ! -e $SCRATCH/broken/work/permut2.txt ]] || fail "the failed run left a permutation file"
snake broken || snake_failed broken
same_file "$SCRATCH/local.txt" "$SCRATCH/broken/result.txt" "workflow result after the rerun"
while read -r file stamp; do
    [[ $(stat -c '%y %i' "$SCRATCH/broken/work/$file") == "$stamp" ]] ||
        fail "the complete file $file was computed again"
done <<< "$complete"
[[ $(step_lines broken step1) == 1 && $(step_lines broken run=2) == 2 ]] ||
    fail "the rerun repeated the scan or did not repeat run 2: $(cat "$SCRATCH/broken/work/log/runs.log")"
pass "a rerun after a failure computes the failed run only"

# Another program: every step runs again, with it.
rm "$calls"
ZOVEK=$SCRATCH/recording-zovek snake broken || snake_failed broken
[[ $(grep -c -- "--pstep" "$calls" 2> /dev/null) == 6 ]] || fail "a change of \$ZOVEK did not rerun every step with it"
same_file "$SCRATCH/local.txt" "$SCRATCH/broken/result.txt" "workflow result with another program"
pass "a change of \$ZOVEK computes every step again"

# Ctrl-C in a terminal, that is SIGINT to snakemake and its jobs: every step stops the program
# before it ends itself, and a rerun computes the stopped runs.
make_gated_zovek "$SCRATCH/gated-zovek" "$SCRATCH/gate"
export ZOVEK=$SCRATCH/gated-zovek
mkdir -p "$SCRATCH/stopped"
write_config "$SCRATCH/stopped.yaml" 11
snake_command stopped
# In a session of its own, so that the signal can go to its process group as from a terminal.
env --default-signal=INT setsid "${SNAKE[@]}" > "$SCRATCH/stopped.log" 2>&1 &
snake_pid=$!
two_runs_gated() { (($(grep -ls waiting "$SCRATCH"/stopped/work/log/step2-*.log | wc -l) >= 2)); }
WATCH_PID=$snake_pid wait_for 60 two_runs_gated || fail "no two step-2 runs started: $(cat "$SCRATCH/stopped.log")"
kill -s INT -- "-$snake_pid"
wait_for 60 process_ended "$snake_pid" || fail "snakemake still runs 60 seconds after SIGINT"
status=0
wait "$snake_pid" || status=$?
((status != 0)) || fail "snakemake succeeded although it was stopped"
no_program_left() { [[ -z $(processes_naming "$SCRATCH/stopped/work/topfile.txt") ]]; }
wait_for 30 no_program_left || fail "programs left running after snakemake was stopped: $(ps -ww -o args= -p "$(processes_naming "$SCRATCH/stopped/work/topfile.txt" | paste -sd,)")"
[[ ! -e $SCRATCH/stopped/result.txt ]] || fail "a result file was written although snakemake was stopped"
touch "$SCRATCH/gate"
snake stopped || snake_failed stopped
same_file "$SCRATCH/local.txt" "$SCRATCH/stopped/result.txt" "workflow result after SIGINT and a rerun"
[[ $(step_lines stopped step1) == 1 ]] || fail "the rerun after SIGINT repeated the scan"
pass "SIGINT stops the program of every step; a rerun computes the stopped runs"

# A binary fileset named by "bfile": the result of the local driver on the same fileset.
if command -v plink1.9 > /dev/null; then
    export ZOVEK=$ZOVEK_PROGRAM
    plink1.9 --dummy 120 8 0.02 acgt --seed 4 --make-bed --out "$SCRATCH/study" > /dev/null
    "$DRIVER" --runs 4 --permutations 97 --seed 11 --workdir "$SCRATCH/set-local" -- "${ANALYSIS[@]}" \
        -o "$SCRATCH/set-local.txt" --bfile "$SCRATCH/study" > /dev/null 2>&1
    mkdir -p "$SCRATCH/fileset"
    write_config "$SCRATCH/fileset.yaml" 11 "bfile: $SCRATCH/study"
    snake fileset || snake_failed fileset
    same_file "$SCRATCH/set-local.txt" "$SCRATCH/fileset/result.txt" "workflow result on a fileset"
    pass "a fileset in the configuration gives the local driver's result"
fi
