# Shared by the drivers of a parallel maxT analysis (scripts/zovek-parallel on one machine,
# scripts/slurm/zovek-slurm-submit on a SLURM cluster): their command line and input checks,
# the split of the permutations and the seeds of the step-2 runs, and the three steps themselves.
# Sourced by the drivers and by scripts/slurm/zovek-step.sbatch; run as a command, it performs
# single steps for a workflow manager that orders them itself (see the end of this file).
#
# Work folder layout (everything a run writes apart from the result file):
#   zovek-parallel.settings   the checked inputs, read back by every step
#   zovek-parallel.lock       locked by zovek-parallel and the runs it started
#   topfile.txt               step 1: the kept markers or pairs
#   topfile.run               step 1: the data file and options it was computed from
#   permutK.txt               step-2 run K: one count per kept entry
#   permutK.run               step-2 run K: seed, permutations and inputs it was computed from
#   log/stepN*.log            the program's own output of every step
#   log/stepN*.run-log.txt    the program's run log of every step (--log); step 3's is copied
#                             next to the result file as RESULT without its extension + .log
#   log/runs.log              one line per step actually run, with the time
#
# Split and seeds: run k of K (k = 1..K) counts floor(P / K) permutations, one more for the
# first P mod K runs, and uses the seed BASE + k, so no two runs share a seed and a rerun of run
# k repeats its permutations exactly.

ZP_SCRIPTS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The program's options that take a value: the next argument, whatever it looks like.
ZP_VALUED_OPTIONS=" -t -d -n -p -r -f -o -c -h -m -a -e -p1file -p2file -p3amount -p3prefix --threads --log --details --perm-maxima --pheno --pheno-name --within --covar --covar-name "
# The options the drivers set themselves for every step.
ZP_DRIVER_OPTIONS=" --maxT --minP --margP --sequential --parallel --pstep1 --pstep2 --pstep3 -p -r -p1file -p2file -p3amount -p3prefix --plink2zovek --threads --log "

zp_die() {
    echo "$ZP_NAME: ERROR! $*" >&2
    exit 1
}

zp_usage_error() {
    echo "$ZP_NAME: ERROR! $*" >&2
    echo "Try '$ZP_NAME --help'." >&2
    exit 2
}

zp_note() {
    echo "$ZP_NAME: $*"
}

