# Shared by the collection scripts: a small collection, the reference batch
# and the checks every recipe must pass. Sourced with AUDIOCONV, SOURCE and
# WORK set.
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}

# src/ holds nine two-second stereo files in two folders, with the same file
# names in both; list.txt names them all.
make_collection() {
  rm -rf src ref out reports list.txt
  mkdir -p src/one src/two reports
  local i
  for i in 1 2 3 4 5; do
    sox -R -n -r 44100 -c 2 -b 16 "src/one/tone $i.wav" synth 2 sine $((200 * i)) sine $((300 * i))
  done
  for i in 1 2 3 4; do
    sox -R -n -r 44100 -c 2 -b 16 "src/two/tone $i.wav" synth 2 square $((150 * i)) gain -6
  done
  find src -name '*.wav' | sort >list.txt
  # The outputs of one process converting the whole list, one file at a time.
  "$AUDIOCONV" --from list.txt --keep-folders src --ext mp3 -j 1 -q -o ref
  [[ $(find ref -type f | wc -l) == 9 ]] || fail "the reference batch did not make nine files"
}

# Every output exists once and has the reference's bytes, no temporary file
# is left, and the reports name every input of the list once as converted and
# otherwise only as skipped.
check_collection() {
  local out=$1
  shift
  diff -r ref "$out" || fail "the outputs in $out differ from one process's batch"
  local left
  left=$(find "$out" -name '*audioconv-*')
  [[ -z $left ]] || fail "temporary files left: $left"
  python3 - list.txt "$@" <<'PY' || fail "the reports do not account for every input"
import collections, json, sys
inputs = [line.rstrip("\n") for line in open(sys.argv[1]) if line.strip()]
converted = collections.Counter()
for report in sys.argv[2:]:
    for line in open(report):
        entry = json.loads(line)
        if entry["status"] == "converted":
            converted[entry["input"]] += 1
        elif entry["status"] != "skipped":
            sys.exit("%s: %s" % (report, line))
for name in inputs:
    if converted[name] != 1:
        sys.exit("%s converted %d times" % (name, converted[name]))
if set(converted) != set(inputs):
    sys.exit("converted beyond the list: %s" % (set(converted) - set(inputs)))
PY
}
