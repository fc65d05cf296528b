#!/usr/bin/env bash
# Times the export of all libraries (QelTools -e -l -f FOLDER) of a database of many small libraries,
# one type each, against sqlite3 writing the same number of blobs of the same sizes to as many files.
# Prints libraries/s and "RATIO export_all <QelTools time / sqlite3 time>"; never passes or fails.
#
#   bash bench/eo_export_all.sh              # 10,000 libraries
#   LIBRARIES=1000 bash bench/eo_export_all.sh
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
QELTOOLS=${QELTOOLS:-$BUILD/src/app/QelTools}
QELADMIN=${QELADMIN:-$BUILD/src/admin/qeladmin}
LIBRARIES=${LIBRARIES:-10000}
source bench/lib.sh

bench_require "$QELTOOLS" "$QELADMIN" "$(command -v sqlite3 || echo sqlite3)"
bench_workdir eo_export_all_bench
mkdir -p "$WORK/out" "$WORK/peer"

python3 - "$WORK/model.json" "$LIBRARIES" <<'PY'
import base64, json, sys
path, count = sys.argv[1], int(sys.argv[2])
definition = base64.b64encode(b"<type name='Point'><prop name='value' unit='bar'/></type>").decode()
model = {"libraries": [{
    "name": "lib%05d" % i,
    "guid": "{%08X-0000-4000-8000-000000000000}" % (i + 1),
    "textA": "Benchmark", "textB": None, "number": i,
    "types": [{"name": "Point", "id": 1, "listed": True, "definition": definition}],
} for i in range(count)]}
with open(path, "w") as out:
    json.dump(model, out)
PY

admin create --database BenchSource
admin use --database BenchSource
admin load "$WORK/model.json"

measure "$QELTOOLS" -e -d BenchSource -l -f "$WORK/out"
export_s=$ELAPSED
files=$(find "$WORK/out" -name '*.eod' | wc -l)

# The peer: the same blobs, out of a database of sqlite3's own, into as many files.
sqlite3 "$WORK/peer.db" "create table t(name text, data blob);
    insert into t select name, readfile(name) from fsdir('$WORK/out') where name like '%.eod';"
sync
measure sqlite3 -cmd '.output /dev/null' "$WORK/peer.db" \
    "select writefile('$WORK/peer/' || replace(name, '$WORK/out/', ''), data) from t;"
peer_s=$ELAPSED

echo "libraries: $LIBRARIES, .eod files written: $files"
awk -v n="$files" -v s="$export_s" 'BEGIN { printf "export of all libraries: %s s, %.0f libraries/s\n", s, (s > 0 ? n / s : 0) }'
echo "sqlite3 writing the same blobs to files: $peer_s s"
echo "RATIO export_all $(ratio "$export_s" "$peer_s")"
