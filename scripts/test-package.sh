#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get as a user would, starts Lumo through its
# launcher on a virtual screen and checks that both windows come up, then removes the package
# and checks that nothing of it is left. Needs root on Debian; scripts/test.sh runs it there.
#   test-package.sh [BUILD_DIR]     (default: build-package; LUMO_JOBS: parallel jobs)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=$(realpath -m "${1:-build-package}")
jobs=${LUMO_JOBS:-$(nproc)}
fail() { echo "test-package: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (it installs and removes the package)"
if dpkg-query -W -f='${Status}' lumo 2>/dev/null | grep -q 'install ok installed'; then
    fail "lumo is installed already; remove it first (apt-get remove lumo)"
fi

bash scripts/install-deps.sh package
# As a Debian build machine builds it: dpkg-buildflags' hardening (fortify, stack protector,
# relro, bindnow; PIE is the compiler's default), a home that cannot be written (the lexicon
# cache is then left out) and temporary files inside the build tree.
mkdir -p "$build/tmp"
: > "$build/tmp/home"
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cppflags=$(flags CPPFLAGS)
env HOME="$build/tmp/home" XDG_CACHE_HOME= TMPDIR="$build/tmp" \
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMO_BUILD_LEXICON=ON \
    -DLUMO_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_C_FLAGS="$(flags CFLAGS) $cppflags" -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $cppflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(flags LDFLAGS)" \
    > /dev/null
env HOME="$build/tmp/home" XDG_CACHE_HOME= TMPDIR="$build/tmp" cmake --build "$build" -j "$jobs"
rm -f "$build"/lumo_*.deb
(cd "$build" && env HOME="$build/tmp/home" TMPDIR="$build/tmp" cpack -G DEB > /dev/null)
deb=$(ls "$build"/lumo_*.deb)
echo "== package: $deb"
dpkg-deb --field "$deb" Depends
# One short line, then a paragraph wrapped as Debian wants it, without CMake's ";".
description=$(dpkg-deb --field "$deb" Description)
echo "$description"
[ "$(wc -l <<< "$description")" -gt 1 ] || fail "the description is one line"
! grep -q ';' <<< "$description" || fail "the description has list separators"
[ "$(awk 'length > 80' <<< "$description")" = "" ] || fail "the description is not wrapped"

echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$deb" > "$build/lintian.log" 2>&1 ||
    { cat "$build/lintian.log"; fail "lintian reports errors"; }
cat "$build/lintian.log"

tmp=$(mktemp -d)
cleanup() {
    rm -rf "$tmp"
    if dpkg-query -W -f='${Status}' lumo 2>/dev/null | grep -q 'install ok'; then
        env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q lumo > /dev/null || true
    fi
}
trap cleanup EXIT

echo "== install"
env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$(realpath "$deb")" \
    > "$tmp/install.log" || { cat "$tmp/install.log"; fail "apt-get install failed"; }
dpkg-query -L lumo | sort > "$tmp/files"
for f in /usr/bin/Lumo /usr/bin/lumo-start /usr/bin/lumo-cli /usr/bin/isisdump /usr/bin/isisbuild \
    /usr/bin/lexicon-build /usr/share/lumo/ths.mst /usr/share/lumo/ths.xrf \
    /usr/share/lumo/vjesnik-ucenje.kelda-2.0-1-ea.bin.gz /usr/share/applications/lumo.desktop \
    /usr/share/icons/hicolor/scalable/apps/lumo.svg /usr/share/man/man1/lumo-cli.1.gz; do
    [ -f "$f" ] || [ -f "${f%.gz}" ] || fail "$f is not installed"
done
desktop-file-validate /usr/share/applications/lumo.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.example.lumo.Lumo.metainfo.xml
grep -q '^Files: usr/share/lumo/vjesnik-ucenje' /usr/share/doc/lumo/copyright ||
    fail "the copyright file does not name the lexicon"

echo "== hardening"
# (Read whole before grep: grep -q would end readelf early, a failure under pipefail.)
for program in Lumo lumo-cli isisdump isisbuild lexicon-build; do
    elf=/usr/bin/$program
    header=$(readelf -h -l -d "$elf")
    symbols=$(readelf --dyn-syms -W "$elf")
    grep -q 'Type: *DYN' <<< "$header" || fail "$program is not position independent"
    grep -q GNU_RELRO <<< "$header" || fail "$program has no relro"
    grep -q 'BIND_NOW' <<< "$header" || fail "$program is not bound now"
    grep -q '__[a-z]*_chk@' <<< "$symbols" || fail "$program has no fortified calls"
    grep -q __stack_chk_fail <<< "$symbols" || fail "$program has no stack protector"
done

echo "== start with the lumo command, as the menu entry does"
export HOME=$tmp/home XDG_DATA_HOME='' XDG_CACHE_HOME='' XDG_CONFIG_HOME=''
mkdir -p "$HOME"
# Starts COMMAND on a virtual screen and waits until a window named TITLE is up (and, with a
# second title, that one too); then ends it.
check='
"${@:4}" > "$1/lumo.log" 2>&1 &
lumo=$!
up=no
for _ in $(seq 1 120); do
    tree=$(xwininfo -root -tree 2>/dev/null || true)
    if grep -q "$2" <<< "$tree" && grep -q "$3" <<< "$tree"; then
        up=yes
        break
    fi
    kill -0 "$lumo" 2> /dev/null || break
    sleep 0.5
done
for child in $(ps -o pid= --ppid "$lumo" 2> /dev/null); do kill "$child" 2> /dev/null || true; done
kill "$lumo" 2> /dev/null || true
wait "$lumo" 2> /dev/null || true
[ $up = yes ]
'
xvfb-run -a -s "-screen 0 1600x900x24" bash -c "$check" check "$tmp" \
    "Preglednik EUROVOC pojmovnika" '"Lumo"' lumo ||
    { cat "$tmp/lumo.log"; fail "the two windows did not come up"; }
work=$HOME/.local/share/lumo/work
for f in ths.mst ths.xrf thesaurus.xml vjesnik-ucenje.kelda-2.0-1-ea.bin.gz dokumenti/zastita-voda.xml; do
    [ -f "$work/$f" ] || fail "$work/$f was not prepared"
done
echo "both windows came up; working directory $work prepared"
# Nothing but Lumo's working directory in the home: no Qt state files.
left=$(cd "$HOME" && find . -mindepth 1 -not -path ./.local -not -path ./.local/share \
    -not -path './.local/share/lumo*')
[ -z "$left" ] || fail "written into the home: $left"

echo "== a working directory that cannot be prepared: the reason in a window"
: > "$tmp/not-a-folder"
XDG_DATA_HOME=$tmp/not-a-folder xvfb-run -a -s "-screen 0 1600x900x24" bash -c "$check" check \
    "$tmp" '"Lumo"' '"Lumo"' lumo-start || { cat "$tmp/lumo.log"; fail "no window with the reason"; }
grep -q "Not a directory" "$tmp/lumo.log" || fail "the reason is not on standard error too"
echo "the reason was shown: $(head -n 1 "$tmp/lumo.log")"

echo "== remove"
env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q lumo > /dev/null
if dpkg-query -W -f='${Status}' lumo 2>/dev/null | grep -q 'install ok'; then
    fail "lumo is still installed"
fi
left=$(while read -r f; do
    if [ ! -d "$f" ] && { [ -e "$f" ] || [ -L "$f" ]; }; then echo "$f"; fi
done < "$tmp/files")
[ -z "$left" ] || fail "left after removal: $left"
for dir in /usr/share/lumo /usr/share/doc/lumo; do
    [ ! -e "$dir" ] || fail "$dir is left"
done
echo "Package built, installed, started and removed cleanly."
