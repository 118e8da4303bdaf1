#!/usr/bin/env bash
# Installs a built tree to a temporary prefix, moves the installed tree away
# from where it was installed and uses it as a program that depends on Audio
# would: a small C host built once with pkg-config and once with a CMake
# project that calls find_package(Audio), the README's run-time loading
# example, and the installed audioconv. Every conversion must run from the
# moved tree, with its encoder libraries found beside the library.
#
#   install-test.sh --source DIR --build DIR --work DIR --libdir DIR
#                   --version X.Y [--cc COMPILER]
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

read_test_arguments "$@"

unset LD_LIBRARY_PATH
build_cli="$build_dir/cli/audioconv"
rm -rf "$work"
mkdir -p "$work/in"
cd "$work" || exit 1

# The tree is installed under one name and used under another, so that any
# absolute path written at install time would show.
require "install to a temporary prefix" \
  cmake --install "$build_dir" --prefix "$work/staged"
require "move the installed tree" mv "$work/staged" "$work/moved"
tree="$work/moved"
lib="$tree/$libdir_name"

# What the tree holds.
check "libAudio.so.1 is a file" test -f "$lib/libAudio.so.1" -a ! -L "$lib/libAudio.so.1"
check "libAudio.so links to libAudio.so.1" test "$(readlink "$lib/libAudio.so")" = libAudio.so.1
check "the soname is libAudio.so.1" \
  grep -qF '(SONAME)             Library soname: [libAudio.so.1]' <(readelf -d "$lib/libAudio.so.1")
check "the header is installed" cmp -s "$source_dir/api/Audio.h" "$tree/include/Audio.h"
check "audioconv is installed" test -x "$tree/bin/audioconv"
for encoder in libaudio_lame_enc.so.1 libaudio_bladeenc.so.1 libaudio_toolame.so.1; do
  check "$encoder lies beside the library" test -f "$lib/$encoder"
  check "$encoder is its soname" \
    grep -qF "(SONAME)             Library soname: [$encoder]" <(readelf -d "$lib/$encoder")
  check "${encoder%.1} links to $encoder" test "$(readlink "$lib/${encoder%.1}")" = "$encoder"
done
check "audioconv's run path is relative to it" \
  grep -qF "Library runpath: [\$ORIGIN/../$libdir_name]" <(readelf -d "$tree/bin/audioconv")
# Where a program or a build looks for files: the packages' files and the
# binaries' dynamic sections (debug information may name the build tree).
names_path() {
  grep -rlF "$1" "$lib/pkgconfig" "$lib/cmake" && return 0
  local binary
  for binary in "$tree/bin/audioconv" "$lib"/lib*.so*; do
    readelf -d "$binary" | grep -F "$1" && return 0
  done
  return 1
}
check "no installed file names the install prefix" not names_path "$work/staged"
check "no installed file names the build tree" not names_path "$build_dir"

# An MP3 input; the build tree's audioconv gives the WAV every host must
# produce from it.
cp "$source_dir/tests/data/vectors/l3-hecommon.bit" in/speech.mp3
require "the build tree converts the input" "$build_cli" --to pcm16 in/speech.mp3 expected.wav

# Runs a host built against the tree and checks what it did: the library it
# loaded, the WAV byte for byte, the MP3 read back by the build's audioconv.
check_host() {
  local name=$1 program=$2
  check "$name: the host converts to WAV and MP3" \
    logged "$name" "$program" in/speech.mp3 "$name.wav" "$name.mp3"
  local loaded
  loaded=$(sed -n 's/^library //p' "$name.out")
  check "$name: the host runs with the moved tree's library" \
    test "$(realpath -e "$loaded" 2>/dev/null)" = "$(realpath "$lib/libAudio.so.1")"
  check "$name: the WAV is the build tree's" cmp "$name.wav" expected.wav
  check "$name: the MP3 reads back" logged "$name-info" "$build_cli" --info "$name.mp3"
}

# pkg-config.
export PKG_CONFIG_PATH="$lib/pkgconfig"
check "pkg-config knows the version" test "$(pkg-config --modversion audio)" = "$version"
pc_libdir=$(pkg-config --variable=libdir audio)
check "pkg-config's libdir is the moved tree's" \
  test "$(realpath -e "$pc_libdir" 2>/dev/null)" = "$(realpath "$lib")"
# shellcheck disable=SC2046 # the flags are meant to split
require "build the host with pkg-config" \
  "$cc" "$source_dir/tests/packaging/host.c" $(pkg-config --cflags --libs audio) \
  -Wl,-rpath,"$pc_libdir" -o host-pkgconfig
