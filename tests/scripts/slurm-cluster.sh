# A private single-node SLURM cluster on the loopback interface for the workflow test: munged,
# slurmctld and slurmd run as root from a configuration in a temporary folder (SLURM_CONF), on
# free ports, with process tracking by /proc and no cgroups. Sourced by slurm_workflow_test.sh.

CLUSTER_NODE=zoveknode
CLUSTER_PIDS=()

# Prints the daemons' logs, so that a cluster that does not come up says why.
cluster_logs() {
    local log
    for log in "$CLUSTER_DIR"/log/*; do
        echo "---- $log" >&2
        tail -n 30 "$log" >&2
    done
}

cluster_fail() {
    echo "FAIL: the SLURM cluster: $*" >&2
    cluster_logs
    exit 1
}

# A TCP port on the loopback interface that nothing listens on.
free_port() {
    local port tries
    for ((tries = 0; tries < 50; ++tries)); do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null &&
            ! (exec 3<> "/dev/tcp/127.0.0.1/$((port + 1))") 2> /dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

write_cluster_config() {
    local port=$1
    cat > "$CLUSTER_DIR/slurm.conf" <<EOF
ClusterName=zovektest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$CLUSTER_DIR/munge.socket
StateSaveLocation=$CLUSTER_DIR/state
SlurmdSpoolDir=$CLUSTER_DIR/spool
SlurmctldPidFile=$CLUSTER_DIR/slurmctld.pid
SlurmdPidFile=$CLUSTER_DIR/slurmd.pid
SlurmctldLogFile=$CLUSTER_DIR/log/slurmctld.log
SlurmdLogFile=$CLUSTER_DIR/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MailProg=/bin/true
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MinJobAge=600
NodeName=$CLUSTER_NODE NodeHostname=$(hostname) NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=zovek Nodes=$CLUSTER_NODE Default=YES MaxTime=INFINITE State=UP
EOF
    # No cgroup is used (linuxproc, task/none), but slurmd reads this file in any case.
    printf 'CgroupPlugin=autodetect\nIgnoreSystemd=yes\n' > "$CLUSTER_DIR/cgroup.conf"
}

# Starts a daemon in the foreground, in the background of this shell, logging to log/$1.out.
start_daemon() {
    local name=$1
    shift
    "$@" > "$CLUSTER_DIR/log/$name.out" 2>&1 &
    CLUSTER_PIDS+=($!)
}

cluster_start() {
    [[ $(id -u) == 0 ]] || { echo "FAIL: the SLURM test must run as root" >&2; exit 1; }
    local tool
    for tool in munged mungekey slurmctld slurmd sbatch scontrol squeue scancel; do
        command -v "$tool" > /dev/null ||
            { echo "FAIL: $tool not found: install slurm-wlm and munge (scripts/setup.sh)" >&2; exit 1; }
    done
    # A short absolute folder: the munge socket name must fit in a socket address.
    CLUSTER_DIR=$(mktemp -d /tmp/zovek-slurm.XXXXXX)
    chmod 755 "$CLUSTER_DIR"
    mkdir -p "$CLUSTER_DIR"/{log,state,spool}
    local port
    port=$(free_port) || cluster_fail "no free port on the loopback interface"
    write_cluster_config "$port"
    export SLURM_CONF=$CLUSTER_DIR/slurm.conf

    mungekey -c -k "$CLUSTER_DIR/munge.key" > "$CLUSTER_DIR/log/mungekey.out" 2>&1 ||
        cluster_fail "mungekey could not create a key"
    chmod 400 "$CLUSTER_DIR/munge.key"
    start_daemon munged munged -F -f --socket="$CLUSTER_DIR/munge.socket" \
        --key-file="$CLUSTER_DIR/munge.key" --pid-file="$CLUSTER_DIR/munged.pid" \
        --log-file="$CLUSTER_DIR/log/munged.log" --seed-file="$CLUSTER_DIR/munged.seed"
    wait_for_daemon 10 test -S "$CLUSTER_DIR/munge.socket" || cluster_fail "munged did not start"
    start_daemon slurmctld slurmctld -D -f "$SLURM_CONF"
    wait_for_daemon 20 scontrol ping || cluster_fail "slurmctld did not answer"
    start_daemon slurmd slurmd -D -N "$CLUSTER_NODE" -f "$SLURM_CONF"
    wait_for_daemon 30 node_idle || cluster_fail "the node did not become idle"
}

no_jobs_left() {
    [[ -z $(squeue -h -o %A 2> /dev/null) ]]
}

node_idle() {
    [[ $(sinfo -h -n "$CLUSTER_NODE" -o %t 2> /dev/null) == idle ]]
}

# wait_for_daemon SECONDS COMMAND...: like wait_for, but false at once when the daemon started
# last has exited.
wait_for_daemon() {
    WATCH_PID=${CLUSTER_PIDS[-1]} wait_for "$@"
}

# Cancels every job of the private cluster, then stops its daemons (by their process ids).
cluster_stop() {
    [[ -n ${CLUSTER_DIR:-} ]] || return 0
    if ((${#CLUSTER_PIDS[@]} >= 3)); then
        scancel --quiet --full --partition=zovek 2> /dev/null || true
        wait_for 10 no_jobs_left || true
    fi
    local k pid
    for ((k = ${#CLUSTER_PIDS[@]} - 1; k >= 0; --k)); do
        pid=${CLUSTER_PIDS[k]}
        kill "$pid" 2> /dev/null || continue
        wait_for 10 process_ended "$pid" || kill -9 "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    done
    rm -rf "$CLUSTER_DIR"
}

# job_end_state SECONDS ID: prints the state in which job ID ended (COMPLETED, FAILED,
# CANCELLED, ...), or TIMEOUT-OF-TEST when it has not ended within SECONDS.
job_end_state() {
    local deadline=$((SECONDS + $1)) state=""
    while ((SECONDS < deadline)); do
        state=$(scontrol -o show job "$2" 2> /dev/null | grep -o 'JobState=[A-Z_]*' | head -n 1)
        state=${state#JobState=}
        case $state in
            "" | PENDING | CONFIGURING | RUNNING | COMPLETING | REQUEUED | RESIZING | SUSPENDED) sleep 1 ;;
            *) echo "$state"; return 0 ;;
        esac
    done
    echo "TIMEOUT-OF-TEST (last state ${state:-unknown})"
}
