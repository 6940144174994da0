#!/usr/bin/env bash
# Times the release mvdump --descriptions on a generated unit of 50,000
# descriptions (about 10 MB) and on one twice that size, with /usr/bin/time,
# and fails when the larger takes more than 2.2 times as long: reading and
# expanding descriptions must be linear. Each size runs five times; the run
# with the least processor time (user + system) counts, which a busy machine
# disturbs less than the elapsed time; both are printed.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release --target mvdump >/dev/null
dump=build/release/bin/mvdump

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench/gen-descriptions.sh 50000 >"$work/small.pas"
bench/gen-descriptions.sh 100000 >"$work/large.pas"

# Processor seconds, elapsed seconds and peak memory of the run with the
# least processor time of five.
measure() {
  local file=$1 best="" line="" i
  for i in 1 2 3 4 5; do
    /usr/bin/time -f "%U %S %e %M" -o "$work/time" "$dump" --descriptions "$file" >/dev/null
    read -r user sys elapsed kb <"$work/time"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    if [ -z "$best" ] || awk -v a="$cpu" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$cpu
      line="$cpu $elapsed $kb"
    fi
  done
  echo "$line"
}

read -r small small_elapsed small_kb < <(measure "$work/small.pas")
read -r large large_elapsed large_kb < <(measure "$work/large.pas")
printf 'small: %s bytes, %s s processor, %s s elapsed, %s KB peak\n' \
  "$(stat -c %s "$work/small.pas")" "$small" "$small_elapsed" "$small_kb"
printf 'large: %s bytes, %s s processor, %s s elapsed, %s KB peak\n' \
  "$(stat -c %s "$work/large.pas")" "$large" "$large_elapsed" "$large_kb"
awk -v s="$small" -v l="$large" 'BEGIN {
  # Below the timer resolution the ratio says nothing.
  if (s < 0.05) s = 0.05
  r = l / s
  printf "ratio: %.2f (at most 2.2)\n", r
  exit !(r <= 2.2)
}'
