#!/usr/bin/env bash
# Makes the Debian packages of a built tree with cpack (the runtime library
# libaudio1, the development files libaudio-dev, the tool audioconv, the
# Python module python3-audioconv), checks them with lintian, installs them
# together with apt-get as a user would, converts with the installed
# audioconv, builds and runs a host against the installed packages, reads
# with the system's Python 3, removes the development package to show that
# the runtime works alone, and removes the packages again.
#
#   deb-test.sh --source DIR --build DIR --work DIR --libdir DIR --version X.Y
#               [--cc COMPILER]
#
# The packages go into the system's directories for the test's duration,
# where any test of another build tree on the same machine that counts on an
# encoder library being absent would find them. So it runs only in CI
# (CI=true) or when asked with AUDIO_TEST_SYSTEM_PACKAGE=1, and it exits 77
# (skipped) where it must not change the system: not root, no apt-get, or one
# of its packages (or the former single package audio, or an audioconv)
# already installed.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

read_test_arguments "$@"

skip() {
  echo "skipped: $*"
  exit 77
}
runtime=libaudio1
packages=("$runtime" libaudio-dev audioconv python3-audioconv)
installed() {
  dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null | grep -qx installed
}
any_installed() {
  local package
  for package in "${packages[@]}" audio; do
    installed "$package" && return 0
  done
  return 1
}
if [[ ${CI:-} != true && ${AUDIO_TEST_SYSTEM_PACKAGE:-0} != 1 ]]; then
  skip "installs into the system: runs in CI or with AUDIO_TEST_SYSTEM_PACKAGE=1"
fi
[[ $(id -u) -eq 0 ]] || skip "installing a package needs root"
if ! command -v apt-get >/dev/null || ! command -v dpkg-deb >/dev/null; then
  skip "no apt-get or dpkg-deb"
fi
# One package test at a time on this machine; the install test's checks that
# need the system without Audio's libraries take the same lock, shared.
take_package_lock -x || skip "another package test holds $package_lock"
if any_installed; then
  skip "a package of Audio (${packages[*]} or audio) is installed already; it is left alone"
fi
[[ -e /usr/bin/audioconv ]] && skip "/usr/bin/audioconv exists already; it is left alone"

unset LD_LIBRARY_PATH PKG_CONFIG_PATH
export DEBIAN_FRONTEND=noninteractive
build_cli="$build_dir/cli/audioconv"
rm -rf "$work"
mkdir -p "$work/in"
cd "$work" || exit 1

