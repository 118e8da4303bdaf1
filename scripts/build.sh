#!/usr/bin/env bash
# Builds Audio: the Linux library, tool and tests (native), the 32-bit
# Windows DLL and tests (windows), or the 64-bit Windows DLL and tests
# (windows64).
#
#   scripts/build.sh [native|windows|windows64|all]...   (default: native)
#
# Build trees are build/<preset> (AUDIO_BUILD_ROOT moves them); AUDIO_JOBS
# sets the parallel jobs (default 2). Nothing is installed: see setup.sh.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

presets=("$@")
[[ ${#presets[@]} -eq 0 ]] && presets=(native)
if [[ " ${presets[*]} " == *" all "* ]]; then
  presets=(native windows)
fi
for preset in "${presets[@]}"; do
  case "$preset" in
    native | windows | windows64) ;;
    -h | --help)
      sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "build.sh: unknown target '$preset' (native, windows, windows64 or all)" >&2
      exit 2
      ;;
  esac
done

for preset in "${presets[@]}"; do
  audio_note "build $preset in $(audio_build_dir "$preset")"
  audio_build "$preset"
done
