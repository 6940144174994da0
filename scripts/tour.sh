#!/usr/bin/env bash
# Runs examples/tour.txt in the simulated IDE on a copy of the example
# project at C:\Sketchpad: below a drive root and beside a registry of its
# own in a scratch folder, removed afterwards. So the pictures name no
# folder of this machine (the same pixels everywhere), and neither the
# clone nor the user's data folder changes. Pictures go to the current
# folder; docs/idehost-tour.png is its tour-screen.png.
#
# Usage: scripts/tour.sh [IDEHOST]   (default: build/main/bin/idehost)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
idehost="${1:-$top/build/main/bin/idehost}"
if [ ! -x "$idehost" ]; then
  echo "tour.sh: $idehost is missing: build the main preset first (see README.md)" >&2
  exit 1
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/mirvane-tour.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/drives/c" "$scratch/registry"
cp -R "$top/examples" "$scratch/drives/c/Sketchpad"

MIRVANE_DRIVE_ROOT="$scratch/drives" MIRVANE_REGISTRY_DIR="$scratch/registry" \
  "$idehost" "$scratch/drives/c/Sketchpad/tour.txt"