# Checks that the value of the driver option $2 (held in the variable named $1) is a whole
# number from $3 to $4 and stores it in decimal without leading zeros.
zp_read_count() {
    local -n value=$1
    if [[ ! $value =~ ^[0-9]{1,10}$ ]] || ((10#$value < $3 || 10#$value > $4)); then
        zp_usage_error "$2 must be a whole number from $3 to $4, not '$value'${5:+ ($5)}"
    fi
    value=$((10#$value))
}

# Reads the driver options up to "--", then the program's options and the data file.
# Sets ZP_RUNS, ZP_JOBS, ZP_THREADS, ZP_PERMS, ZP_SEED, ZP_WORK, ZP_OPTIONS (array), ZP_DATA,
# ZP_RESULT and ZP_SBATCH (array; only accepted when ZP_ACCEPTS_SBATCH is 1).
zp_parse_args() {
    ZP_RUNS="" ZP_JOBS="" ZP_THREADS="" ZP_PERMS="" ZP_SEED="" ZP_WORK="" ZP_RESULT=""
    ZP_OPTIONS=() ZP_SBATCH=()
    while (($# > 0)); do
        case $1 in
            --help) zp_print_usage; exit 0 ;;
            --) shift; break ;;
            --runs | --jobs | --threads | --permutations | --seed | --workdir | --sbatch)
                (($# >= 2)) || zp_usage_error "$1 needs a value"
                case $1 in
                    --runs) ZP_RUNS=$2 ;;
                    --jobs) ZP_JOBS=$2 ;;
                    --threads) ZP_THREADS=$2 ;;
                    --permutations) ZP_PERMS=$2 ;;
                    --seed) ZP_SEED=$2 ;;
                    --workdir) ZP_WORK=$2 ;;
                    --sbatch)
                        [[ $ZP_ACCEPTS_SBATCH == 1 ]] || zp_usage_error "unknown option: $1"
                        ZP_SBATCH+=("$2") ;;
                esac
                shift 2 ;;
            *) zp_usage_error "unknown option: $1 (the analysis options follow '--')" ;;
        esac
    done
    (($# >= 1)) || zp_usage_error "no data file: give the analysis options and the data file after '--'"
    ZP_DATA=${!#}
    local args=("${@:1:$#-1}") k arg
    for ((k = 0; k < ${#args[@]}; ++k)); do
        arg=${args[k]}
        if [[ $ZP_DRIVER_OPTIONS == *" $arg "* ]]; then
            zp_usage_error "$arg is set by $ZP_NAME itself; leave it out of the analysis options"
        fi
        if [[ $ZP_VALUED_OPTIONS == *" $arg "* ]]; then
            ((k + 1 < ${#args[@]})) || zp_usage_error "$arg needs a value before the data file"
            # The result file is taken out and given to step 3 as an absolute name.
            if [[ $arg == -o ]]; then
                ZP_RESULT=${args[k + 1]}
            else
                ZP_OPTIONS+=("$arg" "${args[k + 1]}")
            fi
            ((++k))
        else
            ZP_OPTIONS+=("$arg")
        fi
    done
}

# An absolute name for a file that need not exist yet, so that jobs started in another folder
# find it.
zp_absolute() {
    if [[ $1 == /* ]]; then echo "$1"; else echo "$PWD/$1"; fi
}

# The program binary: $ZOVEK, else the zovek next to the driver (once installed, both are in
# PREFIX/bin), else zovek on the PATH, else the build tree of this checkout.
zp_find_zovek() {
    local candidate beside
    beside=$(dirname "$(readlink -f "$0")")/zovek
    if [[ -n ${ZOVEK:-} ]]; then
        candidate=$ZOVEK
        [[ $candidate == */* ]] || candidate=$(command -v -- "$candidate") || candidate=$ZOVEK
        [[ -f $candidate && -x $candidate ]] || zp_usage_error "ZOVEK=$ZOVEK is not an executable file"
    elif [[ -f $beside && -x $beside ]]; then
        candidate=$beside
    elif candidate=$(command -v zovek); then
        :
    elif [[ -x $ZP_SCRIPTS_DIR/../build/zovek ]]; then
        candidate=$ZP_SCRIPTS_DIR/../build/zovek
    else
        zp_usage_error "zovek not found: set ZOVEK, put zovek on the PATH or build it in build/"
    fi
    ZP_ZOVEK=$(cd "$(dirname "$candidate")" && pwd)/$(basename "$candidate")
}

# Everything is checked before the first step runs or the first job is submitted.
zp_check_inputs() {
    [[ -n $ZP_RUNS ]] || zp_usage_error "--runs is required"
    [[ -n $ZP_PERMS ]] || zp_usage_error "--permutations is required"
    [[ -n $ZP_SEED ]] || zp_usage_error "--seed is required"
    [[ -n $ZP_WORK ]] || zp_usage_error "--workdir is required"
    zp_read_count ZP_RUNS --runs 1 65535
    [[ -z $ZP_JOBS ]] || zp_read_count ZP_JOBS --jobs 1 65535
    [[ -z $ZP_THREADS ]] || zp_read_count ZP_THREADS --threads 1 65535
    # The program keeps the permutation count and every count in 16 bits, and every run needs
    # at least one permutation.
    zp_read_count ZP_PERMS --permutations "$ZP_RUNS" 65535 "at least one per run"
    # The program reads the seed as a signed 32-bit integer, and run k uses seed + k.
    zp_read_count ZP_SEED --seed 0 $((2147483647 - ZP_RUNS)) "seed + runs must fit in 31 bits"
    [[ -e $ZP_DATA && ! -d $ZP_DATA ]] || zp_usage_error "data file not found: $ZP_DATA"
    if [[ -e $ZP_WORK && ! -d $ZP_WORK ]]; then zp_usage_error "work folder is a file: $ZP_WORK"; fi
    zp_find_zovek
    ZP_DATA=$(zp_absolute "$ZP_DATA")
    ZP_WORK=$(zp_absolute "$ZP_WORK")
    # The program's own default: the data file name without its last 4 characters.
    [[ -n $ZP_RESULT ]] || ZP_RESULT=${ZP_DATA:0:${#ZP_DATA}-4}_output.txt
    ZP_RESULT=$(zp_absolute "$ZP_RESULT")
}

# The analysis options quoted for the shell, each preceded by a space.
zp_quoted_options() {
    ((${#ZP_OPTIONS[@]} == 0)) || printf ' %q' "${ZP_OPTIONS[@]}"
}

zp_settings_file() { echo "$1/zovek-parallel.settings"; }

# Reads and checks the command line of a driver.
zp_prepare() {
    zp_parse_args "$@"
    zp_check_inputs
}

# Creates the work folder, records the inputs in it for the steps to read, and removes an old
# result file, so that a failed analysis never leaves one behind.
zp_write_settings() {
    mkdir -p "$ZP_WORK/log" || zp_die "cannot create the work folder $ZP_WORK"
    local file
    file=$(zp_settings_file "$ZP_WORK")
    {
        printf 'ZP_ZOVEK=%q ZP_RUNS=%q ZP_PERMS=%q ZP_SEED=%q\n' \
            "$ZP_ZOVEK" "$ZP_RUNS" "$ZP_PERMS" "$ZP_SEED"
        printf 'ZP_WORK=%q ZP_DATA=%q ZP_RESULT=%q\n' "$ZP_WORK" "$ZP_DATA" "$ZP_RESULT"
        echo "ZP_OPTIONS=($(zp_quoted_options) )"
    } | zp_replace_file "$file" || zp_die "cannot write $file"
    rm -f "$ZP_RESULT" || zp_die "cannot remove the old result file $ZP_RESULT"
}

# Reads the inputs recorded by zp_write_settings in the work folder $1.
zp_load_settings() {
    local file
    file=$(zp_settings_file "$1")
    [[ -r $file ]] || zp_die "no settings in the work folder $1 ($file)"
    # shellcheck source=/dev/null
    source "$file"
}

zp_top_file() { echo "$ZP_WORK/topfile.txt"; }
zp_perm_prefix() { echo "$ZP_WORK/permut"; }
zp_perm_file() { echo "$(zp_perm_prefix)$1.txt"; }
zp_run_record() { echo "$(zp_perm_prefix)$1.run"; }

zp_seed_of() { echo $((ZP_SEED + $1)); }

zp_permutations_of() {
    local base=$((ZP_PERMS / ZP_RUNS)) extra=$((ZP_PERMS % ZP_RUNS))
    echo $((base + ($1 <= extra ? 1 : 0)))
}

zp_line_count() { wc -l < "$1"; }

# What the scan is computed from: the data file (name, size, modification time) and the options.
zp_scan_description() {
    printf 'data=%q %s\noptions=%s\n' "$ZP_DATA" "$(stat -c '%s %Y' -- "$ZP_DATA")" \
        "$(zp_quoted_options)"
}

# What run k is computed from: a permutation file made from anything else is not reused.
zp_run_description() {
    printf 'seed=%s permutations=%s\ntopfile=%s\n' "$(zp_seed_of "$1")" \
        "$(zp_permutations_of "$1")" "$(cksum < "$(zp_top_file)")"
    zp_scan_description
}

# Replaces the file $1 by standard input, whole or not at all.
zp_replace_file() {
    cat > "$1.tmp" && mv -f "$1.tmp" "$1"
}

# True when run k's permutation file was written by a successful run of the current split: the
# program renames the file into place only after its last line, so a file with one count per
# kept entry and a matching run record is whole. The record is removed before a run starts and
# written only after it succeeded, so a run that failed or was stopped half-way has none.
zp_run_complete() {
    local perm record
    perm=$(zp_perm_file "$1")
    record=$(zp_run_record "$1")
    [[ -f $perm && -f $record ]] || return 1
    [[ $(zp_line_count "$perm") == $(zp_line_count "$(zp_top_file)") ]] || return 1
    [[ $(cat "$record") == "$(zp_run_description "$1")" ]]
}

zp_log_run() {
    echo "$(date '+%Y-%m-%d %H:%M:%S') $*" >> "$ZP_WORK/log/runs.log"
}

# On signal number $1: stops the running background jobs, waits for them and exits with
# 128 + $1. The jobs get SIGTERM whatever the signal: background jobs of a shell without job
# control ignore SIGINT.
zp_stop() {
    local pids
    pids=$(jobs -pr)
    # shellcheck disable=SC2086
    [[ -z $pids ]] || kill -s TERM $pids 2> /dev/null || true
    wait
    exit $((128 + $1))
}

# Makes SIGTERM and SIGINT stop the program started by this shell (zp_run_zovek) before the
# shell ends.
zp_stop_on_signals() {
    trap 'zp_stop 15' TERM
    trap 'zp_stop 2' INT
}

# Runs the program with the common options and ZP_THREADS threads; its output goes to the log
# $1. On failure prints what the program said and returns non-zero. The program runs in the
# background, so that a signal trap of the calling shell runs at once, not only once the program
# has ended.
zp_run_zovek() {
    local log=$1 what=$2 status=0
    shift 2
    "$ZP_ZOVEK" --maxT --parallel --threads "$ZP_THREADS" --log "${log%.log}.run-log.txt" "$@" \
        -p1file "$(zp_top_file)" \
        "${ZP_OPTIONS[@]}" "$ZP_DATA" > "$log" 2>&1 &
    wait $! || status=$?
    if ((status != 0)); then
        echo "$ZP_NAME: ERROR! $what failed with status $status; its output ($log):" >&2
        tail -n 20 "$log" | sed 's/^/    /' >&2
        return 1
    fi
}

# The copy of step 3's run log beside the result file: the result's name without its extension,
# then ".log".
zp_result_log() {
    local base=${ZP_RESULT##*/}
    [[ $base == *.* ]] && echo "${ZP_RESULT%.*}.log" || echo "$ZP_RESULT.log"
}

# Step 1, unless the top file was written from the same data file and options.
zp_step1() {
    local top record
    top=$(zp_top_file)
    record=$top.run
    if [[ -f $top && -f $record && $(cat "$record") == "$(zp_scan_description)" ]]; then
        zp_note "step 1: the top file is complete already"
        return 0
    fi
    zp_note "step 1: scan of the data file"
    rm -f "$record"
    zp_log_run "step1"
    zp_run_zovek "$ZP_WORK/log/step1.log" "step 1" --pstep1 || return 1
    [[ -f $top ]] || zp_die "step 1 wrote no top file $top"
    zp_scan_description | zp_replace_file "$record"
}

# Step-2 run k, unless its permutation file is already complete.
zp_step2() {
    local k=$1 seed perms perm record
    seed=$(zp_seed_of "$k")
    perms=$(zp_permutations_of "$k")
    perm=$(zp_perm_file "$k")
    record=$(zp_run_record "$k")
    [[ -f $(zp_top_file) ]] || zp_die "step 2 run $k: no top file $(zp_top_file); run step 1 first"
    if zp_run_complete "$k"; then
        zp_note "step 2: run $k of $ZP_RUNS is complete already (seed $seed, $perms permutations)"
        return 0
    fi
    zp_note "step 2: run $k of $ZP_RUNS (seed $seed, $perms permutations)"
    rm -f "$record"
    zp_log_run "step2 run=$k seed=$seed permutations=$perms"
    zp_run_zovek "$ZP_WORK/log/step2-$k.log" "step 2 run $k" --pstep2 -p "$perms" -r "$seed" \
        -p2file "$perm" || return 1
    [[ -f $perm && $(zp_line_count "$perm") == $(zp_line_count "$(zp_top_file)") ]] || {
        echo "$ZP_NAME: ERROR! step 2 run $k wrote no complete permutation file $perm" >&2
        return 1
    }
    zp_run_description "$k" | zp_replace_file "$record"
}

# The runs whose permutation files are not complete, as one line of numbers.
zp_incomplete_runs() {
    local k missing=()
    for ((k = 1; k <= ZP_RUNS; ++k)); do
        zp_run_complete "$k" || missing+=("$k")
    done
    echo "${missing[*]}"
}

zp_step3() {
    local missing
    missing=$(zp_incomplete_runs)
    if [[ -n $missing ]]; then
        echo "$ZP_NAME: ERROR! step 2 run(s) $missing did not complete; no result written" >&2
        return 1
    fi
    zp_note "step 3: sum of $ZP_RUNS permutation files into $ZP_RESULT"
    zp_log_run "step3"
    if ! zp_run_zovek "$ZP_WORK/log/step3.log" "step 3" --pstep3 -p "$ZP_PERMS" \
        -p3amount "$ZP_RUNS" -p3prefix "$(zp_perm_prefix)" -o "$ZP_RESULT"; then
        rm -f "$ZP_RESULT"
        return 1
    fi
    [[ -f $ZP_RESULT ]] || zp_die "step 3 wrote no result file $ZP_RESULT"
    cp "$ZP_WORK/log/step3.run-log.txt" "$(zp_result_log)"
    zp_note "result written to $ZP_RESULT, its run log to $(zp_result_log)"
}

# Runs step $1 (1, 2 or 3) on the work folder $2 with $3 threads, from the inputs recorded there
# by zp_write_settings; step 2 runs the run $4.
zp_run_step() {
    local step=$1 work=$2 threads=$3 run=${4:-}
    zp_load_settings "$work"
    if [[ ! $threads =~ ^[1-9][0-9]{0,4}$ ]] || ((threads > 65535)); then
        zp_die "the thread count must be a whole number from 1 to 65535, not '$threads'"
    fi
    ZP_THREADS=$threads
    case $step in
        1) zp_step1 ;;
        2)
            if [[ ! $run =~ ^[1-9][0-9]{0,4}$ ]] || ((run > ZP_RUNS)); then
                zp_die "step 2 needs a run number from 1 to $ZP_RUNS, not '$run'"
            fi
            zp_step2 "$run" ;;
        3) zp_step3 ;;
        *) zp_die "unknown step $step" ;;
    esac
}

# Run as a command, the library serves a workflow manager that orders the steps and tracks their
# files itself (workflow/Snakefile): "settings" checks the inputs, given as to the drivers, and
# records them in the work folder; "step" runs one step from them. Stopped by SIGTERM or SIGINT,
# a step stops the program first.
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    set -euo pipefail
    ZP_NAME=$(basename "$0")
    zp_stop_on_signals
    zp_print_usage() {
        cat <<USAGE
Usage: $ZP_NAME settings --runs K --permutations P --seed S --workdir DIR
           -- OPTIONS... DATAFILE
       $ZP_NAME step 1|2|3 DIR THREADS [RUN]

"settings" checks the inputs, as zovek-parallel takes them, and records them in DIR; "step"
runs one step from them with THREADS threads (step 2: the run RUN).
USAGE
    }
    case ${1:-} in
        --help) zp_print_usage ;;
        settings) shift; zp_prepare "$@"; zp_write_settings ;;
        step) shift; zp_run_step "$@" ;;
        *) zp_usage_error "the first argument must be 'settings' or 'step'" ;;
    esac
fi
