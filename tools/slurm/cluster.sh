#!/bin/sh
# A single-node Slurm cluster of its own, for the cluster tests: munged,
# slurmctld and slurmd run from files under one folder, on ports found
# free, with a node and cluster name of their own, so that two of them
# (two checks on one machine) never meet, and neither touches /etc/slurm
# or a munged of the system.
#
#   tools/slurm/cluster.sh run COMMAND...  a cluster in a new temporary
#       folder, COMMAND run with TOLMAVEN_TEST_SLURM_CONF naming its
#       slurm.conf, and the cluster stopped on any exit (success, failure,
#       interrupt), nothing of it left running; says how long the start,
#       COMMAND and the stop took, and exits with COMMAND's status.
#   tools/slurm/cluster.sh start DIR       the cluster in the new folder DIR
#   tools/slurm/cluster.sh stop DIR        stops it, and every process left
#                                          that names DIR
#
# The daemons need root (slurmd runs each job as the user who sent it, and
# munged runs as the user munge). Debian's slurm-wlm and munge provide them.
set -eu

die() {
  echo "cluster.sh: $*" >&2
  exit 1
}

now() {
  date +%s.%N
}

seconds_since() {
  awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'
}

# Runs the command "$2..." until it succeeds, for at most $1 seconds.
wait_until() {
  limit=$1
  shift
  since=$(now)
  until "$@" >/dev/null 2>&1; do
    awk -v a="$since" -v b="$(now)" -v l="$limit" 'BEGIN { exit !(b - a > l) }' &&
      return 1
    sleep 0.1
  done
}

# The TCP ports in use on this machine, in any state, in decimal.
ports_in_use() {
  for table in /proc/net/tcp /proc/net/tcp6; do
    [ -r "$table" ] && awk 'NR > 1 { split($2, a, ":"); print a[2] }' "$table"
  done | while read -r hex; do printf '%d\n' "0x$hex"; done
}

# Two distinct ports that nothing uses now, at random among 20000-59999, so
# that another cluster started at the same time hardly ever draws the same.
free_ports() {
  used=$(ports_in_use)
  shuf -i 20000-59999 | while read -r port; do
    echo "$used" | grep -qx "$port" || echo "$port"
  done | head -n 2
}

pid_of() {
  [ -s "$1" ] && cat "$1"
}

# Whether process $1 runs: a process that has exited but is not yet reaped
# (its parent, once it daemonized, is whatever init this machine has) does
# not.
alive() {
  [ -n "$1" ] && kill -0 "$1" 2>/dev/null &&
    ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}

not_alive() {
  ! alive "$1"
}

# The processes of the cluster in folder $1: its daemons (whose command
# lines name the folder), slurmctld's helper and slurmd's job steps, and
# the jobs (whose environments name it).
processes_of() {
  for pid in $(files_naming "$1" cmdline); do
    case "$(command_of "$pid")" in munged | slurmctld | slurmd) echo "$pid" ;; esac
  done
  for pid in $(files_naming "$1" environ); do
    case "$(command_of "$pid")" in
      slurmscriptd | slurmstepd) echo "$pid" ;;
      *) grep -qz '^SLURM_JOB_ID=' "/proc/$pid/environ" 2>/dev/null && echo "$pid" ;;
    esac
  done
  return 0
}

# The processes whose /proc file $2 (a list of NUL-terminated strings) has
# one with $1.
files_naming() {
  grep -lzF -- "$1" /proc/[0-9]*/"$2" 2>/dev/null | cut -d/ -f3 || true
}

command_of() {
  cat "/proc/$1/comm" 2>/dev/null || true
}

