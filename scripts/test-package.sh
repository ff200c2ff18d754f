#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get as a user would, starts Lumo through its
# launcher on a virtual screen and checks that both windows come up, then removes the package
# and checks that nothing of it is left. Needs root on Debian; scripts/test.sh runs it there.
#   test-package.sh [BUILD_DIR]     (default: build-package; LUMO_JOBS: parallel jobs)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=${1:-build-package}
jobs=${LUMO_JOBS:-$(nproc)}
fail() { echo "test-package: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (it installs and removes the package)"
if dpkg-query -W -f='${Status}' lumo 2>/dev/null | grep -q 'install ok installed'; then
    fail "lumo is installed already; remove it first (apt-get remove lumo)"
fi

bash scripts/install-deps.sh package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMO_BUILD_LEXICON=ON \
    -DLUMO_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr > /dev/null
cmake --build "$build" -j "$jobs"
rm -f "$build"/lumo_*.deb
(cd "$build" && cpack -G DEB > /dev/null)
deb=$(ls "$build"/lumo_*.deb)
echo "== package: $deb"
dpkg-deb --field "$deb" Depends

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
lumo-cli --version
grep -qx 'Exec=lumo-start' /usr/share/applications/lumo.desktop || fail "menu entry starts no launcher"

echo "== start through the launcher, as the menu entry does"
export HOME=$tmp/home XDG_DATA_HOME='' XDG_CACHE_HOME=''
mkdir -p "$HOME"
check='
lumo-start > "$1/lumo.log" 2>&1 &
lumo=$!
up=no
for _ in $(seq 1 120); do
    tree=$(xwininfo -root -tree 2>/dev/null || true)
    if grep -q "Preglednik EUROVOC pojmovnika" <<< "$tree" && grep -q "\"Lumo\"" <<< "$tree"; then
        up=yes
        break
    fi
    kill -0 "$lumo" 2> /dev/null || break
    sleep 0.5
done
kill "$lumo" 2> /dev/null || true
wait "$lumo" 2> /dev/null || true
[ $up = yes ]
'
xvfb-run -a -s "-screen 0 1600x900x24" bash -c "$check" check "$tmp" ||
    { cat "$tmp/lumo.log"; fail "the two windows did not come up"; }
work=$HOME/.local/share/lumo/work
for f in ths.mst ths.xrf thesaurus.xml vjesnik-ucenje.kelda-2.0-1-ea.bin.gz dokumenti/zastita-voda.xml; do
    [ -f "$work/$f" ] || fail "$work/$f was not prepared"
done
echo "both windows came up; working directory $work prepared"

echo "== remove"
env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q lumo > /dev/null
if dpkg-query -W -f='${Status}' lumo 2>/dev/null | grep -q 'install ok'; then
    fail "lumo is still installed"
fi
left=$(while read -r f; do
    if [ ! -d "$f" ] && { [ -e "$f" ] || [ -L "$f" ]; }; then echo "$f"; fi
done < "$tmp/files")
[ -z "$left" ] || fail "left after removal: $left"
[ ! -e /usr/share/lumo ] || fail "/usr/share/lumo is left"
echo "Package built, installed, started and removed cleanly."
