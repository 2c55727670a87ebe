#!/bin/bash
# One step of a parallel maxT analysis as a SLURM batch job, submitted by zovek-slurm-submit.
# Arguments: the step (1, 2 or 3), the driver library and the work folder; a step-2 job is one
# task of a job array and takes its run number from SLURM_ARRAY_TASK_ID.
set -euo pipefail

ZP_NAME=zovek-slurm
# shellcheck source=../zovek-parallel-lib.sh
source "$2"
zp_load_settings "$3"
case $1 in
    1) zp_step1 ;;
    2) zp_step2 "${SLURM_ARRAY_TASK_ID:?a step-2 job must be a job-array task}" ;;
    3) zp_step3 ;;
    *) zp_die "unknown step $1" ;;
esac
