# shellcheck shell=bash
# Checks shared by the packaging test scripts; sourced, not run.

# Held by the package test while Audio is installed into the system.
package_lock=/tmp/audio-package-test.lock

# take_package_lock -s|-x: holds the lock above, shared or exclusive, until
# the script ends. The file is left writable for any user's tests.
take_package_lock() {
  (umask 000 && : >>"$package_lock") 2>/dev/null
  if [[ -w "$package_lock" ]]; then
    exec {package_lock_fd}>>"$package_lock"
  else
    exec {package_lock_fd}<"$package_lock"
  fi
  flock "$1" -w 1800 "$package_lock_fd"
}

# read_test_arguments ARG...: the options both test scripts take, into
# source_dir, build_dir, work, libdir_name, version and cc.
read_test_arguments() {
  cc=cc
  while [[ $# -gt 0 ]]; do
    case "$1" in
      --source) source_dir=$2 ;;
      --build) build_dir=$2 ;;
      --work) work=$2 ;;
      --libdir) libdir_name=$2 ;;
      --version) version=$2 ;;
      --cc) cc=$2 ;;
      *)
        echo "$(basename "$0"): unknown argument '$1'" >&2
        exit 2
        ;;
    esac
    shift 2
  done
}

checks_passed=0
checks_failed=0

# check WHAT COMMAND...: counts COMMAND's success as one check.
check() {
  local what=$1
  shift
  if "$@"; then
    checks_passed=$((checks_passed + 1))
    echo "ok: $what"
  else
    checks_failed=$((checks_failed + 1))
    echo "FAIL: $what"
  fi
}

# require WHAT COMMAND...: a step the later checks need; its output is shown
# only when it fails, and then the script stops.
require() {
  local what=$1
  shift
  local output
  if output=$("$@" 2>&1); then
    checks_passed=$((checks_passed + 1))
    echo "ok: $what"
  else
    checks_failed=$((checks_failed + 1))
    echo "FAIL: $what"
    printf '%s\n' "$output" | tail -40
    finish
  fi
}

# logged BASE COMMAND...: runs COMMAND with its output in BASE.out, BASE.err.
logged() {
  local base=$1
  shift
  "$@" >"$base.out" 2>"$base.err"
}

# not COMMAND...: succeeds where COMMAND fails.
not() {
  ! "$@"
}

# Whether the dynamic loader would find library NAME outside the tree tested.
system_has() {
  local name=$1 dir
  ldconfig -p 2>/dev/null | grep -qF " $name " && return 0
  for dir in /lib /usr/lib /usr/local/lib /lib/"$(gcc -print-multiarch 2>/dev/null)" \
    /usr/lib/"$(gcc -print-multiarch 2>/dev/null)"; do
    [[ -e "$dir/$name" ]] && return 0
  done
  return 1
}

finish() {
  echo "$checks_passed passed, $checks_failed failed"
  [[ $checks_failed -eq 0 ]]
  exit
}
