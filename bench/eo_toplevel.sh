#!/usr/bin/env bash
# Times the export and the import of one TopLevel of many parts (QelTools -e -o / -i -o), each as a
# whole process, against sqlite3 writing the same parts out of a table to files and reading them back
# into one, ours and the peer's runs alternating (RUNS times each, medians compared). Prints times,
# peak memory and "RATIO toplevel_export" / "RATIO toplevel_import"; never passes or fails.
#
#   bash bench/eo_toplevel.sh                # 1,000 parts of 64 KiB
#   PARTS=100 RUNS=5 bash bench/eo_toplevel.sh
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
QELTOOLS=${QELTOOLS:-$BUILD/src/app/QelTools}
QELADMIN=${QELADMIN:-$BUILD/src/admin/qeladmin}
PARTS=${PARTS:-1000}
PART_KB=${PART_KB:-64}
RUNS=${RUNS:-3}
source bench/lib.sh

bench_require "$QELTOOLS" "$QELADMIN" "$(command -v sqlite3 || echo sqlite3)"
bench_workdir eo_toplevel_bench
mkdir -p "$WORK/peer"

python3 - "$WORK" "$PARTS" "$PART_KB" <<'PY'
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

admin create --database BenchSource
admin use --database BenchSource
admin load "$WORK/model.json"

# The peer: the same parts in a table of sqlite3's own, written to files and read back.
sqlite3 "$QEL_HOME/eo/BenchSource.eodb" "attach '$WORK/peer.db' as peer;
    create table peer.parts as select * from eo_top_level_part;" >/dev/null

# Ours and the peer's runs alternate; each import goes into a fresh database of its own.
ours_export=() peer_export=() ours_import=() peer_import=()
for run in $(seq 1 "$RUNS"); do
    rm -rf "$WORK/history.eod" "$WORK/peer" && mkdir -p "$WORK/peer"
    sqlite3 "$WORK/peer.db" "drop table if exists back;"
    admin create --database "BenchTarget$run"
    admin load --database "BenchTarget$run" "$WORK/library.json"
    sync
    measure "$QELTOOLS" -e -d BenchSource -o benchlib.Trend.history -f "$WORK/history.eod"
    ours_export+=("$ELAPSED") export_kb=$PEAK_KB
    sync
    measure sqlite3 -cmd '.output /dev/null' "$WORK/peer.db" "select writefile('$WORK/peer/' || rowid, data) from parts;"
    peer_export+=("$ELAPSED")
    sync
    measure "$QELTOOLS" -i -o -d "BenchTarget$run" -f "$WORK/history.eod"
    ours_import+=("$ELAPSED") import_kb=$PEAK_KB
    sync
    measure sqlite3 "$WORK/peer.db" "create table back(n integer, data blob);
        insert into back select rowid, readfile('$WORK/peer/' || rowid) from parts;"
    peer_import+=("$ELAPSED")
done
export_s=$(median "${ours_export[@]}") peer_export_s=$(median "${peer_export[@]}")
import_s=$(median "${ours_import[@]}") peer_import_s=$(median "${peer_import[@]}")
bytes=$(stat -c %s "$WORK/history.eod")

echo "TopLevel: $PARTS parts of $PART_KB KiB, .eod file $(mb "$bytes") MB; medians of $RUNS runs"
printf 'export: %s s, peak memory %s MB; sqlite3 writing the parts: %s s\n' "$export_s" \
    "$(mb $((export_kb * 1024)))" "$peer_export_s"
printf 'import: %s s, peak memory %s MB; sqlite3 reading them back: %s s\n' "$import_s" \
    "$(mb $((import_kb * 1024)))" "$peer_import_s"
echo "RATIO toplevel_export $(ratio "$export_s" "$peer_export_s")"
echo "RATIO toplevel_import $(ratio "$import_s" "$peer_import_s")"
echo "RATIO toplevel_export_memory $(ratio $((export_kb * 1024)) "$bytes")"
echo "RATIO toplevel_import_memory $(ratio $((import_kb * 1024)) "$bytes")"
