# shellcheck shell=bash
# Lets a kernel without 32-bit user mode run the 32-bit wine loader, through
# qemu's user-mode emulator registered as the kernel's handler of i386
# programs for the length of one run; sourced, not run.
#
# audio_i386_begin     makes 32-bit programs runnable: does nothing where the
#                      kernel runs them itself; otherwise registers a current
#                      qemu-i386 (mounting binfmt_misc first if need be), also
#                      ahead of a handler someone else registered (the newest
#                      entry takes precedence). Sets AUDIO_I386_MODE to
#                      native, emulated or unavailable, and AUDIO_I386_CURRENT
#                      to 1 when a qemu this run chose, of version 10 or later,
#                      runs them.
# audio_i386_end       undoes what audio_i386_begin did, once no other run
#                      that shares the handler is still going. Safe to call
#                      more than once, and from a trap.
#
# AUDIO_I386_EMULATE=1 registers the handler even where the kernel runs
# 32-bit code itself, to try the emulated path on such a machine.
# AUDIO_QEMU_I386 names the emulator to register; by default it is qemu 10
# from bookworm-backports (tools/fetch-qemu-i386.sh, kept in
# AUDIO_QEMU_I386_DIR), and Debian's own qemu-i386-static where that cannot be
# fetched. Debian 12's qemu 7.2 runs wine's threads unreliably: the tests then
# take their smaller form (scripts/test.sh).
#
# Several runs on one machine share the handler: each holds a shared lock on
# a file under /run while it runs, and the one that ends last removes what was
# registered; a second lock, held only for moments, keeps a run that starts
# from racing one that cleans up. Markers beside the locks say what was
# changed, so that only that is undone.

AUDIO_BINFMT=${AUDIO_BINFMT:-/proc/sys/fs/binfmt_misc}
AUDIO_QEMU_I386=${AUDIO_QEMU_I386:-}
AUDIO_QEMU_I386_DIR=${AUDIO_QEMU_I386_DIR:-/var/cache/audio/qemu-i386}
AUDIO_SYSTEM_QEMU_I386=/usr/bin/qemu-i386-static
_audio_i386_tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
AUDIO_I386_STATE=${AUDIO_I386_STATE:-/run/audio-i386}
AUDIO_WINE32_LOADER=${AUDIO_WINE32_LOADER:-/usr/lib/wine/wine}
# Our own entry's name, so that an entry of the system's is never removed.
AUDIO_I386_ENTRY=audio-qemu-i386
AUDIO_I386_MODE=
AUDIO_I386_CURRENT=0
_audio_i386_lock_fd=
_audio_i386_setup_fd=

# True when a 32-bit program starts here, by whatever means. The 32-bit wine
# loader is the program that matters; asked for its version it starts and
# stops at once, even emulated.
audio_i386_runs() {
  [[ -x "$AUDIO_WINE32_LOADER" ]] &&
    timeout 60 "$AUDIO_WINE32_LOADER" --version </dev/null >/dev/null 2>&1
}

# Writes to $1 the smallest static i386 program that waits for a signal:
# pause(), then exit(1). A 98-byte ELF needs no 32-bit compiler.
_audio_i386_write_probe() {
  local header='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  header+='\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00'
  header+='\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00'
  header+='\x00\x00\x00\x00'
  # One loadable segment: the whole file at 0x08048000, readable and executable.
  local segment='\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08'
  segment+='\x62\x00\x00\x00\x62\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'
  # mov eax, 29 (pause); int 0x80; xor eax, eax; inc eax (exit); xor ebx, ebx; int 0x80
  local code='\xb8\x1d\x00\x00\x00\xcd\x80\x31\xc0\x40\x31\xdb\xcd\x80'
  printf "$header$segment$code" >"$1" && chmod +x "$1"
}

# Says how this kernel runs a 32-bit program: "native" (the kernel itself),
# "emulated" (through a registered interpreter: the running process's image is
# then the interpreter, not the program) or "refused". It starts one and looks,
# rather than trusting what binfmt_misc shows: inside a chroot or container the
# host's handlers work while binfmt_misc may not even be mounted.
audio_i386_how() {
  local dir probe pid image shell how=refused tries
  dir=$(mktemp -d "${AUDIO_I386_PROBE_DIR:-${TMPDIR:-/tmp}}/i386-probe.XXXXXX") || {
    echo refused
    return 0
  }
  probe="$dir/probe"
  _audio_i386_write_probe "$probe"
  shell=$(readlink "/proc/$$/exe")
  "$probe" </dev/null >/dev/null 2>&1 &
  pid=$!
  # Until the child's exec is through, its image is this shell.
  for ((tries = 0; tries < 200; tries++)); do
    image=$(readlink "/proc/$pid/exe" 2>/dev/null) || break
    if [[ "$image" == "$probe" ]]; then
      how=native
      break
    elif [[ -n "$image" && "$image" != "$shell" ]]; then
      how=emulated
      break
    fi
    sleep 0.05
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$dir"
  echo "$how"
}

# Mounts binfmt_misc where it is not mounted, once per run, remembering that
# this run did, so that audio_i386_end unmounts it again.
_audio_i386_mount() {
  [[ -e "$AUDIO_BINFMT/register" ]] && return 0
  mount -t binfmt_misc none "$AUDIO_BINFMT" || return 1
  touch "$AUDIO_I386_STATE/mounted"
}

