#!/usr/bin/env bash
# Installs what is missing, builds both targets and runs every test: the
# native tests, then the 32-bit Windows build's tests under wine.
#
#   scripts/test.sh
#
# A kernel without 32-bit user mode cannot start the 32-bit wine loader by
# itself. On such a machine this script registers qemu's user-mode emulator
# as the handler of i386 programs for the Windows tests (as root), and removes
# it again when it ends, however it ends. Where the kernel runs 32-bit code,
# nothing is registered.
#
# It ends with the time of each step, the GoogleTest cases counted, and the
# test programs counted: "ctest: N passed, N failed, N skipped".
#
# AUDIO_SKIP_SETUP=1 skips the installation step; AUDIO_SANITIZERS=1 also
# builds the native tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang) and runs them, and runs the tests of the threads under
# ThreadSanitizer, where a race fails the run; AUDIO_WINDOWS64=1 also builds
# and tests the 64-bit Windows build; AUDIO_I386_EMULATE=1 runs the 32-bit
# programs emulated even where the kernel could run them. AUDIO_BUILD_ROOT
# and AUDIO_JOBS as for build.sh.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$AUDIO_ROOT/tools/wine-env.sh"
source "$AUDIO_ROOT/tools/wine-i386.sh"

if [[ "${1:-}" == -h || "${1:-}" == --help ]]; then
  sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi

steps=()
total_passed=0
total_failed=0
total_skipped=0
cases_passed=0
cases_failed=0
cases_skipped=0
unreported=0
failures=()
failed_steps=0
step_detail=

# Runs "$@" as one timed step named $1's description.
step() {
  local name=$1
  shift
  audio_note "$name"
  local start status=0
  step_detail=
  start=$(audio_now)
  "$@" || status=$?
  local seconds=$(($(audio_now) - start))
  if [[ $status -eq 0 ]]; then
    steps+=("$(printf '%-40s %5ss  ok%s' "$name" "$seconds" "$step_detail")")
  else
    steps+=("$(printf '%-40s %5ss  FAILED (%s)%s' "$name" "$seconds" "$status" "$step_detail")")
    failed_steps=$((failed_steps + 1))
  fi
  return $status
}

# Counts the GoogleTest cases of the XML reports in $1: "total failed
# skipped". A case that was skipped or disabled counts as skipped.
count_cases() {
  local dir=$1
  compgen -G "$dir/*.xml" >/dev/null || {
    echo "0 0 0"
    return 0
  }
  awk '
    /<testcase / {
      if (open && failed) f++
      n++; open = 1; failed = 0
      if ($0 ~ /result="(skipped|suppressed)"/ || $0 ~ /status="notrun"/) s++
    }
    /<failure / { failed = 1 }
    END { if (open && failed) f++; print n + 0, f + 0, s + 0 }
  ' "$dir"/*.xml
}

# Counts the test programs of ctest's JUnit report $1: "passed failed
# skipped". A program that was not run (skipped by its exit code, or
# disabled) counts as skipped; fails when there is no report.
count_programs() {
  local junit=$1
  [[ -s "$junit" ]] || return 1
  awk '
    /<testcase / {
      n++
      if ($0 ~ /status="fail"/) f++
      else if ($0 ~ /status="(notrun|disabled)"/) s++
    }
    END { if (n == 0) exit 1; print n - f - s, f + 0, s + 0 }
  ' "$junit"
}

