#!/bin/sh
# A Slurm job array that converts the files of a list: task K of N converts
# share K/N. Every node must reach LIST, the inputs and DIR at the same paths
# (a shared file system) and have audioconv on its PATH (or AUDIOCONV set).
#
#   sbatch --array=1-8 examples/slurm-array.sh LIST DIR [audioconv options]
#
# The array's task ids must run from 1 to N (--array=1-N), since the share
# is --shard $SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT. A task that failed
# or was killed is run again with the same command (sbatch --array=K-K ...
# reruns one share: --resume skips what exists). The record of every file is
# DIR/report.jsonl, one JSON line per input, shared by all tasks.
#
#SBATCH --job-name=audioconv
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --output=audioconv-%A_%a.log
set -eu
if [ $# -lt 2 ] || [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
  echo "usage: sbatch --array=1-N $0 LIST DIR [audioconv options]" >&2
  exit 2
fi
list=$1 out=$2
shift 2
mkdir -p "$out"
exec "${AUDIOCONV:-audioconv}" --from "$list" \
  --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" --resume \
  --report "$out/report.jsonl" -j "${SLURM_CPUS_PER_TASK:-1}" --quiet "$@" -o "$out"
