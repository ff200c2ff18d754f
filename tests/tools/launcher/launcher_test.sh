#!/usr/bin/env bash
# The launcher copies what is missing of the default data into the working directory and
# never replaces what the user has there; a sample the user deleted stays deleted, and a newer
# version's samples replace only the ones the user left as they were. Failures reach a window.
#   launcher_test.sh LUMO_START DATA_DIR
set -euo pipefail
launcher=$1
data=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME=$tmp/xdg
work=$XDG_DATA_HOME/lumo/work
# Stands in for Lumo: tells where and with what it was started, and keeps what it was asked to
# show in a message window.
cat > "$tmp/fake-lumo" << EOF
#!/bin/sh
if [ "\$1" = --message ]; then printf '%s' "\$2" > "$tmp/message"; exit 0; fi
echo "started in \$(pwd) with \$*"
EOF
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
[ ! -e "$work/dokumenti/izvjesce-o-regijama.xml" ] || fail "deleted document copied again"

# A newer version: its changed samples replace those the user left as they were, and only
# those; a sample new in it is copied; the deleted one stays deleted.
cp -r "$data" "$tmp/newer"
echo "newer sample" > "$tmp/newer/dokumenti/obrazovanje-za-odrzivi-razvoj.xml"
echo "newer sample" > "$tmp/newer/dokumenti/zastita-voda.xml"
echo "newer sample" > "$tmp/newer/dokumenti/izvjesce-o-regijama.xml"
echo "new sample" > "$tmp/newer/dokumenti/novi.xml"
LUMO_DATA_DIR=$tmp/newer "$launcher" --prepare > /dev/null
[ ! -e "$work/dokumenti/novi.xml" ] || fail "a new sample copied without a newer version"
cmp -s "$data/dokumenti/obrazovanje-za-odrzivi-razvoj.xml" \
    "$work/dokumenti/obrazovanje-za-odrzivi-razvoj.xml" || fail "same version replaced a sample"
sed -i '1s/.*/0.0.1/' "$work/.lumo-samples"
LUMO_DATA_DIR=$tmp/newer "$launcher" --prepare > /dev/null
[ "$(cat "$work/dokumenti/obrazovanje-za-odrzivi-razvoj.xml")" = "newer sample" ] ||
    fail "untouched sample not updated"
[ "$(cat "$work/dokumenti/zastita-voda.xml")" = edited ] || fail "edited document updated"
[ ! -e "$work/dokumenti/izvjesce-o-regijama.xml" ] || fail "deleted document came back"
[ "$(cat "$work/dokumenti/novi.xml")" = "new sample" ] || fail "new sample not copied"
[ "$(head -n 1 "$work/.lumo-samples")" != 0.0.1 ] || fail "version not recorded"
# Deleted after the update: stays deleted too.
rm "$work/dokumenti/novi.xml"
LUMO_DATA_DIR=$tmp/newer "$launcher" --prepare > /dev/null
[ ! -e "$work/dokumenti/novi.xml" ] || fail "deleted new sample came back"

# The lexicon keeps the old rule: copied whenever it is missing.
lexicon=vjesnik-ucenje.kelda-2.0-1-ea.bin.gz
if [ -f "$data/$lexicon" ]; then
    rm "$work/$lexicon"
    "$launcher" --prepare > /dev/null
    cmp -s "$data/$lexicon" "$work/$lexicon" || fail "missing lexicon not copied again"
fi

# A thesaurus of the user's in another letter case gets no sample file beside it.
rm "$work/ths.mst" "$work/ths.xrf"
echo "upper" > "$work/THS.MST"
"$launcher" --prepare > /dev/null
[ ! -e "$work/ths.mst" ] && [ ! -e "$work/ths.xrf" ] || fail "sample pair copied beside THS.MST"
[ -z "$(find "$work" -name '*.lumo-start-*')" ] || fail "temporary file left"

