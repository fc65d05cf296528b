#!/usr/bin/env bash
# Checks the package as an installer would meet it: exactly the files an installation needs (the
# programs and the QelTools link, the manual pages, the desktop entry, AppStream data, icon, polkit
# action, shell completion, the state folder's tmpfiles.d entry and Debian's documents), one version
# everywhere, computed dependencies, and the verdicts of man, desktop-file-validate, appstreamcli and
# lintian. Usage: check-package.sh [dist/qeltools_*.deb]
set -euo pipefail
cd "$(dirname "$0")/.."

shopt -s nullglob
packages=("${1:-}")
[ -n "${packages[0]}" ] || packages=(dist/qeltools_*.deb)
[ ${#packages[@]} -eq 1 ] || { echo "check-package: expected one package in dist/, found ${#packages[@]}" >&2; exit 1; }
deb=${packages[0]}
failures=0
fail() { echo "check-package: $*" >&2; failures=$((failures + 1)); }

expected="./usr/bin/QelTools -> qeltools
./usr/bin/qeladmin
./usr/bin/qeltools
./usr/lib/tmpfiles.d/qeltools.conf
./usr/share/applications/com.tarnwick.QelTools.desktop
./usr/share/bash-completion/completions/QelTools -> qeltools
./usr/share/bash-completion/completions/qeladmin -> qeltools
./usr/share/bash-completion/completions/qeltools
./usr/share/doc/qeltools/changelog.gz
./usr/share/doc/qeltools/copyright
./usr/share/icons/hicolor/scalable/apps/com.tarnwick.QelTools.svg
./usr/share/man/man1/QelTools.1.gz -> qeltools.1.gz
./usr/share/man/man1/qeladmin.1.gz
./usr/share/man/man1/qeltools.1.gz
./usr/share/metainfo/com.tarnwick.QelTools.metainfo.xml
./usr/share/polkit-1/actions/com.tarnwick.qeltools.policy"
files=$(dpkg-deb -c "$deb" | grep -v '^d' | sed 's/^\([^ ]* *\)\{5\}//' | sort)
[ "$files" = "$expected" ] || fail "the file list differs from what an installation needs:
$(diff <(echo "$expected") <(echo "$files") || true)"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

version=$(dpkg-deb -f "$deb" Version)
[ "$("$root/usr/bin/qeladmin" --version)" = "qeladmin $version" ] || fail "qeladmin --version does not say $version"
[ "$(zcat "$root/usr/share/doc/qeltools/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = "$version" ] ||
    fail "the changelog's last entry is not version $version"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/com.tarnwick.QelTools.metainfo.xml" ||
    fail "the AppStream data has no release $version"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6core6 (>=' || fail "the dependencies were not computed from the programs"

for page in "$root"/usr/share/man/man1/qeltools.1.gz "$root"/usr/share/man/man1/qeladmin.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about ${page##*/}: $warnings"
done
desktop-file-validate "$root/usr/share/applications/com.tarnwick.QelTools.desktop" ||
    fail "desktop-file-validate refuses the desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.tarnwick.QelTools.metainfo.xml" >/dev/null ||
    fail "appstreamcli refuses the AppStream data"
policy="$root/usr/share/polkit-1/actions/com.tarnwick.qeltools.policy"
grep -q '<annotate key="org.freedesktop.policykit.exec.path">/usr/bin/qeltools</annotate>' "$policy" ||
    fail "the polkit action does not name /usr/bin/qeltools"
grep -q '<annotate key="org.freedesktop.policykit.exec.allow_gui">true</annotate>' "$policy" ||
    fail "the polkit action does not let pkexec keep the display"
grep -aqF /usr/share/polkit-1/actions/com.tarnwick.qeltools.policy "$root/usr/bin/qeltools" ||
    fail "qeltools does not look for the polkit action where the package puts it"
bash -n "$root/usr/share/bash-completion/completions/qeltools" || fail "the shell completion is not valid bash"
verdict=0
report=$(lintian --fail-on error "$deb" 2>&1) || verdict=$?
grep -v 'running with root privileges' <<<"$report" >&2 || true
[ $verdict -eq 0 ] || fail "lintian reports errors"

if [ $failures -ne 0 ]; then
    echo "check-package: $deb: $failures problems" >&2
    exit 1
fi
echo "check-package: $deb passes"
