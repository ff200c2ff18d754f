#!/usr/bin/env bash
# `cmake --install` puts everything under the prefix and nothing anywhere else; the installed
# launcher finds the installed data.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$tmp/root cmake --install "$build" --prefix /opt/lumo-test > "$tmp/log"
outside=$(cd "$tmp/root" && find . -mindepth 1 -not -path './opt' -not -path './opt/lumo-test' \
    -not -path './opt/lumo-test/*')
[ -z "$outside" ] || fail "installed outside the prefix: $outside"
prefix=$tmp/root/opt/lumo-test
for f in bin/isisdump bin/lumo-cli bin/isisbuild bin/lexicon-build bin/lumo-start \
    share/lumo/ths.mst share/lumo/ths.xrf share/lumo/thesaurus.xml \
    share/lumo/dokumenti/zastita-voda.xml share/applications/lumo.desktop \
    share/icons/hicolor/scalable/apps/lumo.svg share/icons/hicolor/48x48/apps/lumo.png \
    share/man/man1/isisdump.1 share/man/man1/lumo-cli.1 share/man/man1/isisbuild.1 \
    share/man/man1/lexicon-build.1 share/man/man1/lumo-start.1; do
    [ -f "$prefix/$f" ] || fail "$f not installed"
done
if [ -f "$build/ui/shell/Lumo" ]; then
    [ -x "$prefix/bin/Lumo" ] || fail "bin/Lumo not installed"
fi
if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$prefix/share/applications/lumo.desktop"
fi
# The installed launcher takes the installed data, wherever the prefix is.
work=$(XDG_DATA_HOME=$tmp/xdg LUMO_DATA_DIR='' "$prefix/bin/lumo-start" --prepare | tail -n 1)
cmp -s "$prefix/share/lumo/ths.mst" "$work/ths.mst" || fail "installed data not found"
echo "install: ok"
