#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build with warnings as
# errors, the core alone without Qt, the whole suite again under ASan and UBSan, the format
# check, a short fuzzing run, isisdump cross-built for Windows and compared under wine
# (scripts/test-windows.sh), and (as root on Debian) the Debian package: built, installed,
# started and removed by scripts/test-package.sh.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc)

# The default build carries the lexicon, so it needs the Debian data the lexicon is made from.
bash scripts/install-deps.sh run

configure() { # dir, extra cmake args...
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DLUMO_WERROR=ON "$@" > /dev/null
}

echo "== build (the benchmarks too, so that they always compile)"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_BUILD_BENCH=ON
cmake --build build -j "$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== core without Qt"
configure build-core -DCMAKE_BUILD_TYPE=Release -DLUMO_BUILD_GUI=OFF -DLUMO_BUILD_TESTS=OFF
cmake --build build-core -j "$jobs"

echo "== tests under ASan and UBSan"
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DLUMO_SANITIZE=ON -DLUMO_BUILD_LEXICON=OFF
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== format"
bash scripts/check-format.sh

if [ -x fuzz/run ]; then
    echo "== fuzzing (short)"
    fuzz/run "${LUMO_FUZZ_SECONDS:-10}"
fi
echo "== isisdump for Windows, under wine"
bash scripts/test-windows.sh build
if [ "$(id -u)" -eq 0 ] && [ -f /etc/debian_version ]; then
    echo "== Debian package"
    bash scripts/test-package.sh
fi
echo "All checks passed."