# Names each failed GoogleTest case of the XML reports in $1 with the first
# 400 characters of its first failure, so that a cut log still says what failed.
failed_cases() {
  local dir=$1
  compgen -G "$dir/*.xml" >/dev/null || return 0
  awk '
    /<testcase / {
      match($0, /name="[^"]*"/); name = substr($0, RSTART + 6, RLENGTH - 7)
      match($0, /classname="[^"]*"/); suite = substr($0, RSTART + 11, RLENGTH - 12)
      reported = 0
    }
    /<failure / && !reported {
      message = ""
      if (match($0, /message="[^"]*"/)) message = substr($0, RSTART + 9, RLENGTH - 10)
      gsub(/&#x0A;/, " | ", message)
      gsub(/&quot;/, "\"", message)
      gsub(/&lt;/, "<", message)
      gsub(/&gt;/, ">", message)
      gsub(/&amp;/, "\\&", message)
      print "  " suite "." name ": " substr(message, 1, 400)
      reported = 1
    }
  ' "$dir"/*.xml
}

# ctest over one build tree; adds its test programs' and its GoogleTest
# cases' counts to the totals. $2 is the prefix under which the programs see
# the build tree's files (Z: under wine).
run_ctest() {
  local preset=$1 drive=${2:-}
  local dir log status=0
  dir=$(audio_build_dir "$preset")
  log="$dir/ctest.log"
  rm -rf "$dir/gtest-reports"
  mkdir -p "$dir/gtest-reports"
  local junit="$dir/ctest-junit.xml"
  rm -f "$junit"
  GTEST_OUTPUT="xml:$drive$dir/gtest-reports/" \
    ctest --test-dir "$dir" --output-on-failure -j "$AUDIO_JOBS" --timeout 1200 \
      --output-junit "$junit" ${ctest_extra:+$ctest_extra} >"$log" 2>&1 ||
    status=$?
  cat "$log"
  local passed failed skipped
  if ! read -r passed failed skipped < <(count_programs "$junit"); then
    echo "test.sh: ctest in $dir reported no result" >&2
    return 1
  fi
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  total_skipped=$((total_skipped + skipped))

  local n f s reports
  read -r n f s < <(count_cases "$dir/gtest-reports")
  reports=$(compgen -G "$dir/gtest-reports/*.xml" | wc -l)
  failures+=("$(failed_cases "$dir/gtest-reports")")
  cases_passed=$((cases_passed + n - f - s))
  cases_failed=$((cases_failed + f))
  cases_skipped=$((cases_skipped + s))
  step_detail=$(printf ' (programs %s/%s/%s, cases %s/%s/%s passed/failed/skipped)' \
    "$passed" "$failed" "$skipped" "$((n - f - s))" "$f" "$s")
  # A program that dies leaves no report; ctest counts it failed.
  echo "test.sh: GoogleTest reports from $reports programs in $dir"
  return $status
}

# The 32-bit Windows suite; the emulator, if this machine needs one, is
# registered for it alone.
windows32_tests() {
  local prefix status=0
  prefix="$(audio_build_dir windows)/wine-prefix"
  if ! audio_i386_begin; then
    echo "test.sh: this machine cannot run 32-bit programs, even emulated" >&2
  fi
  local how=${AUDIO_I386_MODE:-unknown}
  if [[ "$how" == emulated && "$AUDIO_I386_CURRENT" == 1 ]]; then
    how+=" (qemu 10 or later, registered for this run)"
  elif [[ "$how" == emulated ]]; then
    how+=" (an older or unknown qemu)"
  fi
  echo "test.sh: 32-bit programs here: $how"
  # Under an older qemu (Debian 12's 7.2, or a handler registered by someone
  # else), threads that wine starts die now and then, and a program whose
  # thread died can hang in wine's debugger until the timeout: the suite is
  # not run there, unless asked for, and then in its smaller form. Under any
  # emulator a program that dies is run again, up to three times, and one
  # that fails each time still fails.
  local ctest_extra=
  if [[ "${AUDIO_I386_MODE:-}" == emulated ]]; then
    ctest_extra="--repeat until-pass:3"
    if [[ "$AUDIO_I386_CURRENT" != 1 && "${AUDIO_I386_OLD_QEMU:-0}" == 1 ]]; then
      export AUDIO_TEST_EMULATED=1
    elif [[ "$AUDIO_I386_CURRENT" != 1 ]]; then
      export AUDIO_WINE32_UNUSABLE="only an older qemu runs 32-bit programs here, and wine's threads die under it (AUDIO_I386_OLD_QEMU=1 runs the tests anyway)"
      echo "test.sh: $AUDIO_WINE32_UNUSABLE"
    fi
  fi
  run_ctest windows Z: || status=$?
  unset AUDIO_TEST_EMULATED AUDIO_WINE32_UNUSABLE
  audio_wine_stop "$prefix"
  audio_i386_end
  return $status
}

cleanup() {
  audio_wine_stop "$(audio_build_dir windows)/wine-prefix"
  if [[ "${AUDIO_WINDOWS64:-0}" == 1 ]]; then
    audio_wine_stop "$(audio_build_dir windows64)/wine-prefix"
  fi
  audio_i386_end
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

status=0
started=$(audio_now)

step "install missing packages" audio_setup || exit 1

step "build native" audio_build native || status=1
if [[ $status -eq 0 ]]; then
  step "test native" run_ctest native || status=1
fi

step "build windows (32-bit)" audio_build windows || status=1
if [[ -f "$(audio_build_dir windows)/CTestTestfile.cmake" ]]; then
  step "test windows (32-bit) under wine" windows32_tests || status=1
fi

if [[ "${AUDIO_WINDOWS64:-0}" == 1 ]]; then
  step "build windows64" audio_build windows64 || status=1
  if [[ -f "$(audio_build_dir windows64)/CTestTestfile.cmake" ]]; then
    step "test windows64 under wine" run_ctest windows64 Z: || status=1
    audio_wine_stop "$(audio_build_dir windows64)/wine-prefix"
  fi
fi

if [[ "${AUDIO_SANITIZERS:-0}" == 1 ]]; then
  step "build native (ASan+UBSan)" audio_build asan || status=1
  if [[ -f "$(audio_build_dir asan)/CTestTestfile.cmake" ]]; then
    # The 4 GiB output test checks sizes and offsets, which the plain run
    # covers; under the sanitizers it alone would take a quarter hour.
    GTEST_FILTER="-WavRf64Peer.AnOutputBeyondFourGibibytesIsRf64OfTheExactLength" \
      step "test native (ASan+UBSan)" run_ctest asan || status=1
  fi
  # Only the programs and the cases that run threads, as the tsan presets
  # name them: the queue and the thread start, the read-ahead stage, the
  # split decoder, conversions and decoders at once, and the batch.
  step "build native (TSan), thread tests" audio_build tsan \
    test_core test_morphs test_decoder test_mpeg test_api test_cli || status=1
  if [[ -f "$(audio_build_dir tsan)/CTestTestfile.cmake" ]]; then
    TSAN_OPTIONS="halt_on_error=1${TSAN_OPTIONS:+ $TSAN_OPTIONS}" \
      GTEST_FILTER="BoundedQueue.*:ThreadStart.*:ReadAhead*:SplitFrameDecoder.*:SplitDecoding.*:ConcurrentDecode.*:ConcurrentConversion.*:CliBatchTest.*" \
      ctest_extra="-R ^(core|morphs|decoder|mpeg|api|cli)\$" \
      step "test native (TSan), thread tests" run_ctest tsan || status=1
  fi
fi

echo
echo "== summary"
printf '%s\n' "${steps[@]}"
printf '%-40s %5ss\n' "total" "$(($(audio_now) - started))"
echo
echo "GoogleTest cases, and test programs:"
echo "gtest: ${cases_passed} passed, ${cases_failed} failed, ${cases_skipped} skipped"
echo "ctest: ${total_passed} passed, ${total_failed} failed, ${total_skipped} skipped"
if [[ $cases_failed -ne 0 ]]; then
  echo "failed GoogleTest cases:"
  printf '%s\n' "${failures[@]}" | sed '/^$/d'
fi
if [[ $failed_steps -ne 0 ]]; then
  status=1
fi
exit $status
