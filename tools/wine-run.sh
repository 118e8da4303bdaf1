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
# included); the tests mark 77 as skipped, so such a machine reports them as
# not run rather than as passed.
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
exec "$AUDIO_WINE" "$@"