# The emulator to register: the one named, else a current qemu fetched once,
# else the system's.
_audio_i386_emulator() {
  if [[ -n "$AUDIO_QEMU_I386" ]]; then
    echo "$AUDIO_QEMU_I386"
    return 0
  fi
  local fetched
  if fetched=$("$_audio_i386_tools/fetch-qemu-i386.sh" "$AUDIO_QEMU_I386_DIR" 2>"$AUDIO_I386_STATE/fetch.log"); then
    echo "$fetched"
    return 0
  fi
  echo "i386: no current qemu-i386 could be fetched; using $AUDIO_SYSTEM_QEMU_I386" >&2
  sed 's/^/  /' "$AUDIO_I386_STATE/fetch.log" >&2
  echo "$AUDIO_SYSTEM_QEMU_I386"
}

# True when the qemu at $1 is of version 10 or later.
_audio_i386_current() {
  local major
  major=$("$1" --version 2>/dev/null | sed -n '1s/.* version \([0-9][0-9]*\)\..*/\1/p')
  [[ -n "$major" && "$major" -ge 10 ]]
}

_audio_i386_register() {
  local emulator
  emulator=$(_audio_i386_emulator)
  if [[ ! -x "$emulator" ]]; then
    echo "i386: $emulator is missing (package qemu-user-static)" >&2
    return 1
  fi
  # The ELF header of an i386 executable or shared object: class 32-bit,
  # little-endian, version 1, machine 3. P keeps the program's own name as
  # argv[0]; F opens the emulator now, so that it is found from any root.
  local magic='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  printf ':%s:M::%s:%s:%s:PF\n' "$AUDIO_I386_ENTRY" "$magic" "$mask" "$emulator" \
    >"$AUDIO_BINFMT/register" || return 1
  touch "$AUDIO_I386_STATE/registered"
}

# The interpreter of our entry, when it is registered.
_audio_i386_entry_emulator() {
  sed -n 's/^interpreter //p' "$AUDIO_BINFMT/$AUDIO_I386_ENTRY" 2>/dev/null
}

_audio_i386_setup_lock() {
  exec {_audio_i386_setup_fd}>"$AUDIO_I386_STATE/setup"
  if ! flock -w 300 -x "$_audio_i386_setup_fd"; then
    echo "i386: timed out waiting for $AUDIO_I386_STATE/setup" >&2
    _audio_i386_setup_unlock
    return 1
  fi
}

_audio_i386_setup_unlock() {
  exec {_audio_i386_setup_fd}>&-
  _audio_i386_setup_fd=
}

audio_i386_begin() {
  [[ -n "$_audio_i386_lock_fd" ]] && return 0
  AUDIO_I386_CURRENT=0
  local how
  how=$(audio_i386_how)
  if [[ "${AUDIO_I386_EMULATE:-0}" != 1 && "$how" == native ]] && audio_i386_runs; then
    AUDIO_I386_MODE=native
    return 0
  fi
  if [[ $(id -u) -ne 0 ]]; then
    # A handler someone else registered may still run them.
    if [[ "$how" == emulated ]] && audio_i386_runs; then
      AUDIO_I386_MODE=emulated
      return 0
    fi
    echo "i386: only root can register the qemu-i386 handler" >&2
    AUDIO_I386_MODE=unavailable
    return 1
  fi
  mkdir -p "$AUDIO_I386_STATE"
  _audio_i386_setup_lock || {
    AUDIO_I386_MODE=unavailable
    return 1
  }
  # Held shared until the end of the run: the last run to end cleans up.
  exec {_audio_i386_lock_fd}>"$AUDIO_I386_STATE/users"
  flock -s "$_audio_i386_lock_fd"
  if ! _audio_i386_mount; then
    echo "i386: could not mount binfmt_misc" >&2
  elif [[ ! -e "$AUDIO_BINFMT/$AUDIO_I386_ENTRY" ]]; then
    _audio_i386_register || echo "i386: could not register the qemu-i386 handler" >&2
  fi
  _audio_i386_setup_unlock
  if [[ $(audio_i386_how) != refused ]] && audio_i386_runs; then
    AUDIO_I386_MODE=emulated
    local emulator
    emulator=$(_audio_i386_entry_emulator)
    if [[ -n "$emulator" ]] && _audio_i386_current "$emulator"; then
      AUDIO_I386_CURRENT=1
    fi
  else
    AUDIO_I386_MODE=unavailable
    return 1
  fi
}

audio_i386_end() {
  [[ -n "$_audio_i386_lock_fd" ]] || return 0
  _audio_i386_setup_lock || true
  # Another run still holding its shared lock keeps the handler.
  if flock -n -x "$_audio_i386_lock_fd"; then
    if [[ -f "$AUDIO_I386_STATE/registered" ]]; then
      if [[ -e "$AUDIO_BINFMT/$AUDIO_I386_ENTRY" ]]; then
        echo -1 >"$AUDIO_BINFMT/$AUDIO_I386_ENTRY" ||
          echo "i386: could not remove the qemu-i386 handler" >&2
      fi
      rm -f "$AUDIO_I386_STATE/registered"
    fi
    # What the runs mounted is unmounted by the last of them, whatever
    # entries others registered in it: their handlers live in the kernel, not
    # in this mount.
    if [[ -f "$AUDIO_I386_STATE/mounted" ]]; then
      umount "$AUDIO_BINFMT" || echo "i386: could not unmount $AUDIO_BINFMT" >&2
      rm -f "$AUDIO_I386_STATE/mounted"
    fi
  fi
  exec {_audio_i386_lock_fd}>&-
  _audio_i386_lock_fd=
  _audio_i386_setup_unlock
}