require "cpack makes the packages" cpack --config "$build_dir/CPackConfig.cmake" -B "$work/package"
declare -A deb
for package in "${packages[@]}"; do
  debs=("$work/package/${package}_"*.deb)
  require "one package $package is made" test ${#debs[@]} -eq 1 -a -f "${debs[0]}"
  deb[$package]=${debs[0]}
done
made=("$work"/package/*.deb)
check "no other package is made" test ${#made[@]} -eq ${#packages[@]}

field() { dpkg-deb -f "${deb[$1]}" "$2"; }
depends_on() { grep -qE "(^|, )$2( |,|$)" <(field "$1" Depends); }
for package in "${packages[@]}"; do
  check "$package has the version $version" test "$(field "$package" Version)" = "$version"
  check "$package comes from the source audio" test "$(field "$package" Source)" = audio
  check "$package names each dependency once" \
    test "$(field "$package" Depends | tr ',' '\n' | awk '{ print $1 }' | sort | uniq -d | wc -l)" -eq 0
done
for dependency in libmp3lame0 libtwolame0 libc6; do
  check "$runtime depends on $dependency" depends_on "$runtime" "$dependency"
done
check "libaudio-dev depends on exactly this $runtime" \
  grep -qF "$runtime (= $version)" <(field libaudio-dev Depends)
check "audioconv depends on $runtime" depends_on audioconv "$runtime"
check "audioconv depends on libc6" depends_on audioconv libc6
for dependency in "$runtime" python3-numpy; do
  check "python3-audioconv depends on $dependency" depends_on python3-audioconv "$dependency"
done
check "python3-audioconv is for every architecture" \
  test "$(field python3-audioconv Architecture)" = all
check "$runtime's shlibs name libAudio" \
  grep -qxF "libAudio 1 $runtime (>= $version)" <(dpkg-deb --info "${deb[$runtime]}" shlibs)
check "$runtime runs ldconfig through a trigger" \
  grep -qxF "activate-noawait ldconfig" <(dpkg-deb --info "${deb[$runtime]}" triggers)
for package in "${packages[@]}"; do
  for script in preinst postinst prerm postrm; do
    check "$package has no $script" not dpkg-deb --info "${deb[$package]}" "$script"
  done
done

# Debian's own checker: neither errors nor warnings, on the packages together
# (some checks look across the packages of one source: the link names).
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning --tag-display-limit 0 "${deb[@]}" >lintian.log 2>&1
  check "lintian passes the packages" test $? -eq 0
  for package in "${packages[@]}"; do
    check "lintian finds no error or warning in $package" \
      not grep -qE "^[EW]: ${package}[: ]" lintian.log
  done
  grep -E '^[EW]: ' lintian.log | sed 's/^/  /'
else
  check "lintian is installed (scripts/setup.sh)" false
fi

check "libaudio-dev names no prefix of the build machine" \
  test "$(dpkg-deb --fsys-tarfile "${deb[libaudio-dev]}" |
    tar -xO --wildcards './usr/lib/*/pkgconfig/audio.pc' | sed -n 's/^prefix=//p')" = /usr
for package in "${packages[@]}"; do
  dpkg-deb -c "${deb[$package]}" | awk '{ print $6 }' | grep -v '/$' >"contents-$package"
done
usr_lib="/usr/$libdir_name"
holds() {
  local package=$1 file
  shift
  for file in "$@"; do
    check "$package holds $file" grep -qxF ".$file" "contents-$package"
  done
}
holds "$runtime" "$usr_lib/libAudio.so.1" "$usr_lib/libaudio_lame_enc.so.1" \
  "$usr_lib/libaudio_bladeenc.so.1" "$usr_lib/libaudio_toolame.so.1"
holds libaudio-dev "$usr_lib/libAudio.so" "$usr_lib/libaudio_lame_enc.so" \
  "$usr_lib/libaudio_bladeenc.so" "$usr_lib/libaudio_toolame.so" /usr/include/Audio.h "$usr_lib/pkgconfig/audio.pc" \
  "$usr_lib/cmake/Audio/AudioConfig.cmake"
holds audioconv /usr/bin/audioconv /usr/share/man/man1/audioconv.1.gz \
  /usr/share/bash-completion/completions/audioconv
holds python3-audioconv /usr/lib/python3/dist-packages/audioconv/__init__.py \
  /usr/lib/python3/dist-packages/audioconv/_library.py
check "python3-audioconv holds no compiled Python" not grep -qE '__pycache__|\.pyc$' \
  contents-python3-audioconv
for package in "${packages[@]}"; do
  holds "$package" "/usr/share/doc/$package/copyright" "/usr/share/doc/$package/changelog.gz"
done
check "no file is in two packages" test "$(sort contents-* | uniq -d | wc -l)" -eq 0
check "$runtime holds no link name" not grep -qE '\.so$' "contents-$runtime"

remove_packages() {
  if any_installed; then
    apt-get remove --purge -y -q -o DPkg::Lock::Timeout=600 "${packages[@]}" </dev/null \
      >remove.log 2>&1 || dpkg --purge "${packages[@]}"
  fi
}
trap remove_packages EXIT

require "apt-get installs the packages together" \
  apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 \
  "${deb[@]}" </dev/null
check "the trigger put libAudio.so.1 in the loader's cache" \
  grep -qF "libAudio.so.1 " <(ldconfig -p)

cp "$source_dir/tests/data/vectors/l3-hecommon.bit" in/speech.mp3
require "the build tree converts the input" "$build_cli" --to pcm16 in/speech.mp3 expected.wav

if /usr/bin/audioconv --help 2>&1 | grep -q -- --version; then
  check "audioconv --version names the version" \
    grep -qF "$version" <(/usr/bin/audioconv --version 2>&1)
else
  check "audioconv --help runs" logged help /usr/bin/audioconv --help
fi
# The installed audioconv: PCM16, and MP3 and MP2 through the runtime
# package's encoder libraries. Run again below without libaudio-dev.
convert_with_audioconv() {
  local stage=$1
  check "$stage: the installed audioconv writes PCM16" \
    /usr/bin/audioconv --to pcm16 in/speech.mp3 "cli-$stage.wav"
  check "$stage: its WAV is the build tree's" cmp "cli-$stage.wav" expected.wav
  for extension in mp3 mp2; do
    check "$stage: the installed audioconv writes $extension" \
      /usr/bin/audioconv in/speech.mp3 "cli-$stage.$extension"
    check "$stage: the $extension reads back" \
      logged "cli-$stage-$extension" /usr/bin/audioconv --info "cli-$stage.$extension"
  done
}
convert_with_audioconv all

# A host built against the packages as any program on the system would be:
# pkg-config's default search path, the loader's default directories.
check "pkg-config --cflags audio works" pkg-config --cflags audio
check "pkg-config gives the version" test "$(pkg-config --modversion audio)" = "$version"
# shellcheck disable=SC2046 # the flags are meant to split
require "build a host with pkg-config" \
  "$cc" "$source_dir/tests/packaging/host.c" $(pkg-config --cflags --libs audio) -o host
check_host() {
  local stage=$1
  check "$stage: the host converts to WAV and MP3" \
    logged "host-$stage" ./host in/speech.mp3 "host-$stage.wav" "host-$stage.mp3"
  check "$stage: the host runs with the installed library" \
    test "$(realpath -e "$(sed -n 's/^library //p' "host-$stage.out")")" = \
    "$(realpath "$usr_lib/libAudio.so.1")"
  check "$stage: the host's WAV is the build tree's" cmp "host-$stage.wav" expected.wav
  check "$stage: the host's MP3 reads back" \
    logged "host-$stage-info" /usr/bin/audioconv --info "host-$stage.mp3"
}
check_host all

# The system's Python 3 with the installed module, outside any source tree
# and without AUDIOCONV_LIBRARY: it loads libAudio.so.1 from the system's
# library folder and reads the samples that the source tree's module reads
# through the build tree's library.
require "the build tree's library reads the input from Python" \
  env PYTHONPATH="$source_dir/python" AUDIOCONV_LIBRARY="$build_dir/libAudio.so" /usr/bin/python3 \
  -c "import sys, numpy, audioconv; numpy.save(sys.argv[2], audioconv.read(sys.argv[1])[0])" \
  in/speech.mp3 expected-python.npy
check_python() {
  local stage=$1
  check "$stage: the system's Python reads through the installed module" \
    logged "python-$stage" env -u AUDIOCONV_LIBRARY -u PYTHONPATH -C / /usr/bin/python3 -c "
import os, sys, numpy, audioconv
here = sys.argv[1]
print('module', audioconv.__file__)
print('library', audioconv.library_path())
assert audioconv.__file__.startswith('/usr/lib/python3/dist-packages/audioconv/')
data, rate = audioconv.read(os.path.join(here, 'in/speech.mp3'))
expected = numpy.load(os.path.join(here, 'expected-python.npy'))
assert len(data) > 0 and numpy.array_equal(data, expected)
" "$work"
  check "$stage: the module uses the installed library" \
    test "$(realpath -e "$(sed -n 's/^library //p' "python-$stage.out")")" = \
    "$(realpath "$usr_lib/libAudio.so.1")"
}
check_python all

# The runtime package alone: what programs run with needs no development file.
require "apt-get removes libaudio-dev" \
  apt-get remove --purge -y -q -o DPkg::Lock::Timeout=600 libaudio-dev </dev/null
check "the link names are gone with it" \
  test ! -e "$usr_lib/libAudio.so" -a ! -e "$usr_lib/libaudio_lame_enc.so"
convert_with_audioconv runtime
check_host runtime
check_python runtime

remove_packages
check "the packages are removed" not any_installed
check "their files are gone" \
  test ! -e /usr/bin/audioconv -a ! -e "$usr_lib/libAudio.so.1" -a ! -e "$usr_lib/libaudio_lame_enc.so.1"

finish
