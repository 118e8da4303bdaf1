#!/usr/bin/env bash
# Whole-process speed and peak memory of audioconv against the tools a user
# would pick instead (ffmpeg, sox, mpg123, lame), on a 240 s stereo 44.1 kHz
# music-like signal (and a lame 128 kbit/s MP3 of it). Each job runs ours
# and the peer alternately, several times, so that both see the same load:
# free (all cores) and pinned to one core (taskset -c 0). The table shows the
# medians and three ratios, ours over the peer: wall-clock, CPU time (user +
# system) and wall-clock on one core, the figure a collection converted on
# every core at once follows. It ends with the share of the machine's time
# the host took away (steal) during the run: a run with much of it is not one
# to quote.
#
#   bench/compare.sh [-n RUNS] [-b BUILD_DIR] [-w WORK_DIR] [-j JOBS]
#
# RUNS defaults to 5, BUILD_DIR to build/native, JOBS to every job:
# "J1 J1L J2 J2M J3 J4 J4Q J4L B8".
#   J1   MP3 to mono 22.05 kHz 16-bit WAV (audioWAV2PCM16), vs ffmpeg
#   J1L  the same at 960 s
#   J2   MP3 to WAV, rate and channels kept, vs ffmpeg
#   J2M  the same vs mpg123
#   J3   WAV to mono 8 kHz mu-law AU, vs sox
#   J4   WAV to 128 kbit/s MP3 at 22.05 kHz mono, vs ffmpeg (LAME quality 3)
#   J4Q  the same with ffmpeg at LAME quality 2, the quality our writer asks for
#   J4L  the same vs lame -q 2
#   B8   eight 240 s MP3s to mono 22.05 kHz 16-bit WAV, audioconv -j 2 -o DIR
#        vs xargs -P 2 over ffmpeg
# Needs ffmpeg, sox, mpg123, lame, taskset and GNU time (/usr/bin/time).
set -euo pipefail

runs=5
build=build/native
work=${TMPDIR:-/tmp}/audio-compare
jobs="J1 J1L J2 J2M J3 J4 J4Q J4L B8"
while getopts "n:b:w:j:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    b) build=$OPTARG ;;
    w) work=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) sed -n 2,29p "$0"; exit 2 ;;
  esac
done

audioconv=$(realpath "$build/bin/audioconv" 2>/dev/null || true)
[[ -x $audioconv ]] || audioconv=$(realpath "$build/cli/audioconv" 2>/dev/null || true)
[[ -x $audioconv ]] || { echo "audioconv not found under $build" >&2; exit 1; }
for tool in ffmpeg sox mpg123 lame taskset xargs /usr/bin/time; do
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
# The batch: eight files, the same MP3 under eight names.
if [[ $jobs == *B8* ]]; then
  mkdir -p "$work/batch" "$work/batch-ours" "$work/batch-peer"
  for i in 1 2 3 4 5 6 7 8; do
    [[ -s $work/batch/song$i.mp3 ]] || cp "$work/in240.mp3" "$work/batch/song$i.mp3"
  done
fi

