#!/usr/bin/env bash
# Makes the Debian package of a built tree with cpack, installs it with
# apt-get as a user would, converts with the installed audioconv, builds and
# runs a host against the installed package, and removes the package again.
#
#   deb-test.sh --source DIR --build DIR --work DIR --libdir DIR --version X.Y
#               [--cc COMPILER]
#
# The package goes into the system's directories for the test's duration,
# where any test of another build tree on the same machine that counts on an
# encoder library being absent would find it. So it runs only in CI (CI=true)
# or when asked with AUDIO_TEST_SYSTEM_PACKAGE=1, and it exits 77 (skipped)
# where it must not change the system: not root, no apt-get, or a package
# named audio (or an audioconv) already installed.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

read_test_arguments "$@"

skip() {
  echo "skipped: $*"
  exit 77
}
package_installed() {
  dpkg-query -W -f='${db:Status-Status}' audio 2>/dev/null | grep -qx installed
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
if package_installed; then
  skip "a package named audio is installed already; it is left alone"
fi
[[ -e /usr/bin/audioconv ]] && skip "/usr/bin/audioconv exists already; it is left alone"

unset LD_LIBRARY_PATH PKG_CONFIG_PATH
export DEBIAN_FRONTEND=noninteractive
build_cli="$build_dir/cli/audioconv"
rm -rf "$work"
mkdir -p "$work/in"
cd "$work" || exit 1

require "cpack makes the package" cpack --config "$build_dir/CPackConfig.cmake" -B "$work/package"
debs=("$work"/package/audio_*.deb)
require "one package is made" test ${#debs[@]} -eq 1 -a -f "${debs[0]}"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
check "the package is audio $version" test "$(field Package) $(field Version)" = "audio $version"
for dependency in libmp3lame0 libtwolame0 libc6; do
  check "it depends on $dependency" grep -qE "(^|, )$dependency( |,|$)" <(field Depends)
done
# Debian's own checker: warnings are allowed (a library package of its own
# is more than this package needs), errors are not.
if command -v lintian >/dev/null; then
  lintian --no-tag-display-limit "$deb" >lintian.log 2>&1
  check "lintian finds no error in the package" test "$(grep -c '^E: ' lintian.log)" -eq 0
  grep -q '^E: ' lintian.log && sed 's/^/  /' lintian.log
else
  check "lintian is installed (scripts/setup.sh)" false
fi
check "each dependency is named once" \
  test "$(field Depends | tr ',' '\n' | awk '{ print $1 }' | sort | uniq -d | wc -l)" -eq 0
check "the package names no prefix of the build machine" \
  test "$(dpkg-deb --fsys-tarfile "$deb" | tar -xO --wildcards './usr/lib/*/pkgconfig/audio.pc' |
    sed -n 's/^prefix=//p')" = /usr
dpkg-deb -c "$deb" | awk '{ print $6 }' >contents
usr_lib="/usr/$libdir_name"
for file in "$usr_lib/libAudio.so.1" "$usr_lib/libAudio.so" "$usr_lib/libaudio_lame_enc.so" \
  "$usr_lib/libaudio_bladeenc.so" "$usr_lib/libaudio_toolame.so" /usr/bin/audioconv \
  /usr/share/man/man1/audioconv.1.gz /usr/share/bash-completion/completions/audioconv \
  /usr/share/doc/audio/copyright /usr/share/doc/audio/changelog.gz \
  /usr/include/Audio.h "$usr_lib/pkgconfig/audio.pc" "$usr_lib/cmake/Audio/AudioConfig.cmake"; do
  check "the package holds $file" grep -qxF ".$file" contents
done

remove_package() {
  if package_installed; then
    apt-get remove --purge -y -q -o DPkg::Lock::Timeout=600 audio </dev/null >remove.log 2>&1 || dpkg --purge audio
  fi
}
trap remove_package EXIT

require "apt-get installs the package" \
  apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 "$deb" </dev/null

cp "$source_dir/tests/data/vectors/l3-hecommon.bit" in/speech.mp3
require "the build tree converts the input" "$build_cli" --to pcm16 in/speech.mp3 expected.wav

if /usr/bin/audioconv --help 2>&1 | grep -q -- --version; then
  check "audioconv --version names the version" \
    grep -qF "$version" <(/usr/bin/audioconv --version 2>&1)
else
  check "audioconv --help runs" logged help /usr/bin/audioconv --help
fi
check "the installed audioconv writes PCM16" /usr/bin/audioconv --to pcm16 in/speech.mp3 cli.wav
check "its WAV is the build tree's" cmp cli.wav expected.wav
for extension in mp3 mp2; do
  check "the installed audioconv writes $extension" \
    /usr/bin/audioconv in/speech.mp3 "cli.$extension"
  check "the $extension reads back" logged "cli-$extension" /usr/bin/audioconv --info "cli.$extension"
done

# A host built against the package as any program on the system would be:
# pkg-config's default search path, the loader's default directories.
# shellcheck disable=SC2046 # the flags are meant to split
require "build a host with pkg-config" \
  "$cc" "$source_dir/tests/packaging/host.c" $(pkg-config --cflags --libs audio) -o host
check "the host converts to WAV and MP3" logged host ./host in/speech.mp3 host.wav host.mp3
check "the host runs with the installed library" \
  test "$(realpath -e "$(sed -n 's/^library //p' host.out)")" = "$(realpath "$usr_lib/libAudio.so.1")"
check "the host's WAV is the build tree's" cmp host.wav expected.wav
check "the host's MP3 reads back" logged host-info /usr/bin/audioconv --info host.mp3

remove_package
check "the package is removed" not package_installed
check "its files are gone" test ! -e /usr/bin/audioconv -a ! -e "$usr_lib/libAudio.so.1"

finish
