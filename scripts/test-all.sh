#!/usr/bin/env bash
# Builds and runs every test: the sanitizer suite, the ThreadSanitizer
# thread suite and each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

cmake --workflow --preset dev
if [ -n "$(find tests -name '*_thread_test.cpp' -print -quit)" ]; then
  cmake --workflow --preset tsan
fi
scripts/run-fuzz.sh "${MIRVANE_FUZZ_SECONDS:-20}"