# Runs a command under GNU time, pinned to one core when the first argument
# is "pinned"; prints "wall_seconds cpu_seconds peak_kib".
measure() {
  local log=$work/time.log pin=()
  if [[ $1 == pinned ]]; then pin=(taskset -c 0); fi
  shift
  /usr/bin/time -v -o "$log" "${pin[@]}" "$@" >/dev/null 2>&1 || {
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

# The batch commands write into fresh folders each time.
batch_ours() {
  rm -f "$work"/batch-ours/*
  "$audioconv" -q --to pcm16 --ext wav -j 2 -o "$work/batch-ours" "$work"/batch/song*.mp3
}
batch_peer() {
  rm -f "$work"/batch-peer/*
  printf '%s\n' "$work"/batch/song*.mp3 | xargs -P 2 -I{} sh -c \
    'ffmpeg -nostdin -hide_banner -loglevel error -y -i "$1" -ac 1 -ar 22050 "$2/$(basename "$1" .mp3).wav"' \
    sh {} "$work/batch-peer"
}
export -f batch_ours batch_peer
export audioconv work

job_ours() {
  case $1 in
    J1) echo "$audioconv --to pcm16 $work/in240.mp3 $work/ours.wav" ;;
    J1L) echo "$audioconv --to pcm16 $work/in960.mp3 $work/ours.wav" ;;
    J2 | J2M) echo "$audioconv $work/in240.mp3 $work/ours.wav" ;;
    J3) echo "$audioconv --to au $work/in240.wav $work/ours.au" ;;
    J4 | J4Q | J4L) echo "$audioconv --to mp3 --kbps 128 $work/in240.wav $work/ours.mp3" ;;
    B8) echo "bash -c batch_ours" ;;
  esac
}
job_peer() {
  local f="ffmpeg -nostdin -hide_banner -loglevel error -y"
  case $1 in
    J1) echo "$f -i $work/in240.mp3 -ac 1 -ar 22050 $work/peer.wav" ;;
    J1L) echo "$f -i $work/in960.mp3 -ac 1 -ar 22050 $work/peer.wav" ;;
    J2) echo "$f -i $work/in240.mp3 $work/peer.wav" ;;
    J2M) echo "mpg123 -q -w $work/peer.wav $work/in240.mp3" ;;
    J3) echo "sox $work/in240.wav -c 1 -r 8000 -e u-law $work/peer.au" ;;
    J4) echo "$f -i $work/in240.wav -ac 1 -ar 22050 -b:a 128k $work/peer.mp3" ;;
    J4Q) echo "$f -i $work/in240.wav -ac 1 -ar 22050 -b:a 128k -compression_level 2 $work/peer.mp3" ;;
    J4L) echo "lame --quiet -q 2 -b 128 -m m --resample 22.05 $work/in240.wav $work/peer.mp3" ;;
    B8) echo "bash -c batch_peer" ;;
  esac
}
describe() {
  case $1 in
    J1) echo "J1 MP3 to mono 22.05 kHz PCM16 WAV, 240 s | ffmpeg" ;;
    J1L) echo "J1 at 960 s | ffmpeg" ;;
    J2) echo "J2 MP3 to WAV, rate and channels kept | ffmpeg" ;;
    J2M) echo "J2 | mpg123" ;;
    J3) echo "J3 WAV to mono 8 kHz mu-law AU | sox" ;;
    J4) echo "J4 WAV to 128 kbit/s MP3, 22.05 kHz mono | ffmpeg (q 3)" ;;
    J4Q) echo "J4 | ffmpeg at LAME q 2, as ours" ;;
    J4L) echo "J4 | lame -q 2" ;;
    B8) echo "B8 eight 240 s MP3s to mono 22.05 kHz PCM16, -j 2 | xargs -P 2 ffmpeg" ;;
  esac
}

# The host's share of the time: the steal column of /proc/stat's cpu line
# against all columns.
# (Guest time is already counted in user time.)
cpu_times() { awk '/^cpu / { t = 0; for (i = 2; i <= 9; ++i) t += $i; print t, $9 }' /proc/stat; }
read -r total0 steal0 < <(cpu_times)

printf '| job | peer | ours s | peer s | wall ratio | ours cpu s | peer cpu s | cpu ratio | ours 1-core s | peer 1-core s | 1-core ratio | ours MiB | peer MiB |\n'
printf '|---|---|---|---|---|---|---|---|---|---|---|---|---|\n'
for job in $jobs; do
  for f in ours peer ours1 peer1; do : >"$work/$f.txt"; done
  read -r -a ours <<<"$(job_ours "$job")"
  read -r -a peer <<<"$(job_peer "$job")"
  for ((i = 0; i < runs; ++i)); do
    # Alternate which one goes first so neither always gets the warm cache.
    if ((i % 2 == 0)); then
      measure free "${ours[@]}" >>"$work/ours.txt"
      measure free "${peer[@]}" >>"$work/peer.txt"
      measure pinned "${ours[@]}" >>"$work/ours1.txt"
      measure pinned "${peer[@]}" >>"$work/peer1.txt"
    else
      measure free "${peer[@]}" >>"$work/peer.txt"
      measure free "${ours[@]}" >>"$work/ours.txt"
      measure pinned "${peer[@]}" >>"$work/peer1.txt"
      measure pinned "${ours[@]}" >>"$work/ours1.txt"
    fi
  done
  ow=$(cut -d' ' -f1 "$work/ours.txt" | median)
  pw=$(cut -d' ' -f1 "$work/peer.txt" | median)
  oc=$(cut -d' ' -f2 "$work/ours.txt" | median)
  pc=$(cut -d' ' -f2 "$work/peer.txt" | median)
  o1=$(cut -d' ' -f1 "$work/ours1.txt" | median)
  p1=$(cut -d' ' -f1 "$work/peer1.txt" | median)
  om=$(cut -d' ' -f3 "$work/ours.txt" | median)
  pm=$(cut -d' ' -f3 "$work/peer.txt" | median)
  awk -v d="$(describe "$job")" -v ow="$ow" -v pw="$pw" -v oc="$oc" -v pc="$pc" \
    -v o1="$o1" -v p1="$p1" -v om="$om" -v pm="$pm" '
    function ratio(a, b) { return b > 0 ? a / b : 0 }
    BEGIN {
      printf "| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.1f | %.1f |\n",
        d, ow, pw, ratio(ow, pw), oc, pc, ratio(oc, pc), o1, p1, ratio(o1, p1), om / 1024, pm / 1024 }'
done

read -r total1 steal1 < <(cpu_times)
awk -v t="$((total1 - total0))" -v s="$((steal1 - steal0))" \
  'BEGIN { printf "\nsteal during the run: %.1f %% of the machine'\''s time\n", (t > 0 ? 100 * s / t : 0) }'
