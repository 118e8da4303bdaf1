#!/usr/bin/env bash
# Fetches a current qemu-i386 user-mode emulator into a folder of its own and
# prints its path. Debian 12's own qemu (7.2) runs 32-bit wine badly: threads
# that wine starts die at their first instruction now and then, and with them
# the process. qemu 10 from bookworm-backports runs the whole 32-bit suite.
# Its package is fetched with apt-get into a private apt state (nothing of
# the system's apt configuration, lists or packages is touched) and only the
# statically linked emulator is kept.
#
#   fetch-qemu-i386.sh DIR     prints DIR/qemu-i386 once it is there
#
# AUDIO_DEBIAN_MIRROR: the Debian archive (default http://deb.debian.org/debian).
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: fetch-qemu-i386.sh DIR" >&2
  exit 2
fi
dest=$1
if [[ -x "$dest/qemu-i386" ]]; then
  echo "$dest/qemu-i386"
  exit 0
fi

codename=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
if [[ "$codename" != bookworm ]]; then
  echo "fetch-qemu-i386.sh: only Debian 12 needs a newer qemu than its own" >&2
  exit 1
fi
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
mirror=${AUDIO_DEBIAN_MIRROR:-http://deb.debian.org/debian}

work=$(mktemp -d "${TMPDIR:-/tmp}/qemu-i386.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial"
# apt downloads as its own user where it can reach the folder.
chmod -R a+rX "$work"
echo "deb [signed-by=$keyring] $mirror bookworm-backports main" >"$work/sources.list"
apt=(apt-get -q -o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/parts"
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache")
"${apt[@]}" update >"$work/log" 2>&1 || {
  cat "$work/log" >&2
  exit 1
}
(cd "$work" && "${apt[@]}" download qemu-user/bookworm-backports) >>"$work/log" 2>&1 || {
  cat "$work/log" >&2
  exit 1
}
dpkg-deb -x "$work"/qemu-user_*.deb "$work/root"
mkdir -p "$dest"
install -m 755 "$work/root/usr/bin/qemu-i386" "$dest/qemu-i386.new"
mv "$dest/qemu-i386.new" "$dest/qemu-i386"
echo "$dest/qemu-i386"
