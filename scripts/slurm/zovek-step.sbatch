#!/bin/bash
# One step of a parallel maxT analysis as a SLURM batch job, submitted by zovek-slurm-submit.
# Arguments: the step (1, 2 or 3), the driver library and the work folder; a step-2 job is one
# task of a job array and takes its run number from SLURM_ARRAY_TASK_ID. The program runs with
# as many threads as the job has processors (--cpus-per-task).
set -euo pipefail

ZP_NAME=zovek-slurm
# shellcheck source=../zovek-parallel-lib.sh
source "$2"
if [[ $1 == 2 ]]; then
    run=${SLURM_ARRAY_TASK_ID:?a step-2 job must be a job-array task}
else
    run=""
fi
threads=${SLURM_CPUS_PER_TASK:?the job must be submitted with --cpus-per-task}
zp_run_step "$1" "$3" "$threads" "$run"
