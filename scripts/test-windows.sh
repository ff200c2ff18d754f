#!/usr/bin/env bash
# Cross-builds isisdump.exe with mingw-w64 (cmake/mingw-w64.cmake), runs it under wine on the
# sample thesaurus and on the real databases of ../shared/data (skipped when absent), and
# compares its formatirani_izlaz.txt byte for byte with the Linux build's.
#   test-windows.sh [LINUX_BUILD_DIR]   (default: build; its isisdump and share/lumo/ths.* are used)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
linux=$(realpath "${1:-build}")
jobs=${LUMO_JOBS:-$(nproc)}
fail() { echo "test-windows: $*" >&2; exit 1; }
[ -x "$linux/tools/isisdump/isisdump" ] || fail "$linux/tools/isisdump/isisdump: build Linux first"

bash scripts/install-deps.sh windows
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DLUMO_ISIS_ONLY=ON -DLUMO_WERROR=ON -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build-windows -j "$jobs"
exe=$root/build-windows/tools/isisdump/isisdump.exe
file "$exe" | grep -q 'PE32+ executable' || fail "$exe is no Windows program"

# A prefix of its own, no display, no questions: as root in CI, where wine would otherwise
# want a desktop session and offer to install Mono and Gecko.
tmp=$(mktemp -d)
export WINEPREFIX=$tmp/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    wineserver -k 2> /dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
wine=$(command -v wine || command -v wine64) || fail "wine is missing"
# The prefix is made once, quietly (without 32-bit wine it names a missing rundll32).
"$wine" wineboot --init > /dev/null 2>&1 || true

# One database: MST and XRF (any letter case) copied as ths.mst/ths.xrf into two folders,
# dumped by both programs.
compare() { # name, mst, xrf
    local dir=$tmp/$1
    mkdir -p "$dir/linux" "$dir/windows"
    for side in linux windows; do
        cp "$2" "$dir/$side/ths.mst"
        cp "$3" "$dir/$side/ths.xrf"
    done
    (cd "$dir/linux" && "$linux/tools/isisdump/isisdump")
    (cd "$dir/windows" && "$wine" "$exe" < /dev/null) || fail "$1: isisdump.exe failed"
    [ -f "$dir/windows/formatirani_izlaz.txt" ] || fail "$1: isisdump.exe wrote no output"
    cmp "$dir/linux/formatirani_izlaz.txt" "$dir/windows/formatirani_izlaz.txt" ||
        fail "$1: isisdump.exe and isisdump differ"
    echo "$1: $(grep -c '^\[RECORD ' "$dir/linux/formatirani_izlaz.txt") records, identical"
}

compare sample "$linux/share/lumo/ths.mst" "$linux/share/lumo/ths.xrf"
shared=$root/../shared/data
if [ -d "$shared" ]; then
    while IFS= read -r mst; do
        base=${mst%.*}
        xrf=$(find "$(dirname "$mst")" -maxdepth 1 -iname "$(basename "$base").xrf" -print -quit)
        [ -n "$xrf" ] || continue
        compare "$(basename "$(dirname "$mst")")" "$mst" "$xrf"
    done < <(find "$shared/isis" "$shared/eurovoc" -iname '*.mst' 2> /dev/null | sort)
else
    echo "test-windows: $shared is absent; only the sample database compared"
fi
echo "isisdump.exe under wine writes what isisdump writes."
