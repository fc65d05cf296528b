#!/usr/bin/env bash
# Runs a command with a throwaway PostgreSQL server on 127.0.0.1 (database "qeltest", user
# "postgres"), exported to it as PGHOST, PGPORT, PGUSER, PGDATABASE and QEL_TEST_PG=1.
# Usage: scripts/with-postgres.sh COMMAND [ARGS...]
set -euo pipefail

PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
if [ -z "$PGBIN" ]; then
    echo "with-postgres: no PostgreSQL server installed (run scripts/install-deps.sh)" >&2
    exit 1
fi
PGTMP=$(mktemp -d /tmp/qelpg.XXXXXX)
cleanup() {
    runuser -u postgres -- "$PGBIN/pg_ctl" -D "$PGTMP/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$PGTMP"
}
trap cleanup EXIT
chown postgres:postgres "$PGTMP"
PGPORT=$(python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
runuser -u postgres -- "$PGBIN/initdb" -D "$PGTMP/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 --no-sync >/dev/null
runuser -u postgres -- "$PGBIN/pg_ctl" -D "$PGTMP/data" -l "$PGTMP/server.log" -w -t 30 \
    -o "-c listen_addresses=127.0.0.1 -p $PGPORT -k $PGTMP -c fsync=off" start >/dev/null
runuser -u postgres -- "$PGBIN/createdb" -h "$PGTMP" -p "$PGPORT" -U postgres qeltest

export PGHOST=127.0.0.1 PGPORT PGUSER=postgres PGDATABASE=qeltest QEL_TEST_PG=1
"$@"
