#!/usr/bin/env bash
# Installs what the benchmarks read (the Free Pascal sources below
# /usr/share/fpcsrc/, the Lazarus sources of lazarus-src, the Castle Game
# Engine sources of castle-game-engine-src, the Qt 5 headers of
# qtbase5-dev, the wxWidgets headers of wx3.2-headers, universal-ctags) and
# the benchmark library, builds the release preset and runs every
# bench/*_bench program it built (walks_bench brings mvhelp and mvdump,
# whose runs it times). Arguments go to each benchmark program (for example
# --benchmark_filter=...).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(fpc-source lazarus-src castle-game-engine-src qtbase5-dev wx3.2-headers universal-ctags libbenchmark-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

shopt -s nullglob
names=()
for src in bench/*_bench.cpp; do names+=("$(basename "$src" .cpp)"); done
if [ ${#names[@]} -eq 0 ]; then
  echo "no benchmarks"
  exit 0
fi

cmake --preset release >/dev/null
cmake --build --preset release --target "${names[@]}"

ran=0
for name in "${names[@]}"; do
  program="build/release/bin/$name"
  if [ ! -x "$program" ]; then
    echo "missing benchmark program $program" >&2
    exit 1
  fi
  echo "== $name"
  "$program" "$@"
  ran=$((ran + 1))
done
echo "benchmarks: $ran programs ran"
