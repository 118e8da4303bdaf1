#!/usr/bin/env bash
# Whole-process speed and peak memory of audioconv against the tools a user
# would pick instead (ffmpeg, sox), on a 240 s stereo 44.1 kHz music-like
# signal. Each job runs ours and the peer alternately, several times, so that
# both see the same load; the table shows the medians and their ratio.
#
#   bench/compare.sh [-n RUNS] [-b BUILD_DIR] [-w WORK_DIR] [-j JOBS]
#
# RUNS defaults to 5, BUILD_DIR to build/native, JOBS to "J1 J1L J2 J3 J4 J4Q".
# J4Q is J4 with ffmpeg at the LAME quality our MP3 writer asks for (2, its
# "high" preset; ffmpeg and lame default to 3), so both do the same work.
# Needs ffmpeg, sox, lame and GNU time (/usr/bin/time).
set -euo pipefail

runs=5
build=build/native
work=${TMPDIR:-/tmp}/audio-compare
jobs="J1 J1L J2 J3 J4 J4Q"
while getopts "n:b:w:j:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    b) build=$OPTARG ;;
    w) work=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) sed -n 2,10p "$0"; exit 2 ;;
  esac
done

audioconv=$(realpath "$build/bin/audioconv" 2>/dev/null || true)
[[ -x $audioconv ]] || audioconv=$(realpath "$build/cli/audioconv" 2>/dev/null || true)
[[ -x $audioconv ]] || { echo "audioconv not found under $build" >&2; exit 1; }
for tool in ffmpeg sox lame /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
mkdir -p "$work"

# A music-like signal: a chord, a wandering tone, a bright partial and pink
# noise under a slow tremolo, different on the two channels.
make_signal() {
  local seconds=$1 out=$2
  [[ -s $out ]] && return
  sox -n -r 44100 -c 2 -b 16 "$work/tones.wav" synth "$seconds" \
    sine 220 sine 330 vol 0.25 >/dev/null
  sox -n -r 44100 -c 2 -b 16 "$work/sweep.wav" synth "$seconds" \
    sine 800:3200 sine 1200:5000 tremolo 0.3 60 vol 0.15 >/dev/null
  sox -n -r 44100 -c 2 -b 16 "$work/high.wav" synth "$seconds" \
    sine 9000 sine 7100 vol 0.05 >/dev/null
  sox -n -r 44100 -c 2 -b 16 "$work/noise.wav" synth "$seconds" \
    pinknoise pinknoise tremolo 2 40 vol 0.12 >/dev/null
  sox -m "$work/tones.wav" "$work/sweep.wav" "$work/high.wav" "$work/noise.wav" \
    -b 16 "$out" >/dev/null
  rm -f "$work/tones.wav" "$work/sweep.wav" "$work/high.wav" "$work/noise.wav"
}

make_signal 240 "$work/in240.wav"
# The long signal is the short one four times over, which is much quicker to
# make than a new one.
if [[ $jobs == *J1L* && ! -s $work/in960.wav ]]; then
  sox "$work/in240.wav" "$work/in240.wav" "$work/in240.wav" "$work/in240.wav" "$work/in960.wav"
fi
[[ -s $work/in240.mp3 ]] || lame --quiet -b 128 "$work/in240.wav" "$work/in240.mp3"
if [[ $jobs == *J1L* && ! -s $work/in960.mp3 ]]; then
  lame --quiet -b 128 "$work/in960.wav" "$work/in960.mp3"
fi

