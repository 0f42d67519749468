#!/usr/bin/env bash
# A one-node Slurm scheduler on this machine for the workflow's tests: its own
# munge key, slurm.conf, state and logs in a scratch folder, its sockets in a
# short folder under /tmp (a socket's path has at most 107 bytes), and ports
# that were free when it started.
#
#   slurm_node.sh start DIR [PID]  starts munged, slurmctld and slurmd; returns
#                                  once the node takes jobs (exit 0), or exits
#                                  1 with the reason; DIR/env then sets
#                                  SLURM_CONF for clients. With PID, the
#                                  scheduler is stopped when that process ends
#                                  (a test stopped by a time limit).
#   slurm_node.sh stop DIR         stops the daemons started in DIR
#
# The daemons run as the calling user. Without root, slurmd runs jobs only as
# that user, which is all the tests need.
set -u

usage() {
    echo "usage: $0 start|stop DIR" >&2
    exit 2
}
[ $# -eq 2 ] || [ $# -eq 3 ] || usage
action=$1
dir=$2
watch=${3:-}

# Stops the daemon whose pid file is $1 (the process this script started),
# waiting up to 10 s for it to end.
stop_daemon() {
    local pidfile=$1 pid
    [ -s "$pidfile" ] || return 0
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.2
    done
    kill -9 "$pid" 2>/dev/null
}

stop_all() {
    [ "${HV_SLURM_WATCHDOG:-}" = 1 ] || stop_daemon "$dir/watchdog.pid"
    stop_daemon "$dir/slurmd.pid"
    stop_daemon "$dir/slurmctld.pid"
    stop_daemon "$dir/munged.pid"
    # The folder of the sockets (see below), named in DIR/runtime-folder.
    if [ -s "$dir/runtime-folder" ]; then
        rm -rf "$(cat "$dir/runtime-folder")"
        rm -f "$dir/runtime-folder"
    fi
}

fail() {
    echo "slurm_node.sh: $*" >&2
    stop_all
    exit 1
}

case $action in
stop)
    stop_all
    exit 0
    ;;
start) ;;
*) usage ;;
esac

for program in munged slurmctld slurmd sbatch sinfo python3; do
    command -v $program >/dev/null || fail "$program is not installed"
done
mkdir -p "$dir" || fail "can not create $dir"
dir=$(cd "$dir" && pwd)
mkdir -p "$dir/state" "$dir/munge" || fail "can not create the folders in $dir"
chmod 700 "$dir/munge"

user=$(id -un)
host=$(hostname -s)
# Two ports free at this moment (the operating system picks them).
read -r ctld_port node_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')

# The munge socket and slurmd's spool folder (which holds the sockets of the
# job steps) in a short folder of their own.
runtime=$(mktemp -d /tmp/hv-slurm.XXXXXX) || fail "can not create a folder under /tmp"
echo "$runtime" >"$dir/runtime-folder"
chmod 755 "$runtime"
mkdir -p "$runtime/spool" || fail "can not create $runtime/spool"
socket=$runtime/munge.socket

# The key of this scheduler only (munged wants it readable by its user alone).
head -c 1024 /dev/urandom >"$dir/munge/munge.key" && chmod 400 "$dir/munge/munge.key" ||
    fail "can not write the munge key"
munged --force --socket="$socket" --key-file="$dir/munge/munge.key" \
    --pid-file="$dir/munged.pid" --log-file="$dir/munged.log" --seed-file="$dir/munge/seed" ||
    fail "munged did not start: $(tail -n 3 "$dir/munged.log" 2>/dev/null)"

# The node as the hardware has it, but at most 4 CPUs and 4000 MB; in two
# partitions, the default one "debug" and "other".
memory=$(slurmd -C 2>/dev/null | sed -n 's/.*RealMemory=\([0-9]*\).*/\1/p')
[ -n "$memory" ] || memory=2000
[ "$memory" -gt 4000 ] && memory=4000
cpus=$(nproc)
[ "$cpus" -gt 4 ] && cpus=4

cat >"$dir/slurm.conf" <<EOF
ClusterName=hvtest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$runtime/spool/%n
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
SlurmctldTimeout=30
SlurmdTimeout=30
InactiveLimit=0
MinJobAge=600
KillWait=5
SchedulerParameters=sched_interval=1
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=debug Nodes=$host Default=YES MaxTime=INFINITE State=UP
PartitionName=other Nodes=$host Default=NO MaxTime=INFINITE State=UP
EOF
echo "export SLURM_CONF='$dir/slurm.conf'" >"$dir/env"
export SLURM_CONF="$dir/slurm.conf"

slurmctld -i -f "$dir/slurm.conf" || fail "slurmctld did not start: $(tail -n 5 "$dir/slurmctld.log" 2>/dev/null)"
slurmd -f "$dir/slurm.conf" -N "$host" || fail "slurmd did not start: $(tail -n 5 "$dir/slurmd.log" 2>/dev/null)"

if [ -n "$watch" ]; then
    (
        while kill -0 "$watch" 2>/dev/null; do sleep 2; done
        HV_SLURM_WATCHDOG=1 bash "$0" stop "$dir"
    ) </dev/null >/dev/null 2>&1 &
    echo $! >"$dir/watchdog.pid"
fi

# Up when the node is idle (at most 30 s).
for _ in $(seq 60); do
    state=$(sinfo -h -N -p debug -o %t 2>/dev/null)
    [ "$state" = idle ] && exit 0
    sleep 0.5
done
fail "the node did not come up (state \"$state\"): $(tail -n 5 "$dir/slurmctld.log" "$dir/slurmd.log" 2>/dev/null)"
