#!/usr/bin/env bash
# Reading a 240 s MP3 into float samples, on one core: the general
# interface's audioReadFloat against libsndfile's sf_readf_float (which
# decodes MP3 through mpg123) and against `ffmpeg -threads 1 -f f32le -`.
# Whole processes, run alternately, pinned with taskset; medians of the
# wall-clock seconds and of user+system CPU seconds.
#
#   bench/read-float.sh [-n RUNS] [-b BUILD_DIR] [-w WORK_DIR] [-c CORE]
#
# Needs cc, pkg-config, libsndfile1-dev, sox, lame, ffmpeg, taskset and GNU
# time; the build tree's libAudio.so (scripts/build.sh native).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=5
build=$root/build/native
work=${TMPDIR:-/tmp}/audio-read-float
core=0
while getopts n:b:w:c: option; do
  case $option in
    n) runs=$OPTARG ;;
    b) build=$(realpath "$OPTARG") ;;
    w) work=$OPTARG ;;
    c) core=$OPTARG ;;
    *) sed -n 2,12p "$0"; exit 2 ;;
  esac
done
for tool in cc pkg-config sox lame ffmpeg taskset /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
pkg-config --exists sndfile || { echo "libsndfile1-dev is missing" >&2; exit 1; }
mkdir -p "$work"

cc -O2 -I "$root/api" "$root/bench/ReadFloatHost.c" -L "$build" -lAudio \
  -Wl,-rpath,"$build" -o "$work/read-ours"
cc -O2 "$root/bench/SndfileReadFloat.c" $(pkg-config --cflags --libs sndfile) \
  -o "$work/read-sndfile"
if [[ ! -s $work/in240.mp3 ]]; then
  sox -n -r 44100 -c 2 -b 16 "$work/in240.wav" synth 240 sine 200-4000 pinknoise gain -6
  lame --quiet -b 128 "$work/in240.wav" "$work/in240.mp3"
fi
mp3=$work/in240.mp3

# "wall cpu" of one pinned run.
measure() {
  /usr/bin/time -f '%e %U %S' -o "$work/time" taskset -c "$core" "$@" >/dev/null 2>&1
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A wall cpu
names=(ours sndfile ffmpeg)
for ((run = 0; run < runs; ++run)); do
  for name in "${names[@]}"; do
    case $name in
      ours) command=("$work/read-ours" "$mp3") ;;
      sndfile) command=("$work/read-sndfile" "$mp3") ;;
      ffmpeg) command=(ffmpeg -v quiet -threads 1 -i "$mp3" -f f32le -) ;;
    esac
    read -r w c < <(measure "${command[@]}")
    wall[$name]+="$w "
    cpu[$name]+="$c "
  done
done
printf '%-8s %8s %8s %12s\n' reader "wall s" "cpu s" "wall / ours"
ours_wall=$(tr ' ' '\n' <<<"${wall[ours]}" | sed '/^$/d' | median)
for name in "${names[@]}"; do
  w=$(tr ' ' '\n' <<<"${wall[$name]}" | sed '/^$/d' | median)
  c=$(tr ' ' '\n' <<<"${cpu[$name]}" | sed '/^$/d' | median)
  printf '%-8s %8.2f %8.2f %12.2f\n' "$name" "$w" "$c" "$(awk -v a="$w" -v b="$ours_wall" 'BEGIN { print a / b }')"
done
