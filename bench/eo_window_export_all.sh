#!/usr/bin/env bash
# Times "Export All Libraries to the Given Folder " pressed in the window (offscreen) against the
# command line's export of all libraries (QelTools -e -l -f FOLDER), on the same database of many small
# libraries, one type each; the two alternate (RUNS times each, medians compared).
# The window's time is the press of EXPORT until it returns (the window, its pages and the database
# are open before); the command line's is its whole run. Prints both and, last,
# "RATIO window_export_all <window time / command-line time>"; never passes or fails.
#
#   bash bench/eo_window_export_all.sh              # 10,000 libraries
#   LIBRARIES=1000 RUNS=5 bash bench/eo_window_export_all.sh
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
QELTOOLS=${QELTOOLS:-$BUILD/src/app/QelTools}
QELADMIN=${QELADMIN:-$BUILD/src/admin/qeladmin}
WINDOW=${WINDOW:-$BUILD/bench/qel_window_export_all}
LIBRARIES=${LIBRARIES:-10000}
RUNS=${RUNS:-3}
source bench/lib.sh

bench_require "$QELTOOLS" "$QELADMIN" "$WINDOW"
bench_workdir eo_window_export_all_bench
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

bench_one_type_libraries BenchSource "$LIBRARIES"

# The window and the command line alternate, each into a fresh folder.
window=() cli=()
for run in $(seq 1 "$RUNS"); do
    mkdir -p "$WORK/window$run" "$WORK/cli$run"
    sync
    "$WINDOW" "$WORK/window$run" >"$WORK/window.log" 2>&1 || { cat "$WORK/window.log" >&2; exit 1; }
    window+=("$(awk '$1 == "seconds" { print $2 }' "$WORK/window.log")")
    sync
    measure "$QELTOOLS" -e -d BenchSource -l -f "$WORK/cli$run"
    cli+=("$ELAPSED")
done
window_s=$(median "${window[@]}") cli_s=$(median "${cli[@]}")
files=$(find "$WORK/window1" -name '*.eod' | wc -l)

echo "libraries: $LIBRARIES, .eod files written by the window: $files; medians of $RUNS runs"
echo "window, EXPORT pressed: $window_s s (runs: ${window[*]})"
echo "command line, -e -l -f: $cli_s s (runs: ${cli[*]})"
echo "RATIO window_export_all $(ratio "$window_s" "$cli_s")"
