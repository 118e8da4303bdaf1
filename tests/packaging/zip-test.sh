#!/usr/bin/env bash
# The Windows zip as a Windows user meets it: made with cpack, unpacked into
# an empty folder and used from there under wine. audioconv.exe converts a
# WAV file to MP3, MP2, AU and WAV with the encoder libraries the zip
# carries, shows what it wrote with --info, converts several files at once
# into a folder, and takes a file name beyond the ANSI code page; a C host
# built against the zip's import library and header converts through
# Audio.dll. ffprobe and ffmpeg check the files on the Linux side.
#
#   zip-test.sh --source DIR --build DIR --work DIR --cc CROSS_GCC
#               --prefix WINE_PREFIX --arch win32|win64
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/packaging/checks.sh
source "$here/checks.sh"

cc=
prefix=
arch=win32
while [[ $# -gt 0 ]]; do
  case "$1" in
    --source) source_dir=$2 ;;
    --build) build_dir=$2 ;;
    --work) work=$2 ;;
    --cc) cc=$2 ;;
    --prefix) prefix=$2 ;;
    --arch) arch=$2 ;;
    *)
      echo "zip-test.sh: unknown argument '$1'" >&2
      exit 2
      ;;
  esac
  shift 2
done

wine_run=$source_dir/tools/wine-run.sh
# shellcheck source=tools/wine-env.sh
source "$source_dir/tools/wine-env.sh"
if ! audio_wine_can_run "$arch"; then
  echo "zip-test.sh: this machine cannot run $arch programs; skipped"
  exit 77
fi
for tool in sox ffprobe ffmpeg; do
  if ! command -v "$tool" >/dev/null; then
    echo "zip-test.sh: $tool is missing (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

# on_windows PROGRAM ARGS...: runs a program of the unpacked tree in the current
# folder, with its output in the log.
on_windows() {
  "$wine_run" --prefix "$prefix" --arch "$arch" "$@"
}

rm -rf "$work"
mkdir -p "$work/package" "$work/user"
cd "$work" || exit 1

require "cpack makes the zip" cpack --config "$build_dir/CPackConfig.cmake" -B "$work/package"
zip=$(compgen -G "$work/package/audio-*.zip" | head -1)
echo "zip: $zip"
cmake -E tar tf "$zip" | sort | sed 's/^/  /'
# Into an empty folder, as Explorer's "Extract all" does.
require "the zip unpacks" cmake -E chdir "$work/user" cmake -E tar xf "$zip"
top=$(compgen -G "$work/user/*" | head -1)
bin=$top/bin
for file in bin/Audio.dll bin/audioconv.exe bin/LAME_ENC.DLL bin/tooLameF.dll \
  lib/libAudio.dll.a include/Audio.h share/doc/Audio/encoders/README.txt \
  share/doc/Audio/encoders/LAME-COPYING.txt share/doc/Audio/encoders/twolame-COPYING.txt; do
  check "the zip holds $file" test -f "$top/$file"
done
check "the note names both source packages' versions" \
  grep -Eq 'lame +[0-9.]+-[0-9]+ .*twolame|twolame +[0-9.]+-[0-9]+' "$top/share/doc/Audio/encoders/README.txt"

# pe_machine FILE: the machine field of a PE file's COFF header (14c: i386,
# 8664: x86-64), found through the offset at 0x3c.
pe_machine() {
  local at
  at=$(od -An -tu4 -j 60 -N 4 "$1" | tr -d ' ') || return 1
  od -An -tx2 -j $((at + 4)) -N 2 "$1" | tr -d ' '
}
# A program loads only DLLs of its own architecture: every binary of the zip
# is of the zip's.
case "$arch" in
  win32) machine=014c ;;
  win64) machine=8664 ;;
esac
for file in bin/Audio.dll bin/audioconv.exe bin/LAME_ENC.DLL bin/tooLameF.dll; do
  check "$file is a $arch binary" test "$(pe_machine "$top/$file")" = "$machine"
done

# The inputs: two seconds of stereo at 44100 Hz, and two more for the batch.
cd "$bin" || finish
require "sox makes the inputs" sh -c '
  sox -n -r 44100 -c 2 -b 16 in.wav synth 2 sine 440 sine 660 gain -6 &&
  sox -n -r 22050 -c 1 -b 16 b.wav synth 1.5 sine 1000 gain -6 &&
  sox -n -r 48000 -c 2 -b 24 c.wav synth 1 sine 300 sine 500 gain -6'

# length FILE: the decoded length in frames, by ffmpeg.
length() {
  ffmpeg -v error -i "$1" -f s16le -acodec pcm_s16le - | wc -c | awk -v c="$(
    ffprobe -v error -select_streams a:0 -show_entries stream=channels -of csv=p=0 "$1")" \
    '{ print $1 / 2 / c }'
}
codec() {
  ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels \
    -of csv=p=0 "$1"
}

for output in out.mp3 out.mp2 out.au out.wav; do
  check "audioconv.exe in.wav $output" logged "$output" on_windows audioconv.exe in.wav "$output"
