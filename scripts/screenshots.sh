#!/usr/bin/env bash
# Renders the main window (as it opens and grown), its pages and the shell's dialogs to
# docs/screenshots/*.png without a display. Builds the renderer first when needed.
# QEL_BUILD_DIR names the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${QEL_BUILD_DIR:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target qel_screenshots

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
# A screen of a common desktop's size, so that the window opens at the size it has there.
cat >"$runtime/screen.json" <<'EOF'
{ "screens": [ { "name": "Desktop", "x": 0, "y": 0, "width": 1920, "height": 1080,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] }
EOF
QT_QPA_PLATFORM="offscreen:configfile=$runtime/screen.json" XDG_RUNTIME_DIR="$runtime" \
    "$build/src/app/qel_screenshots" docs/screenshots
