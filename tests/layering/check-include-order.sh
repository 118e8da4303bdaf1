#!/usr/bin/env bash
# Fails when a source folder includes a header from a folder above it or
# beside it. From the top down:
#
#   cli > api > encoders, formats/* > decoder, morphs > core > platform
#
# A file may include headers of its own folder and of folders on a lower
# level only. Folders on one level (encoders and each formats/ folder;
# decoder and morphs) stay independent of each other, and no source folder
# includes tests/, bench/, fuzz/ or tools/. The tool (cli) reaches the
# decoder and the encoders only through the library's interfaces: it
# includes nothing from decoder/ or encoders/. Every offending include is
# printed as: file:line: includes "header" (folder may not include folder).
#
# Usage: check-include-order.sh [source tree]   (default: this repository)
set -euo pipefail

root=${1:-"$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"}
cd "$root"

folders=(cli api encoders formats decoder morphs core platform)
present=()
for folder in "${folders[@]}"; do
  [[ -d $folder ]] && present+=("$folder")
done
[[ ${#present[@]} -gt 0 ]] || { echo "no source folders under $root" >&2; exit 2; }

grep -rnE --include='*.h' --include='*.hpp' --include='*.c' --include='*.cpp' \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/' "${present[@]}" |
  LC_ALL=C sort -t: -k1,1 -k2,2n |
  awk '
    BEGIN {
      level["platform"] = 0; level["core"] = 1; level["decoder"] = 2; level["morphs"] = 2
      level["encoders"] = 3; level["formats"] = 3; level["api"] = 4; level["cli"] = 5
      outside["tests"] = 1; outside["bench"] = 1; outside["fuzz"] = 1; outside["tools"] = 1
      # Lower folders that a folder may not reach past the ones between.
      cliSkips = "decoder encoders"
    }
    function skipped(from, to) {
      return from == "cli" && index(" " cliSkips " ", " " to " ") > 0
    }
    # The folder a path lies in: its first part, or formats/<name>.
    function folder(path,   parts) {
      split(path, parts, "/")
      return parts[1] == "formats" ? parts[1] "/" parts[2] : parts[1]
    }
    function top(path,   parts) {
      split(path, parts, "/")
      return parts[1]
    }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      header = rest; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
      from = folder(file); to = folder(header)
      if (to == from) next
      if (top(header) in level) {
        if (level[top(header)] < level[top(file)] && !skipped(top(file), top(header))) next
      } else if (!(top(header) in outside)) {
        next  # not a folder of this tree
      }
      printf "%s:%s: includes \"%s\" (%s may not include %s)\n", file, line, header, from, to
      bad++
    }
    END {
      if (bad > 0) {
        printf "%d include(s) against the folder order\n", bad
        exit 1
      }
    }'
