#!/usr/bin/env bash
# Times the export and the import of one large EO library, each as a whole QelTools process:
# 10,000 types whose definitions total about 64 MB. Prints figures (time, MB/s, peak memory, and the
# export's time against cp of a file of the same size); it never passes or fails on them.
# Beside them, in the same run, the peers: sqlite3 writing the same definitions out of a database of
# its own (writefile of their group_concat) and sqlite3 copying the same rows into a new database.
# Ours and the peer's runs alternate (RUNS times each); the last lines are the medians' ratios:
#   RATIO eo_export <ours / peer>
#   RATIO eo_import <ours / peer>
#
#   bash bench/eo_library.sh                 # uses build/src/app/QelTools and build/src/admin/qeladmin
#   BUILD=build-rel TYPES=1000 TOTAL_MB=8 RUNS=5 bash bench/eo_library.sh
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
QELTOOLS=${QELTOOLS:-$BUILD/src/app/QelTools}
QELADMIN=${QELADMIN:-$BUILD/src/admin/qeladmin}
TYPES=${TYPES:-10000}
TOTAL_MB=${TOTAL_MB:-64}
RUNS=${RUNS:-3}
LIBRARY=benchlib

source bench/lib.sh

if ! command -v sqlite3 >/dev/null; then
    echo "eo_library.sh: sqlite3 not found (apt-get install sqlite3); it is the peer" >&2
    exit 1
fi
bench_require "$QELTOOLS" "$QELADMIN"
bench_workdir eo_library_bench

python3 - "$WORK/model.json" "$LIBRARY" "$TYPES" "$TOTAL_MB" <<'PY'
import base64, json, random, sys

path, library, types, total_mb = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
size = int(total_mb * 1024 * 1024 / types)
rng = random.Random(1)
words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(3, 10))) for _ in range(500)]

def definition(name):
    head, tail = "<type name='%s'>" % name, "</type>"
    body = []
    length = len(head) + len(tail)
    while length < size:
        prop = "<prop name='%s' unit='%s'/>" % (rng.choice(words), rng.choice(words))
        body.append(prop)
        length += len(prop)
    text = (head + ''.join(body))[: size - len(tail)] + tail
    return base64.b64encode(text.encode()).decode()

model = {"libraries": [{
    "name": library,
    "guid": "{6B29FC40-CA47-1067-B31D-00DD010662DA}",
    "textA": "Benchmark library",
    "textB": None,
    "number": 1,
    "types": [{"name": "Type%05d" % i, "id": i, "listed": True, "definition": definition("Type%05d" % i)}
              for i in range(1, types + 1)],
    "topLevels": [],
}]}
with open(path, "w") as out:
    json.dump(model, out)
PY

admin create --database BenchSource
admin use --database BenchSource
admin load "$WORK/model.json"

# The peer's own database: the same definitions, in TypeId order.
sqlite3 "$WORK/peer.db" "ATTACH '$QEL_HOME/eo/BenchSource.eodb' AS eo;
    CREATE TABLE defs (id INTEGER PRIMARY KEY, def BLOB);
    INSERT INTO defs SELECT type_id, definition FROM eo.eo_type ORDER BY type_id;"

ours_export=() peer_export=() ours_import=() peer_import=()
export_kb=0 import_kb=0
for run in $(seq 1 "$RUNS"); do
    rm -f "$WORK/bench.eod" "$WORK/peer.bin" "$WORK/peer_copy.db"
    admin create --database "BenchTarget$run"
    sync
    measure "$QELTOOLS" -e -d BenchSource -l "$LIBRARY" -f "$WORK/bench.eod"
    ours_export+=("$ELAPSED") export_kb=$PEAK_KB
    sync
    measure sqlite3 -cmd '.output /dev/null' "$WORK/peer.db" \
        "SELECT writefile('$WORK/peer.bin', group_concat(def, '')) FROM (SELECT def FROM defs ORDER BY id);"
    peer_export+=("$ELAPSED")
    sync
    measure "$QELTOOLS" -i -d "BenchTarget$run" -f "$WORK/bench.eod"
    ours_import+=("$ELAPSED") import_kb=$PEAK_KB
    sync
    measure sqlite3 "$WORK/peer_copy.db" "ATTACH '$WORK/peer.db' AS p;
        CREATE TABLE defs (id INTEGER PRIMARY KEY, def BLOB); INSERT INTO defs SELECT * FROM p.defs;"
    peer_import+=("$ELAPSED")
done
export_s=$(median "${ours_export[@]}") peer_export_s=$(median "${peer_export[@]}")
import_s=$(median "${ours_import[@]}") peer_import_s=$(median "${peer_import[@]}")
bytes=$(stat -c %s "$WORK/bench.eod")

head -c "$bytes" /dev/urandom >"$WORK/plain.bin"
sync
measure cp "$WORK/plain.bin" "$WORK/copy.bin"
cp_s=$ELAPSED
# cp copies inside the kernel (copy_file_range) where it can; a program that writes its own bytes
# pays for write(2). dd with one large block is that plain user-space baseline.
sync
measure dd if="$WORK/plain.bin" of="$WORK/dd.bin" bs=64M status=none
dd_s=$ELAPSED

echo "library: $TYPES types, definitions about $TOTAL_MB MB, .eod file $(mb "$bytes") MB; medians of $RUNS runs"
printf 'export: %s s, %s MB/s, peak memory %s MB | sqlite3 writefile: %s s\n' "$export_s" \
    "$(rate "$bytes" "$export_s")" "$(mb $((export_kb * 1024)))" "$peer_export_s"
printf 'import: %s s, %s MB/s, peak memory %s MB | sqlite3 copy into a new database: %s s\n' "$import_s" \
    "$(rate "$bytes" "$import_s")" "$(mb $((import_kb * 1024)))" "$peer_import_s"
printf 'cp of the same size: %s s; export time / cp time: %s\n' "$cp_s" "$(ratio "$export_s" "$cp_s")"
printf 'dd (read + write(2)) of the same size: %s s; export time / dd time: %s\n' "$dd_s" \
    "$(ratio "$export_s" "$dd_s")"
echo "RATIO eo_export $(ratio "$export_s" "$peer_export_s")"
echo "RATIO eo_import $(ratio "$import_s" "$peer_import_s")"
