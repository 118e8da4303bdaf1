#!/usr/bin/env bash
# Refuses a tree that tracks a file over 1 MiB outside tests/data: test
# outputs and built programs committed by mistake would make every clone
# carry them for good.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
limit=$((1024 * 1024))
status=0
while IFS= read -r -d '' name; do
  [[ "$name" == tests/data/* ]] && continue
  [[ -f "$name" ]] || continue
  size=$(stat -c %s -- "$name")
  if ((size > limit)); then
    echo "check-large-files: $name is $size bytes; files over 1 MiB belong in tests/data or nowhere" >&2
    status=1
  fi
done < <(git ls-files -z)
exit $status
