#!/usr/bin/env bash
# Runs the job-array script on a throwaway single-node Slurm cluster (its own
# munged, slurmctld and slurmd, all in a temporary folder, on free local
# ports), merges the parts and compares them with a one-process scan.
# Usage: slurm_test.sh HIFUS_SCAN SOURCE_DIR
set -euo pipefail
scan=$1
source_dir=$2

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: a throwaway Slurm cluster needs root (slurmd runs jobs as their user)"
  exit 77
fi
for tool in munged mungekey slurmctld slurmd sbatch sinfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing; tools/install-deps installs it"
    exit 1
  fi
done

work=$(mktemp -d /tmp/hifus-slurm.XXXXXX)
stop_daemon() {  # by the PID its pid file names, waiting until it is gone
  local file=$1 pid
  [ -s "$file" ] || return 0
  pid=$(cat "$file")
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}
cleanup() {
  stop_daemon "$work/slurmd.pid"
  stop_daemon "$work/slurmctld.pid"
  stop_daemon "$work/munged.pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log "$work"/slurm-*.out; do [ -f "$log" ] && { echo "--- $log"; tail -20 "$log"; }; done
  exit 1
}

# munge with a key of its own
mkdir -p "$work/state" "$work/spool"
mungekey --create --keyfile "$work/munge.key" >/dev/null
chmod 0400 "$work/munge.key"
munged --force --key-file "$work/munge.key" --socket "$work/munge.socket" --pid-file "$work/munged.pid" \
  --log-file "$work/munged.log" --seed-file "$work/munged.seed" || fail "munged did not start"

read -r ctld_port slurmd_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')
host=$(hostname -s)
cat > "$work/slurm.conf" <<CONF
ClusterName=hifustest
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$work/munge.socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MpiDefault=none
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=debug Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm.conf

slurmctld -f "$SLURM_CONF" || fail "slurmctld did not start"
slurmd -f "$SLURM_CONF" || fail "slurmd did not start"
for _ in $(seq 300); do
  [ "$(sinfo -h -o %T 2>/dev/null)" = idle ] && break
  sleep 0.1
done
[ "$(sinfo -h -o %T 2>/dev/null)" = idle ] || fail "the node did not become idle"

# 40 reactions, light and heavy, one bad line
cp "$source_dir/data/Mexcess95.dat" "$work/"
lines=("16O 208Pb" "12 6 90 40" "4 2 58 28" "48Ca+238U" "28 14 144 62" "p 27Al" "86 36 197 79" "7 3 12 6"
       "64Ni 120Sn" "not a reaction")
{ echo "# reactions"; for i in $(seq 0 39); do echo "${lines[$((i % 10))]}"; done; } > "$work/reactions.txt"

cd "$work"
HIFUS_SCAN=$scan timeout 600 sbatch --wait --quiet --array=0-3 --chdir="$work" --output="$work/slurm-%a.out" \
  "$source_dir/tools/slurm/hifus-scan.sbatch" reactions.txt parts || fail "the job array failed"
status=0
"$scan" --merge -o merged.csv parts/part-*.csv 2>merge.err || status=$?
[ "$status" -eq 1 ] || fail "merge exited $status: $(cat merge.err)"
"$scan" -o whole.csv reactions.txt 2>/dev/null || true
cmp merged.csv whole.csv || fail "the merged parts differ from a one-process scan"
[ "$(wc -l < merged.csv)" -eq 41 ] || fail "merged.csv does not hold 40 rows"
echo "the merged parts equal a one-process scan"
