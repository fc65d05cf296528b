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

for program in "$QELTOOLS" "$QELADMIN" "$(command -v sqlite3 || echo sqlite3)"; do
    if [[ ! -x $program ]]; then
        echo "eo_export_all.sh: $program not found" >&2
        exit 1
    fi
done

# A '-' starts an option anywhere on a QelTools line: keep the paths free of it.
work=$(mktemp -d /tmp/eo_export_all_bench.XXXXXX)
trap '[[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT
export QEL_HOME=$work/home
mkdir -p "$QEL_HOME/eo" "$work/out" "$work/peer"

python3 - "$work/model.json" "$LIBRARIES" <<'PY'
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

admin() {
    "$QELADMIN" eo "$@" >"$work/admin.log" 2>&1 || { cat "$work/admin.log" >&2; exit 1; }
}
admin create --database BenchSource
admin use --database BenchSource
admin load "$work/model.json"

seconds() { date +%s.%N; }

start=$(seconds)
"$QELTOOLS" -e -d BenchSource -l -f "$work/out"
end=$(seconds)
export_s=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
files=$(find "$work/out" -name '*.eod' | wc -l)

# The peer: the same blobs, out of a database of sqlite3's own, into as many files.
sqlite3 "$work/peer.db" "create table t(name text, data blob);
    insert into t select name, readfile(name) from fsdir('$work/out') where name like '%.eod';"
sync
start=$(seconds)
sqlite3 "$work/peer.db" "select writefile('$work/peer/' || replace(name, '$work/out/', ''), data) from t;" >/dev/null
end=$(seconds)
peer_s=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')

echo "libraries: $LIBRARIES, .eod files written: $files"
awk -v n="$files" -v s="$export_s" 'BEGIN { printf "export of all libraries: %s s, %.0f libraries/s\n", s, (s > 0 ? n / s : 0) }'
echo "sqlite3 writing the same blobs to files: $peer_s s"
awk -v e="$export_s" -v p="$peer_s" 'BEGIN { printf "RATIO export_all %.2f\n", (p > 0 ? e / p : 0) }'
