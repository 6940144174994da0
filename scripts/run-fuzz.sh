#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time,
# starting from its seed corpus in fuzz/corpus/<target>/. The targets run
# side by side, one a core (MIRVANE_FUZZ_JOBS, else the cores this process
# may use); each still gets its whole time, and the first finding fails the
# stage once every running target has ended.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
jobs="${MIRVANE_FUZZ_JOBS:-$(nproc)}"
start=$(date +%s)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
echo "== stage fuzz build: $(( $(date +%s) - start )) s"
shopt -s nullglob
targets=(build/fuzz/bin/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets yet"
  exit 0
fi

logs=build/fuzz/logs
rm -rf "$logs"
mkdir -p "$logs"
run_one() {
  local t=$1 name work seeds
  name=$(basename "$t")
  work="build/fuzz/corpus-work/$name"
  mkdir -p "$work"
  seeds="fuzz/corpus/$name"
  local dirs=("$work")
  [ -d "$seeds" ] && dirs+=("$seeds")
  if "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
       -print_final_stats=0 -artifact_prefix="build/fuzz/$name-" "${dirs[@]}" \
       >"$logs/$name.log" 2>&1; then
    echo "== fuzzed $name for ${seconds}s: no finding"
  else
    echo "== $name FAILED; its log:"
    cat "$logs/$name.log"
    return 1
  fi
}

run_start=$(date +%s)
failed=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_one "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
echo "== stage fuzz runs (${#targets[@]} targets, $jobs at a time): $(( $(date +%s) - run_start )) s"
if [ "$failed" -ne 0 ]; then
  echo "fuzz: a target found a fault (artifacts in build/fuzz/)"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets ran without a finding"
