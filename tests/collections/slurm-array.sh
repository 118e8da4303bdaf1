#!/usr/bin/env bash
# The Slurm recipe (examples/slurm-array.sh) run for real on a one-node
# cluster that this script starts on this machine: munged with a key of its
# own, slurmctld and slurmd with a generated configuration on ports of their
# own, all in the work folder and stopped at the end. A job array of three
# tasks converts the list into one shared folder with one shared report; the
# checks are those of the three-shares test. Skipped (77) where the daemons
# cannot be started (not root, packages missing, no node that comes up).
#
# Usage: slurm-array.sh AUDIOCONV SOURCE_DIR WORK_DIR
AUDIOCONV=$1 SOURCE=$2 WORK=$3
source "$SOURCE/tests/collections/common.sh"
cd "$WORK"

for tool in munged mungekey slurmctld slurmd sbatch sinfo python3 sox; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done
[[ $(id -u) == 0 ]] || skip "slurmd runs jobs as their users and needs root"

cluster=$WORK/slurm
pids=()
stop_cluster() {
  local pid
  # slurmd first, so that no job step outlives it; munged last.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [[ -z ${short_socket_dir:-} ]] || rm -rf "$short_socket_dir"
}
trap stop_cluster EXIT

rm -rf "$cluster"
mkdir -m 700 "$cluster"
mkdir -m 700 "$cluster/munge" "$cluster/state" "$cluster/spool"
# A socket path must fit in 108 bytes; a deep build tree gets a short one.
socket=$cluster/munge/socket
if ((${#socket} > 100)); then
  short_socket_dir=$(mktemp -d /tmp/audio-munge.XXXXXX)
  socket=$short_socket_dir/socket
fi
mungekey -c -k "$cluster/munge/key" || skip "mungekey could not make a key"
munged -F -f -S "$socket" --key-file="$cluster/munge/key" --pid-file="$cluster/munge/pid" \
  --seed-file="$cluster/munge/seed" --log-file="$cluster/munge/log" \
  2>>"$cluster/munge/log" &
pids+=($!)

node=$(hostname -s)
port=$((26000 + RANDOM % 20000))
cat >"$cluster/slurm.conf" <<CONF
ClusterName=audioconv-test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/slurmctld.log
SlurmdLogFile=$cluster/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
SwitchType=switch/none
ReturnToService=2
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$cluster/slurm.conf
slurmctld -D -f "$SLURM_CONF" 2>>"$cluster/slurmctld.log" &
pids+=($!)
slurmd -D -f "$SLURM_CONF" 2>>"$cluster/slurmd.log" &
slurmd_pid=$!
pids+=($slurmd_pid)
up=
for _ in $(seq 120); do
  if [[ $(sinfo -h -n "$node" -o %t 2>/dev/null) == idle ]]; then
    up=1
    break
  fi
  # A daemon that gave up (in a chroot without /sys/fs/cgroup, say) is not
  # waited for.
  kill -0 "$slurmd_pid" 2>/dev/null || break
  sleep 0.5
done
if [[ -z $up ]]; then
  tail -n 20 "$cluster/slurmctld.log" "$cluster/slurmd.log" "$cluster/munge/log" >&2 || true
  if ! kill -0 "$slurmd_pid" 2>/dev/null; then
    why=$(grep -m1 -o 'error: .*' "$cluster/slurmd.log" | head -1)
    skip "slurmd did not start${why:+ ($why)}"
  fi
  skip "the one-node Slurm cluster did not come up within a minute"
fi
echo "Slurm node $node is idle"

make_collection
rm -f audioconv-*.log
export AUDIOCONV
timeout 300 sbatch --wait --quiet --array=1-3 "$SOURCE/examples/slurm-array.sh" list.txt out \
  --keep-folders src --ext mp3 || {
  cat audioconv-*.log >&2 || true
  fail "the job array failed"
}
[[ $(ls audioconv-*_[123].log | wc -l) == 3 ]] || fail "the array did not run three tasks"
mv out/report.jsonl reports/slurm.jsonl
check_collection out reports/slurm.jsonl
# A second array finds everything done.
timeout 300 sbatch --wait --quiet --array=1-3 "$SOURCE/examples/slurm-array.sh" list.txt out \
  --keep-folders src --ext mp3 || fail "the second job array failed"
[[ $(grep -c '"status":"skipped"' out/report.jsonl) == 9 ]] || fail "the second array converted again"
echo "PASS: a Slurm job array of three shares"
