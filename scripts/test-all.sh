#!/usr/bin/env bash
# Builds and runs every test: the sanitizer suite, the ThreadSanitizer
# thread suite and each fuzz target for a bounded time. Each stage prints
# its wall time ("== stage ..."), so a change that slows the run shows where.
set -euo pipefail
cd "$(dirname "$0")/.."
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# clang's sanitizers name file and line through llvm-symbolizer.
if ! command -v llvm-symbolizer >/dev/null && [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi
all_start=$(date +%s)

stage() {
  local name=$1 start rc
  shift
  start=$(date +%s)
  rc=0
  "$@" || rc=$?
  echo "== stage $name: $(( $(date +%s) - start )) s"
  return "$rc"
}

# Tests wait on the programs they start as much as they compute: at least
# four at a time, more where there are more cores.
jobs=$(nproc)
[ "$jobs" -lt 4 ] && jobs=4

# The steps of the dev and tsan workflows, one stage each.
suite() {
  local preset=$1
  stage "$preset configure" cmake --preset "$preset"
  stage "$preset build" cmake --build --preset "$preset"
  stage "$preset tests" ctest --preset "$preset" -j "$jobs"
}

suite dev
if [ -n "$(find tests -name '*_thread_test.cpp' -print -quit)" ]; then
  suite tsan
fi
stage fuzz scripts/run-fuzz.sh "${MIRVANE_FUZZ_SECONDS:-20}"
echo "== all tests: $(( $(date +%s) - all_start )) s"
