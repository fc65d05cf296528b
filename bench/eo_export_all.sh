#!/usr/bin/env bash
# Times the export of all libraries (QelTools -e -l -f FOLDER) of a database of many small libraries,
# one type each, against sqlite3 writing the same number of blobs of the same sizes to as many files,
# ours and the peer's runs alternating (RUNS times each, medians compared).
# Prints libraries/s and "RATIO export_all <QelTools time / sqlite3 time>"; never passes or fails.
# QelTools also puts the files on disk (one sync at the end of the batch, before the import scripts
# are written); sqlite3 does not.
#
#   bash bench/eo_export_all.sh              # 10,000 libraries
#   LIBRARIES=1000 RUNS=5 bash bench/eo_export_all.sh
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
QELTOOLS=${QELTOOLS:-$BUILD/src/app/QelTools}
QELADMIN=${QELADMIN:-$BUILD/src/admin/qeladmin}
LIBRARIES=${LIBRARIES:-10000}
RUNS=${RUNS:-3}
source bench/lib.sh

bench_require "$QELTOOLS" "$QELADMIN" "$(command -v sqlite3 || echo sqlite3)"
bench_workdir eo_export_all_bench
mkdir -p "$WORK/out"

bench_one_type_libraries BenchSource "$LIBRARIES"

# A first export gives the peer its blobs: the same bytes, in a database of sqlite3's own.
"$QELTOOLS" -e -d BenchSource -l -f "$WORK/out" >/dev/null
files=$(find "$WORK/out" -name '*.eod' | wc -l)
sqlite3 "$WORK/peer.db" "create table t(name text, data blob);
    insert into t select replace(name, '$WORK/out/', ''), readfile(name) from fsdir('$WORK/out')
    where name like '%.eod';"

# Ours and the peer's runs alternate, each into a fresh folder.
ours=() peer=()
for run in $(seq 1 "$RUNS"); do
    mkdir -p "$WORK/out$run" "$WORK/peer$run"
    sync
    measure "$QELTOOLS" -e -d BenchSource -l -f "$WORK/out$run"
    ours+=("$ELAPSED")
    sync
    measure sqlite3 -cmd '.output /dev/null' "$WORK/peer.db" \
        "select writefile('$WORK/peer$run/' || name, data) from t;"
    peer+=("$ELAPSED")
done
export_s=$(median "${ours[@]}") peer_s=$(median "${peer[@]}")

echo "libraries: $LIBRARIES, .eod files written: $files; medians of $RUNS runs"
awk -v n="$files" -v s="$export_s" 'BEGIN { printf "export of all libraries: %s s, %.0f libraries/s\n", s, (s > 0 ? n / s : 0) }'
echo "sqlite3 writing the same blobs to files: $peer_s s"
echo "RATIO export_all $(ratio "$export_s" "$peer_s")"
