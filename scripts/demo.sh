#!/usr/bin/env bash
# Installs what is missing, builds the Linux library and audioconv, and
# converts something.
#
#   scripts/demo.sh              make a two-second stereo sine at 44100 Hz and
#                                convert it the ways the library's exports do
#   scripts/demo.sh ARGS...      run audioconv ARGS (see audioconv --help)
#
# AUDIO_SKIP_SETUP=1 skips the installation step; AUDIO_BUILD_ROOT and
# AUDIO_JOBS as for build.sh.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [[ "${1:-}" == -h || "${1:-}" == --help ]] && [[ $# -eq 1 ]]; then
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi

# Progress goes to stderr, so that audioconv's own output stays clean.
{
  audio_setup
  audio_note "build native in $(audio_build_dir native)"
  audio_build native
} >&2

dir=$(audio_build_dir native)
audioconv="$dir/cli/audioconv"

if [[ $# -gt 0 ]]; then
  exec "$audioconv" "$@"
fi

out="$dir/demo"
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
