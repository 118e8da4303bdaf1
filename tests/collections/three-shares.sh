#!/usr/bin/env bash
# Three shares of one list converted at once into one folder; share 2 is
# killed with SIGKILL in the middle of a conversion and run again with
# --resume. Every output must then exist once with the bytes a single
# process writes, no temporary file may be left, and the reports together
# must name every input once as converted.
#
# Usage: three-shares.sh AUDIOCONV SOURCE_DIR WORK_DIR
AUDIOCONV=$1 SOURCE=$2 WORK=$3
source "$SOURCE/tests/collections/common.sh"
cd "$WORK"
make_collection

# Started directly (not through a function, whose subshell would get the
# signals), so that $! is the audioconv process.
options=(--from list.txt --keep-folders src --ext mp3 -j 1 -q --resume -o out)
"$AUDIOCONV" "${options[@]}" --shard 1/3 --report reports/1.jsonl &
first=$!
"$AUDIOCONV" "${options[@]}" --shard 2/3 --report reports/2.jsonl &
second=$!
"$AUDIOCONV" "${options[@]}" --shard 3/3 --report reports/3.jsonl &
third=$!

# Stop share 2 once it has finished a file and is writing its next one: while
# it is stopped its temporary file can be seen, and then it is killed.
caught=
shopt -s nullglob
while kill -0 "$second" 2>/dev/null; do
  [[ -s reports/2.jsonl ]] || { sleep 0.002; continue; }
  temps=(out/*/.*.audioconv-*-"$second"-*)
  ((${#temps[@]} > 0)) || { sleep 0.002; continue; }
  kill -STOP "$second"
  temps=(out/*/.*.audioconv-*-"$second"-*)
  if ((${#temps[@]} > 0)); then
    kill -KILL "$second"
    caught=${temps[0]}
    break
  fi
  kill -CONT "$second"
done
wait "$first" || fail "share 1 failed"
wait "$third" || fail "share 3 failed"
wait "$second" && fail "share 2 ended before it could be killed in the middle"
[[ -n $caught && -f $caught ]] || fail "share 2 left no temporary file"
echo "share 2 killed while writing $caught"
[[ $(find out -type f -name '*.mp3' ! -name '.*' | wc -l) -lt 9 ]] || fail "nothing was left to do"

rerun=$("$AUDIOCONV" --from list.txt --keep-folders src --ext mp3 -j 1 --resume --shard 2/3 \
  --report reports/2-again.jsonl -o out) || fail "the rerun of share 2 failed"
echo "$rerun"
grep -qF "removed $caught, left by an ended process" <<<"$rerun" ||
  fail "the rerun did not remove $caught"
grep -q "skipped" reports/2-again.jsonl || fail "the rerun skipped nothing"
check_collection out reports/1.jsonl reports/2.jsonl reports/3.jsonl reports/2-again.jsonl
echo "PASS: three shares, one killed and resumed"
