#!/usr/bin/env bash
# Builds the default lexicon from Debian's apertium-hbs-eng, or takes it from the cache.
#   build-lexicon.sh BUILD_DIR OUTPUT.bin.gz
# BUILD_DIR holds the built tools (tools/lexicon-extract/lexicon-extract and
# tools/lexicon-build/lexicon-build). The cache, ${XDG_CACHE_HOME:-~/.cache}/lumo, keeps one
# lexicon per package version and version of the two tools' sources, so a second run copies it.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
output=$2

apertium=${LUMO_APERTIUM_DIR:-/usr/share/apertium/apertium-hbs-eng}
for f in eng-hbs_HR.autogen.bin eng-hbs_SR.autogen.bin hbs-eng.automorf.bin; do
    if [ ! -f "$apertium/$f" ]; then
        echo "build-lexicon: $apertium/$f is missing (apt-get install apertium-hbs-eng)" >&2
        exit 1
    fi
done
command -v lt-print > /dev/null || { echo "build-lexicon: lt-print is missing (apt-get install lttoolbox-dev)" >&2; exit 1; }

versions=$(dpkg-query -W -f='${Package} ${Version}\n' apertium-hbs-eng lttoolbox-dev 2>/dev/null || true)
sources=$(cd "$root" && find tools/lexicon-extract tools/lexicon-build morphology -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name 'CMakeLists.txt' \) | LC_ALL=C sort |
    xargs sha256sum)
key=$(printf '%s\n%s\n' "$versions" "$sources" | sha256sum | cut -c1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/lumo
cached=$cache/lexicon-$key.bin.gz

if [ -f "$cached" ] && [ -r "$cached" ]; then
    echo "Lexicon: from the cache ($cached)"
    cp "$cached" "$output"
    exit 0
fi

# One line on the terminal; what the tools count (cycles, refused lines, cut lists) goes to
# a log in the build tree, named on that line.
log=$build/lexicon-build.log
# Build machines often have a home that cannot be written: the cache is then left out, and
# nothing is written outside the build tree.
if mkdir -p "$cache" 2> /dev/null && [ -w "$cache" ]; then
    echo "Lexicon: building it from apertium-hbs-eng (once; it is cached in $cache; details in $log) ..."
else
    echo "Lexicon: building it from apertium-hbs-eng ($cache cannot be written: not cached; details in $log) ..."
    cache=
fi
start=$(date +%s)
work=$(mktemp -d "$build/lexicon-XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! {
    lt-print "$apertium/eng-hbs_HR.autogen.bin" > "$work/hr.att" &&
        lt-print "$apertium/eng-hbs_SR.autogen.bin" > "$work/sr.att" &&
        lt-print "$apertium/hbs-eng.automorf.bin" > "$work/an.att" &&
        "$build/tools/lexicon-extract/lexicon-extract" "$work/hr.att" --exclude "$work/sr.att" \
            --analyser "$work/an.att" |
        "$build/tools/lexicon-build/lexicon-build" --derive-patterns - "$work/lexicon.bin.gz"
} > "$log" 2>&1; then
    echo "build-lexicon: the lexicon could not be built; the last lines of $log:" >&2
    tail -n 5 "$log" >&2
    exit 1
fi
if [ -n "$cache" ]; then
    rm -f "$cache"/lexicon-*.bin.gz
    cp "$work/lexicon.bin.gz" "$cached.$$"
    mv "$cached.$$" "$cached"
fi
mv "$work/lexicon.bin.gz" "$output"
echo "Lexicon: built in $(($(date +%s) - start)) s, $(du -h "$output" | cut -f1)"
