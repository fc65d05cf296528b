# Helpers the EO benchmarks share; sourced, after BUILD, QELTOOLS and QELADMIN are set.

# Stops with a message unless every program named is there and runnable.
bench_require() {
    local program
    for program in "$@"; do
        if [[ ! -x $program ]]; then
            echo "$(basename "$0"): $program not found; build it first (cmake --build $BUILD)" >&2
            exit 1
        fi
    done
}

# Makes the work folder (WORK) and a QEL_HOME with its eo/ folder inside it; removes it at the end
# unless KEEP is set. A '-' starts an option anywhere on a QelTools line: the paths hold none.
bench_workdir() {
    WORK=$(mktemp -d "/tmp/$1.XXXXXX")
    trap '[[ -n ${KEEP:-} ]] || rm -rf "$WORK"' EXIT
    export QEL_HOME=$WORK/home
    mkdir -p "$QEL_HOME/eo"
}

# qeladmin eo ...; its report is shown only when it fails.
admin() {
    "$QELADMIN" eo "$@" >"$WORK/admin.log" 2>&1 || { cat "$WORK/admin.log" >&2; exit 1; }
}

# Runs a command; sets ELAPSED (seconds) and PEAK_KB (its peak resident memory).
measure() {
    local start end
    start=$(date +%s.%N)
    if [[ -x /usr/bin/time ]]; then
        /usr/bin/time -f '%M' -o "$WORK/rss" "$@"
        PEAK_KB=$(tail -n 1 "$WORK/rss")
    else
        "$@" &
        local pid=$! hwm
        PEAK_KB=0
        while kill -0 "$pid" 2>/dev/null; do
            hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
            if [[ -n $hwm && $hwm -gt $PEAK_KB ]]; then PEAK_KB=$hwm; fi
            sleep 0.02
        done
        wait "$pid"
    fi
    end=$(date +%s.%N)
    ELAPSED=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
}

# Creates the EO database $1, makes it the current one, and loads $2 libraries of one small type each.
bench_one_type_libraries() {
    python3 - "$WORK/model.json" "$2" <<'PY'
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
    admin create --database "$1"
    admin use --database "$1"
    admin load "$WORK/model.json"
}

mb() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1048576 }'; }
rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.1f", (s > 0 ? n / 1048576 / s : 0) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
