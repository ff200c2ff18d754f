#!/usr/bin/env bash
# A build without options installs a Lumo that can start: without the Debian data its lexicon
# is made from, configure stops and says what to install or which option to pass.
#   configure_test.sh SOURCE_DIR
set -euo pipefail
source=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if cmake -S "$source" -B "$tmp/plain" -G Ninja -DLUMO_BUILD_TESTS=OFF \
    -DLUMO_APERTIUM_DIR="$tmp/no-apertium" > "$tmp/out" 2>&1; then
    fail "configured without the lexicon's data"
fi
grep -q "install them (bash scripts/install-deps.sh run) or pass -DLUMO_BUILD_LEXICON=OFF" \
    "$tmp/out" || fail "configure does not say what to do: $(cat "$tmp/out")"
# Asked for plainly, a build without the lexicon configures.
cmake -S "$source" -B "$tmp/without" -G Ninja -DLUMO_BUILD_TESTS=OFF -DLUMO_BUILD_LEXICON=OFF \
    -DLUMO_APERTIUM_DIR="$tmp/no-apertium" > "$tmp/out" 2>&1 || fail "$(cat "$tmp/out")"
echo "configure: ok"
