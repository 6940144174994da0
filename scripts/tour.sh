#!/usr/bin/env bash
# Runs examples/tour.txt in the simulated IDE with the add-in loaded, on a
# copy of the example project at C:\Sketchpad: below a drive root and beside
# a registry of its own in a scratch folder, removed afterwards. So the
# pictures name no folder of this machine (the same pixels everywhere), the
# project's ".mvsettings" and ".domain" files land in the copy, and neither
# the clone nor the user's data folder changes. Pictures (tour-splash.png,
# tour-editor.png, tour-main.png, tour-screen.png, tour-classview.png,
# tour-docked.png, tour-browser.png), the browser's trees
# (tour-classview.txt) and the copy's Shapes.h with the field the tour added
# (tour-Shapes.h.txt), the help exported through the help export manager
# (tour-Sketchpad.rtf) and the help compiler stand-in's topic listing of it
# (tour-Sketchpad.hlp.txt) go to the current folder; docs/idehost-tour.png
# is its tour-screen.png, docs/tour-docked.png its tour-docked.png.
#
# Usage: scripts/tour.sh [IDEHOST]   (default: build/main/bin/idehost; the
# add-in is libmirvol.so beside it)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
idehost="${1:-$top/build/main/bin/idehost}"
if [ ! -x "$idehost" ]; then
  echo "tour.sh: $idehost is missing: build the main preset first (see README.md)" >&2
  exit 1
fi
addin="$(cd "$(dirname "$idehost")" && pwd)/libmirvol.so"
if [ ! -f "$addin" ]; then
  echo "tour.sh: $addin is missing: build the main preset first (see README.md)" >&2
  exit 1
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/mirvane-tour.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/drives/c" "$scratch/registry"
cp -R "$top/examples" "$scratch/drives/c/Sketchpad"
mkdir -p "$scratch/drives/c/Sketchpad/Help"

MIRVANE_DRIVE_ROOT="$scratch/drives" MIRVANE_REGISTRY_DIR="$scratch/registry" \
  "$idehost" --expert "$addin" --splash tour-splash.png "$scratch/drives/c/Sketchpad/tour.txt"
# The header the tour added a field to, kept before the copy goes.
cp "$scratch/drives/c/Sketchpad/Shapes/Shapes.h" tour-Shapes.h.txt
# The exported help: the help compiler stand-in beside idehost checks the
# RTF and its contents file (exit 0, or one line per error); its topic
# listing and the RTF are kept.
hcrtf="$(dirname "$idehost")/hcrtf"
if [ ! -x "$hcrtf" ]; then
  echo "tour.sh: $hcrtf is missing: build the main preset first (see README.md)" >&2
  exit 1
fi
(cd "$scratch/drives/c/Sketchpad/Help" && "$hcrtf" /o Sketchpad.hlp /nc /xr Sketchpad.rtf)
cp "$scratch/drives/c/Sketchpad/Help/Sketchpad.rtf" tour-Sketchpad.rtf
cp "$scratch/drives/c/Sketchpad/Help/Sketchpad.hlp" tour-Sketchpad.hlp.txt
