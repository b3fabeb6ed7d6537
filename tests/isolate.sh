#!/usr/bin/env bash
# Runs one test process in a private home: HOME, XDG folders, TMPDIR and KOVA_DATA_DIR
# all point into a fresh folder that is removed afterwards.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/kova-test.XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/config" "$root/data" "$root/cache" "$root/runtime" "$root/tmp" "$root/kova"
chmod 0700 "$root/runtime"
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
       XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime" TMPDIR="$root/tmp" \
       KOVA_DATA_DIR="$root/kova"
unset KOVA_PORT_OFFSET KOVA_SYNTHETIC_DEVICES KOVA_SYNTHETIC_FPS
# Tests that start servers on the system's ports get their own offset from CTest (and run
# under a resource lock), never the developer's.
if [[ -n "${KOVA_TEST_PORT_OFFSET:-}" ]]; then export KOVA_PORT_OFFSET="$KOVA_TEST_PORT_OFFSET"; fi
# No test ever opens a real sound card.
export KOVA_NULL_AUDIO=1
here=$(cd "$(dirname "$0")" && pwd)
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tsan.supp}"
# Thread sanitizer of this compiler needs a fixed address layout on kernels with
# large mmap randomisation; the tsan tree sets KOVA_TEST_NO_ASLR.
if [[ -n "${KOVA_TEST_NO_ASLR:-}" ]] && command -v setarch >/dev/null; then
  setarch "$(uname -m)" -R "$@"
else
  "$@"
fi