check_host pkgconfig ./host-pkgconfig

# find_package(Audio).
require "configure a CMake project with find_package(Audio)" \
  cmake -S "$source_dir/tests/packaging/consumer" -B consumer -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_PREFIX_PATH="$tree" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_BUILD_TYPE=Release
check "find_package found the moved tree" \
  grep -qxF "Audio_DIR:PATH=$lib/cmake/Audio" consumer/CMakeCache.txt
require "build the CMake project" cmake --build consumer
check_host cmake consumer/host

# The installed audioconv.
# The examples of the C interface, built from the installed package both ways
# and run: a tone written as MP3 with a title, read back at 16 kHz, and a
# conversion that gives audioconv's bytes.
for example in convert read write; do
  require "build examples/$example.c with pkg-config" \
    "$cc" "$source_dir/examples/$example.c" $(pkg-config --cflags --libs audio) -lm \
    -Wl,-rpath,"$pc_libdir" -o "example-$example"
done
require "configure examples/ with find_package(Audio)" \
  cmake -S "$source_dir/examples" -B examples -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_PREFIX_PATH="$tree" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_BUILD_TYPE=Release
require "build examples/ with CMake" cmake --build examples
for built in ./example- examples/; do
  label=${built//[.\/]/}
  rm -f tone.mp3 example.wav
  check "$built""write makes an MP3" "$built""write" tone.mp3
  check "the example's MP3 reads back" logged "$label-tone-info" "$build_cli" --info tone.mp3
  check "$built""read reads it at 16 kHz" \
    bash -c '"$1" tone.mp3 | grep -q "frames at 16000 Hz"' _ "$built""read"
  check "$built""convert converts" "$built""convert" in/speech.mp3 example.wav "PCM 24-bit"
  require "audioconv converts the same" "$build_cli" -q --format "PCM 24-bit" in/speech.mp3 \
    example-ref.wav
  check "$built""convert gives audioconv's bytes" cmp example.wav example-ref.wav
  check "$built""convert fails on a missing input, with the reason" \
    bash -c '"$1" in/missing.mp3 missing.wav 2>&1 | grep -q "Couldn.t open file"' _ \
    "$built""convert"
done

check "installed audioconv writes PCM16" "$tree/bin/audioconv" --to pcm16 in/speech.mp3 cli.wav
check "installed audioconv's WAV is the build tree's" cmp cli.wav expected.wav
for extension in mp3 mp2; do
  check "installed audioconv writes $extension" "$tree/bin/audioconv" in/speech.mp3 "cli.$extension"
  check "the $extension reads back" logged "cli-$extension" "$build_cli" --info "cli.$extension"
done

# The README's example that loads the library at run time.
awk '/^A host that loads the library at run time/ { found = 1 }
     found && /^```c$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' "$source_dir/docs/library.md" >readme-host.c
check "the README has the loading example" grep -q dlopen readme-host.c
require "build the README's example" "$cc" -I"$tree/include" readme-host.c -ldl -o readme-host
mkdir -p readme && cp in/speech.mp3 readme/
# The input's path goes into the WAV's tags: the expected file is made from
# the same relative path.
require "the build tree converts the README's input" \
  bash -c 'cd readme && "$1" --to pcm16 speech.mp3 expected.wav' _ "$build_cli"
check "the README's example converts" \
  bash -c 'cd readme && LD_LIBRARY_PATH="$1" ../readme-host' _ "$lib"
check "the README's example wrote the build tree's WAV" cmp readme/speech.wav readme/expected.wav

# A copy of the tree without the encoder libraries shows that the ones beside
# the library were used: unless the system has its own copies, which the
# loader would find next.
take_package_lock -s
if system_has libaudio_lame_enc.so.1 || system_has libAudio.so.1; then
  echo "note: the system has Audio's libraries installed; the checks without them are left out"
else
  cp -a "$tree" bare
  rm -f "bare/$libdir_name"/libaudio_*.so*
  check "without its encoder libraries MP3 output fails" \
    bash -c '! "$1" in/speech.mp3 bare.mp3 2>bare.err' _ bare/bin/audioconv
  check "and says what is missing" grep -q "Missing required component" bare.err
  check "the README's example reports why loading failed" \
    bash -c 'cd readme && ! ../readme-host 2>../readme.err' _
  check "with the loader's message" grep -qF "libAudio.so.1: cannot open shared object file" \
    readme.err
fi

finish
