#!/usr/bin/env bash
# The include-order check must fail on a tree with violations and name each
# one: the fixture holds one of every kind (upward, beside on one level,
# into tests/) among includes that are allowed.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
output=$("$here/check-include-order.sh" "$here/fixture")
status=$?
if [[ $status -ne 1 ]]; then
  echo "the check exited $status on the fixture; expected 1"
  exit 1
fi
if ! diff -u "$here/fixture-expected.txt" <(printf '%s\n' "$output"); then
  echo "the check reported other includes than the fixture holds"
  exit 1
fi
echo "the check found all $(($(wc -l <"$here/fixture-expected.txt") - 1)) violations"
