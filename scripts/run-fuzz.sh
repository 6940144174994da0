#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time,
# starting from its seed corpus in fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
shopt -s nullglob
targets=(build/fuzz/bin/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets yet"
  exit 0
fi
for t in "${targets[@]}"; do
  name=$(basename "$t")
  work="build/fuzz/corpus-work/$name"
  mkdir -p "$work"
  seeds="fuzz/corpus/$name"
  dirs=("$work")
  [ -d "$seeds" ] && dirs+=("$seeds")
  echo "== fuzzing $name for ${seconds}s"
  "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
       -print_final_stats=0 -artifact_prefix="build/fuzz/" "${dirs[@]}"
done
echo "fuzz: ${#targets[@]} targets ran without a finding"