# Runs a command under GNU time; prints "wall_seconds cpu_seconds peak_kib".
measure() {
  local log=$work/time.log
  /usr/bin/time -v -o "$log" "$@" >/dev/null 2>&1 || {
    echo "failed: $*" >&2
    exit 1
  }
  awk -F': ' '
    /Elapsed \(wall clock\)/ {
      n = split($2, p, ":"); wall = 0
      for (i = 1; i <= n; ++i) wall = wall * 60 + p[i]
    }
    /User time/ { cpu += $2 }
    /System time/ { cpu += $2 }
    /Maximum resident set size/ { peak = $2 }
    END { printf "%.3f %.3f %d\n", wall, cpu, peak }' "$log"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

job_ours() {
  case $1 in
    J1) echo "--to pcm16 $work/in240.mp3 $work/ours.wav" ;;
    J1L) echo "--to pcm16 $work/in960.mp3 $work/ours.wav" ;;
    J2) echo "$work/in240.mp3 $work/ours.wav" ;;
    J3) echo "--to au $work/in240.wav $work/ours.au" ;;
    J4 | J4Q) echo "--to mp3 --kbps 128 $work/in240.wav $work/ours.mp3" ;;
  esac
}
job_peer() {
  local f="ffmpeg -nostdin -hide_banner -loglevel error -y"
  case $1 in
    J1) echo "$f -i $work/in240.mp3 -ac 1 -ar 22050 $work/peer.wav" ;;
    J1L) echo "$f -i $work/in960.mp3 -ac 1 -ar 22050 $work/peer.wav" ;;
    J2) echo "$f -i $work/in240.mp3 $work/peer.wav" ;;
    J3) echo "sox $work/in240.wav -c 1 -r 8000 -e u-law $work/peer.au" ;;
    J4) echo "$f -i $work/in240.wav -ac 1 -ar 22050 -b:a 128k $work/peer.mp3" ;;
    J4Q) echo "$f -i $work/in240.wav -ac 1 -ar 22050 -b:a 128k -compression_level 2 $work/peer.mp3" ;;
  esac
}
describe() {
  case $1 in
    J1) echo "J1 MP3 to mono 22.05 kHz PCM16 WAV, 240 s" ;;
    J1L) echo "J1 at 960 s" ;;
    J2) echo "J2 MP3 to WAV, rate and channels kept" ;;
    J3) echo "J3 WAV to mono 8 kHz mu-law AU" ;;
    J4) echo "J4 WAV to 128 kbit/s MP3, 22.05 kHz mono" ;;
    J4Q) echo "J4 with ffmpeg at LAME quality 2, as ours" ;;
  esac
}

printf '| job | ours s | peer s | ratio | ours cpu s | peer cpu s | ours MiB | peer MiB |\n'
printf '|---|---|---|---|---|---|---|---|\n'
for job in $jobs; do
  : >"$work/ours.txt"
  : >"$work/peer.txt"
  read -r -a ours <<<"$(job_ours "$job")"
  read -r -a peer <<<"$(job_peer "$job")"
  for ((i = 0; i < runs; ++i)); do
    # Alternate which one goes first so neither always gets the warm cache.
    if ((i % 2 == 0)); then
      measure "$audioconv" "${ours[@]}" >>"$work/ours.txt"
      measure "${peer[@]}" >>"$work/peer.txt"
    else
      measure "${peer[@]}" >>"$work/peer.txt"
      measure "$audioconv" "${ours[@]}" >>"$work/ours.txt"
    fi
  done
  ow=$(cut -d' ' -f1 "$work/ours.txt" | median)
  pw=$(cut -d' ' -f1 "$work/peer.txt" | median)
  oc=$(cut -d' ' -f2 "$work/ours.txt" | median)
  pc=$(cut -d' ' -f2 "$work/peer.txt" | median)
  om=$(cut -d' ' -f3 "$work/ours.txt" | median)
  pm=$(cut -d' ' -f3 "$work/peer.txt" | median)
  awk -v d="$(describe "$job")" -v ow="$ow" -v pw="$pw" -v oc="$oc" -v pc="$pc" \
    -v om="$om" -v pm="$pm" 'BEGIN {
      printf "| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.1f | %.1f |\n",
        d, ow, pw, (pw > 0 ? ow / pw : 0), oc, pc, om / 1024, pm / 1024 }'
done