done
check "the MP3 is MPEG audio layer III, 44100 Hz, stereo" test "$(codec out.mp3)" = "mp3,44100,2"
check "the MP3 decodes to the input's length" test "$(length out.mp3)" = 88200
check "the MP2 is MPEG audio layer II, 44100 Hz, stereo" test "$(codec out.mp2)" = "mp2,44100,2"
check "the AU file holds the input's samples" test "$(length out.au)" = 88200
check "the WAV file is the input's samples" \
  cmp -s <(sox in.wav -t raw -) <(sox out.wav -t raw -)

check "audioconv.exe --format \"128 kbit/s\"" \
  logged mp3-128 on_windows audioconv.exe --format "128 kbit/s" in.wav out-128.mp3
# The extension's default writer is the average bit rate one (the first
# "mp3" writer in the registry's order).
bit_rate() {
  ffprobe -v error -show_entries stream=bit_rate -of csv=p=0 "$1"
}
check "... averages about 128 kbit/s" test "$(bit_rate out-128.mp3)" -ge 96000 -a \
  "$(bit_rate out-128.mp3)" -le 160000
check "audioconv.exe --format \"192 kbit/s\" to MP2" \
  logged mp2-192 on_windows audioconv.exe --format "192 kbit/s" in.wav out-192.mp2
check "... writes 192 kbit/s" test "$(bit_rate out-192.mp2)" = 192000

check "audioconv.exe --info on what it wrote" \
  logged info on_windows audioconv.exe --info out.mp3 out.mp2 out.au out.wav
check "--info sees the MP3's Xing header" grep -Eq '^xing: +Xing, [0-9]+ frames' info.out
check "--info sees the MP2's layer" grep -Eq '^format: +MPEG Layer II Audio stream' info.out
check "--info sees the input's length in the AU file" grep -Eq '^frames: +88200 ' info.out
sed 's/^/  /' info.out

# Under an older qemu (Debian 12's 7.2; scripts/test.sh then sets
# AUDIO_TEST_EMULATED=1) threads that wine starts die now and then, and take
# the process with them: the batch and the host below died that way on every
# try. There they are left to the runs that execute 32-bit code natively or
# under qemu 10.
emulated=0
[[ "${AUDIO_TEST_EMULATED:-0}" == 1 ]] && emulated=1

# Several files at once into a folder, two at a time.
if [[ $emulated -eq 0 ]]; then
  mkdir -p batch
  check "audioconv.exe -j 2 -o batch --ext mp3 in.wav b.wav c.wav" \
    logged batch on_windows audioconv.exe -j 2 -o batch --ext mp3 in.wav b.wav c.wav
  for name in in b c; do
    check "the batch wrote batch/$name.mp3" test "$(codec "batch/$name.mp3" | cut -d, -f1)" = mp3
  done
  check "batch/b.mp3 is 1.5 s long" test "$(length batch/b.mp3)" = 33075
else
  echo "SKIP: the -j 2 batch (older qemu: wine's threads die as they start)"
fi

# A name outside every single-byte code page: the manifest's UTF-8 code page
# gives it to CreateFileA intact.
cp in.wav 'Grüße 日本.wav'
check "audioconv.exe converts a file named 'Grüße 日本.wav'" \
  logged utf8 on_windows audioconv.exe 'Grüße 日本.wav' 'Grüße 日本.mp3'
check "... into 'Grüße 日本.mp3'" test "$(codec 'Grüße 日本.mp3')" = "mp3,44100,2"
check "audioconv.exe converts it into 'Grüße 日本.mp2'" \
  logged utf8-mp2 on_windows audioconv.exe 'Grüße 日本.wav' 'Grüße 日本.mp2'
check "... into 'Grüße 日本.mp2'" test "$(codec 'Grüße 日本.mp2')" = "mp2,44100,2"

# A C host built against the zip's import library and header, with Audio.dll
# and the encoder libraries copied beside it, as a host program ships them.
if [[ $emulated -eq 0 ]]; then
  mkdir -p "$work/host"
  require "a C host builds against the zip's import library and header" \
    "$cc" -Wall -Werror -I "$top/include" "$here/win-host.c" "$top/lib/libAudio.dll.a" \
    -o "$work/host/host.exe"
  cp "$bin/Audio.dll" "$bin/LAME_ENC.DLL" "$bin/tooLameF.dll" "$bin/in.wav" "$work/host/"
  cd "$work/host" || finish
  check "the host converts through Audio.dll" \
    logged host on_windows host.exe in.wav pcm16.wav mulaw.au host.mp3
  check "... the Audio.dll beside it" grep -qi 'host.Audio\.dll' host.out
  check "... to 16-bit PCM at 22050 Hz, one channel" test "$(codec pcm16.wav)" = "pcm_s16le,22050,1"
  check "... to mu-law at 8000 Hz" test "$(codec mulaw.au)" = "pcm_mulaw,8000,1"
  check "... to MP3 at 22050 Hz, one channel" test "$(codec host.mp3)" = "mp3,22050,1"
else
  echo "SKIP: the C host (older qemu: wine's threads die as they start)"
fi

for log in "$bin"/*.err "$work"/host/*.err; do
  [[ -s "$log" ]] && { echo "== $log"; sed 's/^/  /' "$log"; }
done
finish
