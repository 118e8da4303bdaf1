#!/bin/sh
# Converts the files of a list on the machines of a GNU parallel login file,
# one share of the list per machine, and keeps a record of every file.
#
#   examples/parallel-ssh.sh NODES LIST DIR [audioconv options]
#
# NODES is a --sshloginfile for GNU parallel: one ssh login per line
# ("node07", "user@node07", "ssh -p 2222 node07"). Every machine must reach
# LIST, the inputs and DIR at the same paths (a shared file system, e.g.
# NFS) and run this folder's path as it is here; audioconv must be on its
# PATH (or set AUDIOCONV to its path). Relative names in LIST are taken from
# this folder. The record is DIR/report.jsonl, one JSON line per input.
#
# A node that dies leaves its share unfinished: run the same command again.
# --resume skips what exists and removes what the dead process left, and
# the exit status is 0 only when every share ended without a failed input.
#
# Example: convert a corpus to 16 kHz mono WAV, keeping its folders:
#   find /data/corpus -name '*.mp3' >/data/list.txt
#   examples/parallel-ssh.sh nodes.txt /data/list.txt /data/16k \
#     --keep-folders /data/corpus --ext wav --rate 16000 --channels 1
set -eu
if [ $# -lt 3 ]; then
  echo "usage: $0 NODES LIST DIR [audioconv options]" >&2
  exit 2
fi
nodes=$1 list=$2 out=$3
shift 3
# One share per login: blank lines and comments are not logins.
shares=$(grep -c -v -e '^[[:space:]]*$' -e '^[[:space:]]*#' "$nodes")
mkdir -p "$out"
seq 1 "$shares" |
  parallel --will-cite --sshloginfile "$nodes" --jobs 1 --workdir "$PWD" --quote \
    "${AUDIOCONV:-audioconv}" --from "$list" --shard "{}/$shares" --resume \
    --report "$out/report.jsonl" --quiet "$@" -o "$out"
