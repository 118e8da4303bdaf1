#!/usr/bin/env bash
# Installs what building and testing Audio needs on Debian 12, with apt-get.
# Safe to run again: packages already installed are skipped and the package
# lists are refreshed only when something is missing.
#
#   scripts/setup.sh            install what is missing (as root or via sudo)
#   scripts/setup.sh --check    list what is missing; exit 1 if anything is
#   scripts/setup.sh --dry-run  print the commands instead of running them
#   scripts/setup.sh --demo     only what the library, its encoder libraries
#                               and audioconv are built from (with --check or
#                               --dry-run too)
set -euo pipefail

mode=install
selection=all
for option in "$@"; do
  case "$option" in
    --check) mode=check ;;
    --dry-run) mode=dry-run ;;
    --demo) selection=demo ;;
    -h | --help)
      sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "setup.sh: unknown option '$option' (try --help)" >&2
      exit 2
      ;;
  esac
done

# The build: compilers for Linux and for 32-bit Windows, CMake, GoogleTest
# sources (built by the project with each compiler), Google Benchmark and the
# formatter.
packages=(
  build-essential
  cmake
  g++-mingw-w64-i686-posix
  googletest
  libbenchmark-dev
  clang-format
  ccache
)
# Windows tests run under wine. A kernel that cannot run 32-bit programs runs
# the 32-bit loader through qemu's user-mode emulator; the prelinked loader
# starts there in seconds where the plain one spins. The 64-bit Windows build
# (optional in test.sh) needs the 64-bit compiler and loader.
packages+=(wine wine32:i386 wine32-preloader:i386 qemu-user-static wine64
  g++-mingw-w64-x86-64-posix)
# The sanitizer build and the fuzzers: clang with its sanitizer runtimes and
# libFuzzer.
packages+=(clang libclang-rt-14-dev)
# Reference tools and encoder libraries used by the tests and benchmarks.
packages+=(ffmpeg sox libsox-fmt-all lame twolame libmp3lame-dev libtwolame-dev)
# The benchmark's other peers: mpg123 for MP3 decoding, perf for instruction
# counts that do not depend on the machine's load, GNU time for bench/compare.sh.
packages+=(mpg123 linux-perf time)
# The read benchmark of the general interface compares libsndfile.
packages+=(libsndfile1-dev)
# The packaging tests: pkg-config for a host built against an installed tree,
# file for cpack's Debian package (dpkg-shlibdeps comes with build-essential),
# lintian to check it as Debian checks its own.
packages+=(pkg-config file lintian)
# The collection tests run audioconv on many "nodes": GNU parallel over ssh
# to sshd instances on the loopback address, and a one-node Slurm cluster.
packages+=(parallel openssh-server openssh-client slurm-wlm munge)

# The corpus test compares audioconv with libsndfile (through its Python
# module) and mutagen on files other projects collected: CPython's and
# SciPy's come with these packages, taglib's and Audio::Scan's with their
# source packages (below).
packages+=(python3-mutagen python3-soundfile python3-numpy python3-scipy libpython3.11-testsuite)

# The Windows build compiles the encoder libraries it ships from Debian's
# source packages of lame and twolame (apt-get source needs dpkg-source, in
# dpkg-dev, and deb-src entries: below).
packages+=(dpkg-dev)
# The Python package (python/): installed into a virtual environment over
# the system's NumPy, and tested with pytest against libsndfile's reading
# and scipy's resampler (the benchmark).
packages+=(python3-venv python3-setuptools python3-numpy python3-pytest python3-soundfile
  python3-scipy)

# The demo builds only the library, the encoder libraries and audioconv.
if [[ $selection == demo ]]; then
  packages=(g++ make cmake libmp3lame-dev libtwolame-dev)
fi

# The corpus test's files from source packages, unpacked outside the source
# tree (AUDIO_CORPUS_DIR; the build's cache variable of that name must
# match). Only the upstream tarballs hold test files.
corpus_dir=${AUDIO_CORPUS_DIR:-/var/cache/audio-corpus}
corpus_sources=(libaudio-scan-perl taglib)
corpus_missing() {
  [[ $selection == demo ]] && return 1
  ! compgen -G "$corpus_dir/Audio-Scan-*/t" >/dev/null ||
    ! compgen -G "$corpus_dir/taglib-*/tests/data" >/dev/null
}
fetch_corpus() {
  corpus_missing || return 0
  echo "setup.sh: fetching the corpus test's files into $corpus_dir"
  run mkdir -p "$corpus_dir"
  # apt-get checks every file against the archive's lists; a Debian part
  # that the mirror lacks does not matter when the upstream tarball came.
  (
    [[ $mode == dry-run ]] || cd "$corpus_dir"
    run apt-get source -q --download-only "${corpus_sources[@]}"
  ) || true
  local tarball
  for tarball in "$corpus_dir"/libaudio-scan-perl_*.orig.tar.* "$corpus_dir"/taglib_*.orig.tar.*; do
    [[ -f "$tarball" ]] && run tar -xf "$tarball" -C "$corpus_dir"
  done
  if [[ $mode != dry-run ]] && corpus_missing; then
    echo "setup.sh: the corpus test's files could not be fetched; that test will be skipped" >&2
  fi
  return 0
}

# One dpkg-query for all packages: "name status" per line.
declare -A status=()
while read -r name state; do
  status[$name]=$state
