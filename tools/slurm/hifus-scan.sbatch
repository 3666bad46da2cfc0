#!/usr/bin/env bash
#SBATCH --job-name=hifus-scan
#SBATCH --cpus-per-task=1
#
# One shard of a reaction list per array task:
#   sbatch --array=0-N-1 tools/slurm/hifus-scan.sbatch REACTIONS OUTDIR
#   hifus-scan --merge -o OUT.csv OUTDIR/part-*.csv
# Each task writes OUTDIR/part-I.csv; a requeued or resubmitted task resumes
# its part instead of starting over. More CPUs per task (sbatch -c K) become
# worker threads. HIFUS_SCAN names the program when it is not on the PATH.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: sbatch --array=0-N-1 $0 REACTIONS OUTDIR" >&2
  exit 2
fi
reactions=$1
outdir=$2

if [ -z "${SLURM_ARRAY_TASK_ID:-}" ] || [ -z "${SLURM_ARRAY_TASK_COUNT:-}" ]; then
  echo "hifus-scan.sbatch: not an array task; submit with sbatch --array=0-N-1" >&2
  exit 2
fi
# The shard count is the task count, so the indices must be 0..N-1.
if [ "${SLURM_ARRAY_TASK_MIN:-0}" -ne 0 ] || [ "${SLURM_ARRAY_TASK_MAX:-0}" -ne $((SLURM_ARRAY_TASK_COUNT - 1)) ]; then
  echo "hifus-scan.sbatch: array indices must be 0-$((SLURM_ARRAY_TASK_COUNT - 1)) without gaps" >&2
  exit 2
fi

mkdir -p "$outdir"
status=0
"${HIFUS_SCAN:-hifus-scan}" -j "${SLURM_CPUS_PER_TASK:-1}" \
  --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" --resume \
  -o "$outdir/part-$SLURM_ARRAY_TASK_ID.csv" "$reactions" || status=$?
# Exit 1 means lines that are no reaction: their rows are in the part, and the
# merge counts them again. Only a scan that could not run fails the task.
[ "$status" -eq 1 ] && exit 0
exit "$status"
