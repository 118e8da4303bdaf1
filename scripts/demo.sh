#!/usr/bin/env bash
# Installs only what the library needs (compiler, CMake, libmp3lame and
# libtwolame), builds libAudio.so, the encoder libraries and audioconv
# without the tests, and converts something.
#
#   scripts/demo.sh              make a two-second stereo sine at 44100 Hz and
#                                convert it the ways the library's exports do
#   scripts/demo.sh ARGS...      run audioconv ARGS (see audioconv --help)
#
# AUDIO_SKIP_SETUP=1 skips the installation step; AUDIO_BUILD_ROOT and
# AUDIO_JOBS as for build.sh (the build tree is $AUDIO_BUILD_ROOT/demo).
# scripts/test.sh installs and builds everything else.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [[ "${1:-}" == -h || "${1:-}" == --help ]] && [[ $# -eq 1 ]]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi

# Only the packages the library and its encoder libraries are built from
# (setup.sh --demo); setup.sh without it brings the test and cross-build
# tools as well.
demo_setup() {
  [[ "${AUDIO_SKIP_SETUP:-0}" == 1 ]] && return 0
  "$AUDIO_ROOT/scripts/setup.sh" --demo
}

dir=$(audio_build_dir demo)

# Progress goes to stderr, so that audioconv's own output stays clean.
{
  demo_setup
  audio_note "build libAudio.so, the encoder libraries and audioconv in $dir"
  if [[ ! -f "$dir/CMakeCache.txt" ]]; then
    cmake -S "$AUDIO_ROOT" --preset demo -B "$dir"
  fi
  # Everything the demo preset holds (no tests), so that `cmake --install`
  # of this tree finds every file it installs.
  cmake --build "$dir" -j "$AUDIO_JOBS"
} >&2

audioconv="$dir/cli/audioconv"

if [[ $# -gt 0 ]]; then
  exec "$audioconv" "$@"
fi

out="$dir/converted"
mkdir -p "$out"
sample="$out/sample.wav"
"$dir/tools/make_sine" "$sample" 2 44100 2

echo
echo "Input: $sample"
"$audioconv" --info "$sample"

status=0
convert() {
  local output=$1
  shift
  echo
  echo "audioconv $(printf '%q ' "$@")$(basename "$sample") $(basename "$output")"
  if "$audioconv" "$@" "$sample" "$output"; then
    "$audioconv" --info "$output" | sed -n '1,5p'
    echo "Output: $output"
  else
    status=1
  fi
}

convert "$out/sample-pcm16.wav" --to pcm16
convert "$out/sample-mulaw.au" --to au
convert "$out/sample-128k.mp3" --to mp3 --kbps 128
convert "$out/sample-float.wav" --format "Float 32-bit" --rate 48000

echo
if [[ $status -eq 0 ]]; then
  echo "The converted files are in $out"
else
  echo "Some conversions failed; what was written is in $out" >&2
fi
exit $status
