#!/usr/bin/env bash
# The launcher copies what is missing of the default data into the working directory and
# never replaces what the user has there.
#   launcher_test.sh LUMO_START DATA_DIR
set -euo pipefail
launcher=$1
data=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME=$tmp/xdg
work=$XDG_DATA_HOME/lumo/work
# Stands in for Lumo: tells where and with what it was started.
printf '#!/bin/sh\necho "started in $(pwd) with $*"\n' > "$tmp/fake-lumo"
chmod +x "$tmp/fake-lumo"
export LUMO_DATA_DIR=$data LUMO_PROGRAM=$tmp/fake-lumo
fail() { echo "FAIL: $*" >&2; exit 1; }

# A fresh machine: everything is copied, byte for byte.
[ "$("$launcher" --prepare | tail -n 1)" = "$work" ] || fail "--prepare names the directory"
(cd "$data" && find . -type f) | while read -r f; do
    cmp -s "$data/$f" "$work/$f" || fail "$f not copied"
done

# The user replaces the thesaurus, edits one document and deletes another.
echo "my master file" > "$work/ths.mst"
echo "my cross-reference" > "$work/ths.xrf"
echo "edited" > "$work/dokumenti/zastita-voda.xml"
rm "$work/dokumenti/izvjesce-o-regijama.xml"
"$launcher" --prepare > /dev/null
[ "$(cat "$work/ths.mst")" = "my master file" ] || fail "ths.mst replaced"
[ "$(cat "$work/ths.xrf")" = "my cross-reference" ] || fail "ths.xrf replaced"
[ "$(cat "$work/dokumenti/zastita-voda.xml")" = edited ] || fail "edited document replaced"
cmp -s "$data/dokumenti/izvjesce-o-regijama.xml" "$work/dokumenti/izvjesce-o-regijama.xml" ||
    fail "missing document not copied again"

# A thesaurus of the user's in another letter case gets no sample file beside it.
rm "$work/ths.mst" "$work/ths.xrf"
echo "upper" > "$work/THS.MST"
"$launcher" --prepare > /dev/null
[ ! -e "$work/ths.mst" ] && [ ! -e "$work/ths.xrf" ] || fail "sample pair copied beside THS.MST"
[ -z "$(find "$work" -name '*.lumo-start-*')" ] || fail "temporary file left"

# Starting: the program runs in the working directory with the launcher's arguments.
[ "$("$launcher" one two)" = "started in $work with one two" ] || fail "not started in $work"

# Default data missing: a clear error, exit 1.
if LUMO_DATA_DIR=$tmp/none "$launcher" --prepare 2> "$tmp/err"; then fail "no error"; fi
grep -q "lumo-start: .*none" "$tmp/err" || fail "error does not name the folder"
[ "$("$launcher" --version)" = "lumo-start $("$data/../../tools/lumo-cli/lumo-cli" --version | cut -d' ' -f2)" ] ||
    fail "--version"
echo "launcher: ok"