# SIGTERM to the processes $2..., then SIGKILL to those still running
# after $1 seconds.
terminate() {
  limit=$1
  shift
  [ $# -gt 0 ] || return 0
  kill "$@" 2>/dev/null || true
  for pid; do
    wait_until "$limit" not_alive "$pid" || kill -9 "$pid" 2>/dev/null || true
  done
}

write_slurm_conf() {
  dir=$1
  cat >"$dir/slurm.conf" <<EOF
ClusterName=$(cat "$dir/name")
SlurmctldHost=$(hostname -s)(127.0.0.1)
SlurmctldPort=$2
SlurmdPort=$3
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$dir/jobs.log
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
# The node may claim more CPUs than the machine has without being drained.
SlurmdParameters=config_overrides
# Jobs start as soon as they are sent, not up to seconds later.
SchedulerParameters=batch_sched_delay=0,bf_interval=1
MpiDefault=none
ReturnToService=2
MailProg=/bin/true
NodeName=$(cat "$dir/name") NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=check Nodes=$(cat "$dir/name") Default=YES MaxTime=INFINITE State=UP
EOF
}

start_munged() {
  dir=$1
  mkdir -p "$dir/munge"
  mungekey --create --keyfile="$dir/munge/key" >/dev/null
  chown -R munge:munge "$dir/munge"
  chmod 0755 "$dir/munge"
  chmod 0400 "$dir/munge/key"
  runuser -u munge -- munged --socket="$dir/munge/socket" --key-file="$dir/munge/key" \
    --pid-file="$dir/munge/pid" --log-file="$dir/munge/log" --seed-file="$dir/munge/seed"
  wait_until 30 sh -c "munge -n -S '$dir/munge/socket' | unmunge -S '$dir/munge/socket'" ||
    die "munged does not answer (see $dir/munge/log)"
}

node_idle() {
  [ "$(SLURM_CONF="$1/slurm.conf" sinfo -h -N -o %T)" = idle ]
}

# slurmctld and slurmd on two free ports; when one fails to start (a port
# taken between the look and the start, say), they start again on others.
start_slurm() {
  dir=$1
  for attempt in 1 2 3; do
    set -- $(free_ports)
    write_slurm_conf "$dir" "$1" "$2"
    # The daemons' environments name the folder too, and so do those of
    # the processes they start.
    SLURM_CONF="$dir/slurm.conf" slurmctld -f "$dir/slurm.conf"
    if wait_until 30 env SLURM_CONF="$dir/slurm.conf" scontrol ping; then
      SLURM_CONF="$dir/slurm.conf" slurmd -f "$dir/slurm.conf" -N "$(cat "$dir/name")"
      wait_until 30 node_idle "$dir" && return 0
    fi
    echo "cluster.sh: the cluster did not start on ports $1 and $2 (attempt $attempt):" >&2
    tail -n 5 "$dir/slurmctld.log" "$dir/slurmd.log" >&2 2>/dev/null || true
    stop_slurm "$dir"
    rm -rf "$dir/state" "$dir/spool" && mkdir "$dir/state" "$dir/spool"
  done
  die "the cluster did not start (logs in $dir)"
}

stop_slurm() {
  dir=$1
  if [ -s "$dir/slurm.conf" ] && alive "$(pid_of "$dir/slurmctld.pid")"; then
    SLURM_CONF="$dir/slurm.conf" scancel --quiet --user="$(id -un)" 2>/dev/null || true
    wait_until 10 sh -c "[ -z \"\$(SLURM_CONF='$dir/slurm.conf' squeue -h)\" ]" || true
  fi
  terminate 10 $(pid_of "$dir/slurmd.pid") $(pid_of "$dir/slurmctld.pid")
}

start_cluster() {
  dir=$1
  [ "$(id -u)" = 0 ] || die "the cluster's daemons run as root; run this as root"
  for program in munged mungekey slurmctld slurmd sinfo; do
    command -v "$program" >/dev/null || die "$program is missing (Debian: slurm-wlm, munge)"
  done
  mkdir -p "$dir"
  [ -z "$(ls -A "$dir")" ] || die "$dir must be a new or empty folder"
  chmod 0755 "$dir"
  mkdir "$dir/state" "$dir/spool"
  # A name of this cluster's alone, for the cluster and its node.
  echo "tolmaven-$(od -An -N4 -tx4 /dev/urandom | tr -d ' ')" >"$dir/name"
  start_munged "$dir"
  start_slurm "$dir"
}

stop_cluster() {
  dir=$1
  cluster=$(processes_of "$dir")
  stop_slurm "$dir"
  terminate 10 $(pid_of "$dir/munge/pid")
  # Whatever is left that names the folder (a daemon stopped before it
  # wrote its pid file, a job step that outlived slurmd).
  terminate 5 $(processes_of "$dir")
  left=$(processes_of "$dir")
  [ -z "$left" ] || die "still running after the stop: $left"
  # Stopped processes stay in the process table until this machine's init
  # reaps them; wait for that too, so that nothing of the cluster shows.
  wait_until 10 reaped $cluster || echo "cluster.sh: not yet reaped:" $cluster >&2
}

reaped() {
  for pid; do
    [ ! -e "/proc/$pid" ] || return 1
  done
}

run_with_cluster() {
  dir=$(mktemp -d "${TMPDIR:-/tmp}/tolmaven-slurm.XXXXXX")
  status=0
  command_pid=
  trap 'finish' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  started=$(now)
  start_cluster "$dir"
  echo "cluster $(cat "$dir/name") started in $(seconds_since "$started") s" \
    "(slurm.conf in $dir)"
  started=$(now)
  # In the background, so that a signal to this shell stops the wait at
  # once (and the command with the cluster), not only once it has ended.
  TOLMAVEN_TEST_SLURM_CONF="$dir/slurm.conf" "$@" &
  command_pid=$!
  wait "$command_pid" || status=$?
  command_pid=
  echo "cluster tests: $(seconds_since "$started") s"
}

# On any exit of run: the cluster stopped, the folder removed, and the
# command's status (or the stop's failure) returned.
finish() {
  code=$?
  [ "$status" = 0 ] || code=$status
  trap - EXIT INT TERM HUP
  stopping=$(now)
  terminate 10 $command_pid
  if stop_cluster "$dir"; then
    echo "cluster stopped in $(seconds_since "$stopping") s; nothing of it is running"
    rm -rf "$dir"
  else
    code=1
  fi
  exit "$code"
}

[ $# -ge 2 ] || die "usage: cluster.sh run COMMAND... | start DIR | stop DIR"
command=$1
shift
case "$command" in
  run) run_with_cluster "$@" ;;
  start) start_cluster "$1" ;;
  stop) stop_cluster "$1" ;;
  *) die "unknown command $command" ;;
esac
