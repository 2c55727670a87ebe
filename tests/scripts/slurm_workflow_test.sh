#!/bin/bash
# Runs the SLURM workflow for real on a private single-node cluster and checks that it writes
# the very result file of the local driver, and that a failed step-2 task cancels step 3.
#   slurm_workflow_test.sh ZOVEK          (as root, with slurm-wlm and munge installed)
source "$(dirname "${BASH_SOURCE[0]}")/test-lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/slurm-cluster.sh"
trap 'cluster_stop; cleanup_scratch' EXIT

cluster_start
pass "single-node SLURM cluster up"

# submit NAME RUNS JOBS PERMUTATIONS SEED THREADS: submits the standard analysis into work folder
# NAME with result NAME.txt and sets step1, step2, step3 to the job ids printed.
submit() {
    local ids=$SCRATCH/$1.ids
    "$SUBMIT" --sbatch --partition=zovek --runs "$2" --jobs "$3" --permutations "$4" --seed "$5" \
        --threads "$6" --workdir "$SCRATCH/$1" -- "${ANALYSIS[@]}" -o "$SCRATCH/$1.txt" "$DATA" > "$ids" ||
        fail "$1: submission failed"
    step1=$(awk '$1 == "step1" { print $2 }' "$ids")
    step2=$(awk '$1 == "step2" { print $2 }' "$ids")
    step3=$(awk '$1 == "step3" { print $2 }' "$ids")
    [[ $step1 =~ ^[0-9]+$ && $step2 =~ ^[0-9]+$ && $step3 =~ ^[0-9]+$ ]] ||
        fail "$1: no three job ids printed: $(cat "$ids")"
}

show_job_logs() {
    local log
    for log in "$SCRATCH/$1"/log/*; do
        echo "---- $log" >&2
        cat "$log" >&2
    done
}

# Every job asks for two processors when the node has them, and runs the program with as many
# threads.
threads=$(($(nproc) >= 2 ? 2 : 1))
calls=$SCRATCH/calls
make_recording_zovek "$SCRATCH/recording-zovek" "$calls"
run_driver 3 2 150 21 "$SCRATCH/local" "$SCRATCH/local.txt" > /dev/null
ZOVEK=$SCRATCH/recording-zovek submit slurm 3 2 150 21 "$threads"
state=$(job_end_state 120 "$step3")
[[ $state == COMPLETED ]] || { show_job_logs slurm; fail "step 3 job $step3 ended as $state"; }
same_file "$SCRATCH/local.txt" "$SCRATCH/slurm.txt" "SLURM result against the local result"
for k in 1 2 3; do
    [[ -f $SCRATCH/slurm/log/slurm-step2-${step2}_$k.out ]] || fail "no output of array task $k"
done
[[ $(grep -c -- "--pstep" "$calls") == 5 && $(grep -c -- " --threads $threads " "$calls") == 5 ]] ||
    fail "not every job ran the program once with --threads $threads: $(cat "$calls")"
pass "the SLURM workflow writes the local driver's result, with --threads from --cpus-per-task"

# A task of the array fails: step 3 never runs and no result file is written.
fake=$SCRATCH/failing-zovek
make_failing_zovek "$fake"
ZOVEK=$fake submit broken 3 3 30 21 1
state=$(job_end_state 120 "$step3")
[[ $state == CANCELLED ]] || { show_job_logs broken; fail "step 3 after a failed task ended as $state"; }
[[ ! -e $SCRATCH/broken.txt ]] || fail "a result file was written after a failed task"
grep -q "step 2 run 2 failed" "$SCRATCH/broken/log/slurm-step2-${step2}_2.out" ||
    fail "the failed task's output does not name it"
pass "a failed step-2 task cancels step 3"
