# shellcheck shell=bash
# Shared by the scripts of this folder; sourced, not run.

AUDIO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Each preset builds in $AUDIO_BUILD_ROOT/<preset>; the presets' own default
# is build/.
AUDIO_BUILD_ROOT=${AUDIO_BUILD_ROOT:-$AUDIO_ROOT/build}
AUDIO_JOBS=${AUDIO_JOBS:-2}

audio_build_dir() { echo "$AUDIO_BUILD_ROOT/$1"; }

audio_note() { printf '\n== %s\n' "$*"; }

# Seconds since the epoch, for the step timings.
audio_now() { date +%s; }

audio_setup() {
  if [[ "${AUDIO_SKIP_SETUP:-0}" == 1 ]]; then
    return 0
  fi
  "$AUDIO_ROOT/scripts/setup.sh"
}

# Configures (once) and builds one preset: native, windows, windows64, asan
# or tsan; further arguments name the only targets to build. With ccache
# installed, a build reuses what an earlier build of the same sources
# compiled, in this clone or another (paths are taken relative to the source
# tree).
audio_build() {
  local preset=$1
  shift
  local targets=()
  if [[ $# -gt 0 ]]; then
    targets=(--target "$@")
  fi
  local dir
  dir=$(audio_build_dir "$preset")
  if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
    export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$AUDIO_ROOT} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  fi
  if [[ ! -f "$dir/CMakeCache.txt" ]]; then
    cmake -S "$AUDIO_ROOT" --preset "$preset" -B "$dir"
  fi
  cmake --build "$dir" -j "$AUDIO_JOBS" ${targets[@]+"${targets[@]}"}
}