done < <(dpkg-query -W -f='${binary:Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)

native_arch=$(dpkg --print-architecture)
installed() {
  local name=$1
  [[ ${status[$name]:-} == installed ]] && return 0
  # dpkg names packages of the native architecture without a suffix.
  [[ $name != *:* && ${status[$name:$native_arch]:-} == installed ]]
}

run() {
  if [[ $mode == dry-run ]]; then
    printf '+'
    printf ' %q' "$@"
    printf '\n'
  else
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "$@"
  fi
}

need_i386=0
if [[ " ${packages[*]} " == *:i386* ]] &&
  ! grep -qx i386 <<<"$(dpkg --print-foreign-architectures)"; then
  need_i386=1
fi

missing=()
for package in "${packages[@]}"; do
  # An i386 package cannot be installed before the architecture is added.
  if [[ $need_i386 -eq 1 && $package == *:i386 ]] || ! installed "$package"; then
    missing+=("$package")
  fi
done

# apt-get source reaches Debian's source packages through deb-src entries.
# They are made for the Debian archives apt already uses (its deb entries in
# either format), in a file of our own that nothing else writes.
deb_src_file=/etc/apt/sources.list.d/audio-deb-src.sources
has_deb_src() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f "$file" ]] && grep -Eq '^[[:space:]]*deb-src[[:space:]]' "$file" && return 0
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$file" ]] && grep -Eqi '^Types:.*\bdeb-src\b' "$file" && return 0
  done
  return 1
}

# deb822 stanzas for the deb-src entries, on stdout: each enabled stanza of
# type deb whose archive is Debian's (its path ends in debian or
# debian-security), with its type changed; one-line entries become stanzas.
deb_src_entries() {
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$file" && "$file" != "$deb_src_file" ]] || continue
    awk '
      function flush(   i, n, kinds, uris, debian, isDeb) {
        if (count > 0 && types != "" && enabled) {
          n = split(types, kinds, /[ \t]+/)
          for (i = 1; i <= n; i++) if (kinds[i] == "deb") isDeb = 1
          n = split(uriList, uris, /[ \t]+/)
          for (i = 1; i <= n; i++) if (uris[i] ~ /\/debian(-security)?\/?$/) debian = 1
          if (isDeb && debian) {
            for (i = 1; i <= count; i++)
              print (tolower(stanza[i]) ~ /^types:/ ? "Types: deb-src" : stanza[i])
            print ""
          }
        }
        count = 0; types = ""; uriList = ""; enabled = 1
      }
      BEGIN { enabled = 1 }
      /^[ \t]*$/ { flush(); next }
      /^#/ { next }
      {
        stanza[++count] = $0
        value = $0; sub(/^[^:]*:[ \t]*/, "", value)
        if (tolower($0) ~ /^types:/) types = value
        if (tolower($0) ~ /^uris:/) uriList = value
        if (tolower($0) ~ /^enabled:/ && tolower(value) ~ /^no/) enabled = 0
      }
      END { flush() }' "$file"
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f "$file" ]] || continue
    # deb [options] URI suite component...
    awk '$1 == "deb" {
        i = 2; options = ""
        if ($2 ~ /^\[/) { while ($i !~ /\]$/ && i < NF) i++; i++ }
        uri = $i; suite = $(i + 1); components = ""
        for (j = i + 2; j <= NF; j++) components = components " " $j
        if (uri !~ /\/debian(-security)?\/?$/) next
        printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:%s\n\n", uri, suite, components
      }' "$file"
  done
}

need_deb_src=0
if [[ $selection != demo ]] && ! has_deb_src; then
  need_deb_src=1
fi

if [[ ${#missing[@]} -eq 0 && $need_i386 -eq 0 && $need_deb_src -eq 0 ]] && ! corpus_missing; then
  echo "setup.sh: everything is installed"
  exit 0
fi

if [[ $mode == check ]]; then
  corpus_missing && echo "setup.sh: the corpus test's files are missing from $corpus_dir"
  [[ $need_i386 -eq 1 ]] && echo "setup.sh: the i386 architecture is not enabled"
  [[ $need_deb_src -eq 1 ]] && echo "setup.sh: apt has no deb-src entries"
  [[ ${#missing[@]} -gt 0 ]] && echo "setup.sh: missing: ${missing[*]}"
  exit 1
fi

sudo=()
if [[ $mode == install && $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
  else
    echo "setup.sh: run as root (or install sudo) to install: ${missing[*]}" >&2
    exit 1
  fi
fi

export DEBIAN_FRONTEND=noninteractive
update_needed=0
if [[ $need_i386 -eq 1 ]]; then
  run dpkg --add-architecture i386
  update_needed=1
fi
if [[ $need_deb_src -eq 1 ]]; then
  entries=$(deb_src_entries)
  if [[ -z "$entries" ]]; then
    echo "setup.sh: no Debian archive among apt's sources; add deb-src entries by hand" >&2
  else
    echo "setup.sh: adding deb-src entries in $deb_src_file"
    if [[ $mode == dry-run ]]; then
      printf '%s\n' "$entries" | sed 's/^/  /'
    else
      printf '# Made by scripts/setup.sh of Audio: apt-get source for the Windows\n# encoder libraries.\n%s\n' \
        "$entries" | "${sudo[@]}" tee "$deb_src_file" >/dev/null
    fi
    update_needed=1
  fi
fi
# No lists at all (a fresh container) or none for i386 yet.
if ! compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; then
  update_needed=1
elif [[ " ${packages[*]} " == *:i386* ]] &&
  ! compgen -G '/var/lib/apt/lists/*_binary-i386_Packages*' >/dev/null; then
  update_needed=1
fi
if [[ $update_needed -eq 1 ]]; then
  run apt-get update -q
fi

apt_install() {
  run apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

if [[ ${#missing[@]} -eq 0 ]]; then
  fetch_corpus
  echo "setup.sh: done"
  exit 0
fi
echo "setup.sh: installing ${missing[*]}"
if ! apt_install; then
  # Old package lists name versions the mirror no longer has.
  run apt-get update -q
  apt_install
fi
fetch_corpus
echo "setup.sh: done"
