# shellcheck shell=bash
# Shared by the scripts that run Windows programs under wine; sourced, not run.
#
# audio_wine_env PREFIX ARCH  sets up a headless wine for ARCH (win32 or
#                             win64) in PREFIX and sets AUDIO_WINE to the
#                             loader; returns 77 when this machine cannot
#                             run ARCH code.
# audio_wine_boot             creates the prefix once (serialised by a lock).
# audio_wine_can_run ARCH     true when ARCH programs can run here.
#                             AUDIO_WINE32_UNUSABLE (a reason) says that
#                             32-bit programs, though they start, are not to
#                             be run (test.sh: an emulator too old for wine).
# audio_wine_stop PREFIX      ends the wine server of PREFIX and every process
#                             that still runs in PREFIX.

# Debian installs the 32-bit and 64-bit loaders side by side; the wine and
# wine64 front ends may or may not be on PATH.
AUDIO_WINE32_LOADER=${AUDIO_WINE32_LOADER:-/usr/lib/wine/wine}
AUDIO_WINE64_LOADER=${AUDIO_WINE64_LOADER:-/usr/lib/wine/wine64}

# A kernel without 32-bit user mode refuses every 32-bit ELF program, the
# 32-bit wine loader among them, unless qemu's user-mode emulator is
# registered as the handler of i386 programs (tools/wine-i386.sh; test.sh
# does that for its run). Either way, the loader starting is what counts.
audio_wine_can_run() {
  case "$1" in
    win32)
      [[ -z "${AUDIO_WINE32_UNUSABLE:-}" && -x "$AUDIO_WINE32_LOADER" ]] &&
        timeout 60 "$AUDIO_WINE32_LOADER" --version </dev/null >/dev/null 2>&1
      ;;
    win64)
      [[ -x "$AUDIO_WINE64_LOADER" ]] &&
        timeout 60 "$AUDIO_WINE64_LOADER" --version </dev/null >/dev/null 2>&1
      ;;
    *)
      return 1
      ;;
  esac
}

audio_wine_env() {
  local prefix=$1 arch=$2
  case "$arch" in
    win32) AUDIO_WINE=$AUDIO_WINE32_LOADER ;;
    win64) AUDIO_WINE=$AUDIO_WINE64_LOADER ;;
    *)
      echo "wine: unknown architecture '$arch' (win32 or win64)" >&2
      return 2
      ;;
  esac
  if ! audio_wine_can_run "$arch"; then
    if [[ "$arch" == win32 && -n "${AUDIO_WINE32_UNUSABLE:-}" ]]; then
      echo "wine: $AUDIO_WINE32_UNUSABLE; skipped" >&2
    elif [[ "$arch" == win32 ]]; then
      echo "wine: this machine cannot run 32-bit x86 programs (tools/wine-i386.sh" \
        "registers an emulator for them); skipped" >&2
    else
      echo "wine: no 64-bit wine loader at $AUDIO_WINE64_LOADER; skipped" >&2
    fi
    return 77
  fi
  export AUDIO_WINE
  export WINEPREFIX=$prefix
  export WINEARCH=$arch
  export WINEDEBUG=${WINEDEBUG:--all}
  # No Mono or Gecko install prompts, no window of any kind.
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
  unset DISPLAY WAYLAND_DISPLAY
}

audio_wine_boot() {
  local ready="$WINEPREFIX/.audio-ready"
  [[ -f "$ready" ]] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock -w 900 9 || {
      echo "wine: timed out waiting for the prefix lock" >&2
      exit 1
    }
    if [[ ! -f "$ready" ]]; then
      # A prefix left half made by an interrupted run is started afresh.
      rm -rf "$WINEPREFIX"
      if ! timeout 600 "$AUDIO_WINE" wineboot -i </dev/null >/dev/null 2>&1; then
        echo "wine: could not create the prefix $WINEPREFIX" >&2
        exit 1
      fi
      touch "$ready"
    fi
  ) 9>"$WINEPREFIX.lock"
}

audio_wine_stop() {
  local prefix=$1
  [[ -d "$prefix" ]] || return 0
  WINEPREFIX=$prefix timeout --kill-after=10 60 "$(dirname "$AUDIO_WINE64_LOADER")/wineserver" -k \
    </dev/null >/dev/null 2>&1 || true
  # wineserver -k does not reach every process of the prefix (under emulation
  # services.exe, plugplay.exe, svchost.exe and winedevice.exe were seen to
  # outlive it): whatever still runs with this prefix in its environment ends.
  local pids
  mapfile -t pids < <(audio_wine_prefix_pids "$prefix")
  [[ ${#pids[@]} -eq 0 ]] && return 0
  kill -TERM "${pids[@]}" 2>/dev/null || true
  local tries
  for ((tries = 0; tries < 50; tries++)); do
    mapfile -t pids < <(audio_wine_prefix_pids "$prefix")
    [[ ${#pids[@]} -eq 0 ]] && return 0
    sleep 0.1
  done
  kill -KILL "${pids[@]}" 2>/dev/null || true
}

# The processes whose environment names PREFIX as their wine prefix.
audio_wine_prefix_pids() {
  local prefix=$1 environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [[ "$pid" == "$$" || "$pid" == "$BASHPID" ]] && continue
    # Errors go first: a process that ended leaves no file to redirect from.
    if tr '\0' '\n' 2>/dev/null <"$environ" | grep -Fxq "WINEPREFIX=$prefix"; then
      echo "$pid"
    fi
  done
}
