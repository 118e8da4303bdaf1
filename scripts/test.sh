#!/usr/bin/env bash
# Installs what is missing, builds both targets and runs every test: the
# native tests, then the 32-bit Windows build's tests under wine.
#
#   scripts/test.sh
#
# A kernel without 32-bit user mode cannot start the 32-bit wine loader. On
# such a machine the 32-bit build is still made and its export table checked,
# its test programs are reported as skipped, and the same tests run from a
# 64-bit Windows build of the same sources under the 64-bit loader.
#
# AUDIO_SKIP_SETUP=1 skips the installation step; AUDIO_BUILD_ROOT and
# AUDIO_JOBS as for build.sh.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$AUDIO_ROOT/tools/wine-env.sh"

if [[ "${1:-}" == -h || "${1:-}" == --help ]]; then
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi

steps=()
total_passed=0
total_failed=0
total_skipped=0
failed_steps=0

# Runs "$@" as one timed step named $1's description.
step() {
  local name=$1
  shift
  audio_note "$name"
  local start status=0
  start=$(audio_now)
  "$@" || status=$?
  local seconds=$(($(audio_now) - start))
  if [[ $status -eq 0 ]]; then
    steps+=("$(printf '%-34s %5ss  ok' "$name" "$seconds")")
  else
    steps+=("$(printf '%-34s %5ss  FAILED (%s)' "$name" "$seconds" "$status")")
    failed_steps=$((failed_steps + 1))
  fi
  return $status
}

# ctest over one build tree; adds its counts to the totals.
run_ctest() {
  local preset=$1
  local dir log status=0
  dir=$(audio_build_dir "$preset")
  log="$dir/ctest.log"
  ctest --test-dir "$dir" --output-on-failure -j "$AUDIO_JOBS" --timeout 1200 2>&1 |
    tee "$log" || status=$?
  local total failed skipped
  total=$(sed -n 's/.*tests passed, [0-9]* tests\{0,1\} failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  failed=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of.*/\1/p' "$log" | tail -1)
  skipped=$(grep -c '(Skipped)$' "$log" || true)
  if [[ -z "$total" ]]; then
    echo "test.sh: ctest in $dir reported no result" >&2
    return 1
  fi
  total_passed=$((total_passed + total - failed - skipped))
  total_failed=$((total_failed + failed))
  total_skipped=$((total_skipped + skipped))
  return $status
}

status=0
started=$(audio_now)

step "install missing packages" audio_setup || exit 1

step "build native" audio_build native || status=1
if [[ $status -eq 0 ]]; then
  step "test native" run_ctest native || status=1
fi

step "build windows (32-bit)" audio_build windows || status=1
if [[ -f "$(audio_build_dir windows)/CTestTestfile.cmake" ]]; then
  step "test windows (32-bit) under wine" run_ctest windows || status=1
fi

if ! audio_wine_can_run win32; then
  echo
  echo "test.sh: this machine cannot run 32-bit programs; the Windows tests run"
  echo "test.sh: from the 64-bit Windows build under the 64-bit wine loader."
  step "build windows64" audio_build windows64 || status=1
  if [[ -f "$(audio_build_dir windows64)/CTestTestfile.cmake" ]]; then
    step "test windows64 under wine" run_ctest windows64 || status=1
  fi
fi

echo
echo "== summary"
printf '%s\n' "${steps[@]}"
printf '%-34s %5ss\n' "total" "$(($(audio_now) - started))"
echo
echo "ctest: ${total_passed} passed, ${total_failed} failed, ${total_skipped} skipped"
if [[ $failed_steps -ne 0 ]]; then
  status=1
fi
exit $status
