#!/usr/bin/env bash
# The main job on the embedded default (SQLite), on a throwaway QEL_HOME: load a small model into an
# EO database, export a library to an .eod file, import it into a second database with its .eol
# file, generate the .eol file of another library, and show what was written.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target qeltools qeladmin >/dev/null

QELTOOLS="$root/build/src/app/QelTools"
QELADMIN="$root/build/src/admin/qeladmin"
export QEL_HOME
QEL_HOME=$(mktemp -d /tmp/qeldemo_XXXXXX) # no '-' in the path: it starts an option on the command line
work="$QEL_HOME/work"
mkdir -p "$work"
cd "$work"

step() { printf '\n== %s\n' "$*"; }
run() { printf '$ %s\n' "$*"; "$@"; }

step "A machine state in $QEL_HOME: an EO database 'Plant' with the sample model, and an empty 'Backup'"
run "$QELADMIN" eo create --database Plant
run "$QELADMIN" eo use --database Plant
run "$QELADMIN" eo load "$root/samples/demo-model.json"
run "$QELADMIN" eo create --database Backup

step "Export the library eotypelib to eotypelib.eod"
run "$QELTOOLS" -e -l eotypelib -f eotypelib.eod
od -A d -t x1 -N 96 eotypelib.eod

step "Import it into the database Backup (-d names it), writing and registering eotypelib.eol"
run "$QELTOOLS" -i -f eotypelib.eod -t eotypelib.eol -d Backup
od -A d -t x1 eotypelib.eol
run "$QELADMIN" reg list 'HKCR\Typelib\{3F2504E0-4F89-11D3-9A0C-0305E82C3301}\1.0\0\win32'

step "Export and import a library with a non-ASCII name"
run "$QELTOOLS" -e -l Wärmetauscher -f waerme.eod
run "$QELTOOLS" -i -f waerme.eod -d Backup

step "Generate the .eol file of eotypelib from the current database"
run "$QELTOOLS" -g -l eotypelib -t eotypelib.eol
ls -l "$work"

step "The database Backup now holds"
run "$QELADMIN" eo dump --database Backup

step "Importing the same file again is refused"
if "$QELTOOLS" -i -f eotypelib.eod -d Backup; then echo "unexpected success" >&2; exit 1; fi

printf '\nDone. The machine state is in %s (remove it when finished).\n' "$QEL_HOME"
