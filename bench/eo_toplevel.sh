#!/usr/bin/env bash
# Times the export and the import of one TopLevel of many parts (QelTools -e -o / -i -o), each as a
# whole process, against sqlite3 writing the same parts out of a table to files and reading them back
# into one. Prints times, peak memory and "RATIO toplevel_export" / "RATIO toplevel_import"; never
# passes or fails.
#
#   bash bench/eo_toplevel.sh                # 1,000 parts of 64 KiB
#   PARTS=100 bash bench/eo_toplevel.sh
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
QELTOOLS=${QELTOOLS:-$BUILD/src/app/QelTools}
QELADMIN=${QELADMIN:-$BUILD/src/admin/qeladmin}
PARTS=${PARTS:-1000}
PART_KB=${PART_KB:-64}

for program in "$QELTOOLS" "$QELADMIN" "$(command -v sqlite3 || echo sqlite3)"; do
    if [[ ! -x $program ]]; then
        echo "eo_toplevel.sh: $program not found" >&2
        exit 1
    fi
done

# A '-' starts an option anywhere on a QelTools line: keep the paths free of it.
work=$(mktemp -d /tmp/eo_toplevel_bench.XXXXXX)
trap '[[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT
export QEL_HOME=$work/home
mkdir -p "$QEL_HOME/eo" "$work/peer"

python3 - "$work" "$PARTS" "$PART_KB" <<'PY'
import base64, json, os, sys
work, parts, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]) * 1024
library = {"name": "benchlib", "guid": "{6B29FC40-CA47-1067-B31D-00DD010662DA}", "number": 1,
           "types": [{"name": "Trend", "id": 1, "listed": True}]}
with open(os.path.join(work, "library.json"), "w") as out:
    json.dump({"libraries": [library]}, out)
library = dict(library, topLevels=[{"type": "Trend", "name": "history", "textA": "a", "textB": "b",
                                    "partCount": parts,
                                    "parts": [base64.b64encode(os.urandom(size)).decode() for _ in range(parts)]}])
with open(os.path.join(work, "model.json"), "w") as out:
    json.dump({"libraries": [library]}, out)
PY

admin() {
    "$QELADMIN" eo "$@" >"$work/admin.log" 2>&1 || { cat "$work/admin.log" >&2; exit 1; }
}
admin create --database BenchSource
admin use --database BenchSource
admin load "$work/model.json"
admin create --database BenchTarget
admin load --database BenchTarget "$work/library.json"

# Runs a command; sets ELAPSED (seconds) and PEAK_KB (its peak resident memory).
measure() {
    local start end
    start=$(date +%s.%N)
    /usr/bin/time -f '%M' -o "$work/rss" "$@"
    PEAK_KB=$(tail -n 1 "$work/rss")
    end=$(date +%s.%N)
    ELAPSED=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
}
mb() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1048576 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

sync
measure "$QELTOOLS" -e -d BenchSource -o benchlib.Trend.history -f "$work/history.eod"
export_s=$ELAPSED export_kb=$PEAK_KB
bytes=$(stat -c %s "$work/history.eod")
measure "$QELTOOLS" -i -o -d BenchTarget -f "$work/history.eod"
import_s=$ELAPSED import_kb=$PEAK_KB

# The peer: the same parts in a table of sqlite3's own, written to files and read back.
sqlite3 "$QEL_HOME/eo/BenchSource.eodb" "attach '$work/peer.db' as peer;
    create table peer.parts as select * from eo_top_level_part;" >/dev/null
sync
measure sqlite3 "$work/peer.db" "select writefile('$work/peer/' || rowid, data) from parts;"
peer_export_s=$ELAPSED
sync
measure sqlite3 "$work/peer.db" "create table back(n integer, data blob);
    insert into back select rowid, readfile('$work/peer/' || rowid) from parts;"
peer_import_s=$ELAPSED

echo "TopLevel: $PARTS parts of $PART_KB KiB, .eod file $(mb "$bytes") MB"
printf 'export: %s s, peak memory %s MB; sqlite3 writing the parts: %s s\n' "$export_s" \
    "$(mb $((export_kb * 1024)))" "$peer_export_s"
printf 'import: %s s, peak memory %s MB; sqlite3 reading them back: %s s\n' "$import_s" \
    "$(mb $((import_kb * 1024)))" "$peer_import_s"
echo "RATIO toplevel_export $(ratio "$export_s" "$peer_export_s")"
echo "RATIO toplevel_import $(ratio "$import_s" "$peer_import_s")"
echo "RATIO toplevel_export_memory $(ratio $((export_kb * 1024)) "$bytes")"
echo "RATIO toplevel_import_memory $(ratio $((import_kb * 1024)) "$bytes")"