# A first run killed between the pair's two renames (its mark and one sample file are left),
# and a copy killed half way: the next run completes the pair and removes the leftover.
rm -f "$work/THS.MST"
cp "$data/ths.mst" "$work/ths.mst"
: > "$work/.sample-pair.lumo-start-999999999"
head -c 10 "$data/dokumenti/zastita-voda.xml" > "$work/dokumenti/x.xml.lumo-start-999999998"
"$launcher" --prepare > /dev/null
cmp -s "$data/ths.mst" "$work/ths.mst" && cmp -s "$data/ths.xrf" "$work/ths.xrf" ||
    fail "the half-copied pair not completed"
[ -z "$(find "$work" -name '*lumo-start-*')" ] || fail "stale copies left"
# A user's own master file beside such a mark is kept.
rm "$work/ths.xrf"
echo "mine" > "$work/ths.mst"
: > "$work/.sample-pair.lumo-start-999999999"
"$launcher" --prepare > /dev/null
[ "$(cat "$work/ths.mst")" = mine ] && [ ! -e "$work/ths.xrf" ] || fail "user's ths.mst touched"
rm "$work/ths.mst"
"$launcher" --prepare > /dev/null

# Stopped while copying (a cp that takes its time): nothing half-copied is left, and the next
# start copies the pair.
mkdir -p "$tmp/slow"
printf '#!/bin/sh\nfor a; do src=$dst; dst=$a; done\nhead -c 5 "$src" > "$dst"\nsleep 1\nexec /bin/cp "$@"\n' \
    > "$tmp/slow/cp"
chmod +x "$tmp/slow/cp"
fresh=$tmp/fresh/lumo/work
XDG_DATA_HOME=$tmp/fresh PATH=$tmp/slow:$PATH "$launcher" --prepare > /dev/null 2>&1 &
started=$!
for _ in $(seq 50); do
    [ -n "$(find "$tmp/fresh" -name '*.lumo-start-*' 2> /dev/null)" ] && break
    sleep 0.1
done
kill -TERM "$started"
if wait "$started"; then fail "a stopped launcher ended well"; fi
[ -z "$(find "$tmp/fresh" -name '*lumo-start*')" ] || fail "half-copied files left on TERM"
XDG_DATA_HOME=$tmp/fresh "$launcher" --prepare > /dev/null
cmp -s "$data/ths.mst" "$fresh/ths.mst" && cmp -s "$data/ths.xrf" "$fresh/ths.xrf" ||
    fail "pair not copied after a stopped start"

# Starting: the program runs in the working directory with the launcher's arguments.
[ "$("$launcher" one two)" = "started in $work with one two" ] || fail "not started in $work"

# Default data missing: a clear error, exit 1, and without a display no window.
if env -u DISPLAY -u WAYLAND_DISPLAY LUMO_DATA_DIR=$tmp/none "$launcher" --prepare 2> "$tmp/err"; then
    fail "no error"
fi
grep -q "lumo-start: .*none" "$tmp/err" || fail "error does not name the folder"
[ ! -e "$tmp/message" ] || fail "message window without a display"

# Started from the menu: why the working directory cannot be prepared, in a window too, with
# the system's reason.
: > "$tmp/file"
for case in "XDG_DATA_HOME=$tmp/file|Not a directory" "-u HOME XDG_DATA_HOME=|HOME"; do
    rm -f "$tmp/message"
    if env ${case%|*} DISPLAY=:99 "$launcher" one > "$tmp/out" 2> "$tmp/err"; then
        fail "${case%|*}: started"
    fi
    [ ! -s "$tmp/out" ] || fail "${case%|*}: Lumo was started"
    grep -q "${case#*|}" "$tmp/err" || fail "${case%|*}: the error names no cause: $(cat "$tmp/err")"
    grep -q "^Lumo se ne može pokrenuti." "$tmp/message" || fail "${case%|*}: no window"
    grep -q "${case#*|}" "$tmp/message" || fail "${case%|*}: the window names no cause"
done
[ "$("$launcher" --version)" = "lumo-start $("$data/../../tools/lumo-cli/lumo-cli" --version | cut -d' ' -f2)" ] ||
    fail "--version"
echo "launcher: ok"
