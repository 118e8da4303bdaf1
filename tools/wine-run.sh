#!/usr/bin/env bash
# Runs a Windows test program under wine, headless, in a wine prefix of the
# build tree; CTest's cross-compiling emulator for the Windows builds.
#
#   wine-run.sh --prefix DIR --arch win32|win64 PROGRAM.exe [ARGS...]
#
# The prefix is created on first use (wineboot takes up to a minute) under a
# lock, so that parallel tests share one. Exits 77 without running anything
# when this machine cannot run the program's kind of code at all (a kernel
# without 32-bit user mode refuses every 32-bit process, wine's own loader
# included, unless an emulator is registered for them: tools/wine-i386.sh);
# the tests mark 77 as skipped, so such a machine reports them as not run
# rather than as passed.
#
# AUDIO_WINE_TIMEOUT: seconds a program may run (default 1500).
set -euo pipefail

prefix=
arch=win32
while [[ $# -gt 0 ]]; do
  case "$1" in
    --prefix) prefix=$2; shift 2 ;;
    --prefix=*) prefix=${1#*=}; shift ;;
    --arch) arch=$2; shift 2 ;;
    --arch=*) arch=${1#*=}; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [[ $# -lt 1 || -z "$prefix" ]]; then
  echo "usage: wine-run.sh --prefix DIR [--arch win32|win64] PROGRAM [ARGS...]" >&2
  exit 2
fi

if [[ ! -f "$1" ]]; then
  echo "wine-run.sh: no program $1" >&2
  exit 1
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tools/wine-env.sh
source "$here/wine-env.sh"
audio_wine_env "$prefix" "$arch" || exit $?
audio_wine_boot || exit $?

# Output goes to files, not to the caller's pipe: wine's background processes
# inherit the descriptors, and one of them hanging (seen under emulation)
# would keep the pipe, and so the caller, waiting. The timeout bounds a
# program that hangs for the same reason.
out=$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -rf "$out"' EXIT
status=0
timeout --kill-after=30 "${AUDIO_WINE_TIMEOUT:-1500}" "$AUDIO_WINE" "$@" \
  </dev/null >"$out/stdout" 2>"$out/stderr" || status=$?
cat "$out/stdout"
cat "$out/stderr" >&2
if [[ $status -eq 124 || $status -eq 137 ]]; then
  echo "wine-run.sh: $1 did not finish within ${AUDIO_WINE_TIMEOUT:-1500} s" >&2
fi
exit $status
