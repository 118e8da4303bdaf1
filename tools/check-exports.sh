#!/usr/bin/env bash
# Checks that a built library exports exactly the names of a module
# definition file, undecorated, with every "alias=target" line resolving to
# the target's address; for a DLL also that it imports system DLLs only (the
# runtime is linked in, so the DLL needs nothing beside it).
#
#   check-exports.sh --def Audio.def --objdump OBJDUMP Audio.dll
#   check-exports.sh --def Audio.def --nm NM libAudio.so
set -euo pipefail

def='' objdump='' nm=''
while [[ $# -gt 1 ]]; do
  case "$1" in
    --def) def=$2; shift 2 ;;
    --objdump) objdump=$2; shift 2 ;;
    --nm) nm=$2; shift 2 ;;
    *) break ;;
  esac
done
library=${1:-}
if [[ -z "$def" || -z "$library" || (-z "$objdump" && -z "$nm") ]]; then
  sed -n '7,8p' "$0" | sed 's/^# /usage: /' >&2
  exit 2
fi

fail=0
problem() {
  echo "check-exports: $*" >&2
  fail=1
}

# Names and aliases of the EXPORTS section.
declare -A alias_of=()
expected=()
in_exports=0
while IFS= read -r line; do
  line=${line%%;*}
  read -r line <<<"$line" || true
  [[ -z "$line" ]] && continue
  if [[ "$line" == EXPORTS ]]; then
    in_exports=1
    continue
  fi
  [[ $in_exports -eq 1 ]] || continue
  name=${line%%=*}
  name=${name%% *}
  expected+=("$name")
  if [[ "$line" == *=* ]]; then
    target=${line#*=}
    alias_of[$name]=${target%% *}
  fi
done <"$def"

declare -A address=()
if [[ -n "$objdump" ]]; then
  dump=$("$objdump" -p "$library")
  # "[   2] +base[   3] 19e0 Export RVA" by index, then "[   2] name".
  declare -A rva=()
  while read -r index value; do
    rva[$index]=$value
  done < <(sed -n '/^Export Address Table --/,/^$/p' <<<"$dump" |
    sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] +base\[ *[0-9]*\] *\([0-9a-fA-F]*\) .*/\1 \2/p')
  while read -r index name; do
    address[$name]=${rva[$index]:-?}
  done < <(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
    sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] \(.*\)$/\1 \2/p')

  # Windows' own DLLs, present on every system.
  while read -r dll; do
    case "${dll,,}" in
      kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ntdll.dll | api-ms-win-*) ;;
      *) problem "$library imports $dll, which a host would have to ship beside it" ;;
    esac
  done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
else
  while read -r value _ name; do
    address[$name]=$value
  done < <("$nm" -D --defined-only "$library")
fi

actual=$(printf '%s\n' "${!address[@]}" | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [[ "$actual" != "$wanted" ]]; then
  problem "$library exports differ from $def (< expected, > exported):"
  diff <(echo "$wanted") <(echo "$actual") | grep '^[<>]' >&2 || true
fi

for name in "${!alias_of[@]}"; do
  target=${alias_of[$name]}
  if [[ -z "${address[$name]:-}" || "${address[$name]}" != "${address[$target]:-}" ]]; then
    problem "$name is not the same function as $target (${address[$name]:-none} vs ${address[$target]:-none})"
  fi
done

if [[ $fail -ne 0 ]]; then
  exit 1
fi
echo "check-exports: $library exports exactly: $(echo $actual)"
