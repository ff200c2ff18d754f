#!/usr/bin/env bash
# `cmake --install` puts everything under the prefix and nothing anywhere else; the installed
# launcher finds the installed data; the README's uninstall leaves no folder of Lumo's behind.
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
    share/metainfo/org.example.lumo.Lumo.metainfo.xml share/doc/lumo/copyright \
    share/doc/lumo/changelog.gz share/man/man1/Lumo.1.gz share/man/man1/lumo.1.gz; do
    [ -f "$prefix/$f" ] || fail "$f not installed"
done
for page in Lumo isisdump lumo-cli isisbuild lexicon-build lumo-start; do
    gzip -t "$prefix/share/man/man1/$page.1.gz" || fail "$page.1.gz is no gzip file"
    # No name or time in the gzip header: two builds give the same bytes.
    [ "$(od -An -tx1 -j4 -N4 "$prefix/share/man/man1/$page.1.gz" | tr -d ' ')" = 00000000 ] ||
        fail "$page.1.gz carries a time"
done
[ "$(readlink "$prefix/bin/lumo")" = lumo-start ] || fail "bin/lumo is not the launcher"
if [ -f "$build/ui/shell/Lumo" ]; then
    [ -x "$prefix/bin/Lumo" ] || fail "bin/Lumo not installed"
fi
if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$prefix/share/applications/lumo.desktop"
fi
# The installed launcher takes the installed data, wherever the prefix is.
work=$(XDG_DATA_HOME=$tmp/xdg LUMO_DATA_DIR='' "$prefix/bin/lumo-start" --prepare | tail -n 1)
cmp -s "$prefix/share/lumo/ths.mst" "$work/ths.mst" || fail "installed data not found"

# The README's uninstall: the manifest's files, then the folders only Lumo has.
# (DESTDIR is not in the manifest.)
sed "s|^|$tmp/root|" "$build/install_manifest.txt" | xargs rm -f
rmdir "$prefix/share/lumo/dokumenti" "$prefix/share/lumo" "$prefix/share/doc/lumo"
left=$(cd "$prefix" && find . -type f -o -type l)
[ -z "$left" ] || fail "left after uninstall: $left"
echo "install: ok"
