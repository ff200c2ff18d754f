#!/usr/bin/env bash
# Installs what is missing, builds Lumo, prepares its working directory with the bundled
# default data, and starts it there.
#   run.sh             prepare and start Lumo (under Xvfb when there is no display)
#   run.sh --prepare   only prepare; prints the working directory as the last line
#
# The working directory, ${XDG_DATA_HOME:-~/.local/share}/lumo/work, gets the sample thesaurus
# as ths.mst/ths.xrf (built from data/thesaurus.xml) and as thesaurus.xml, the default lexicon
# (built once from Debian's apertium-hbs-eng and cached, see tools/lexicon-extract), and the
# sample documents in dokumenti/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
prepare_only=no
[ "${1:-}" = --prepare ] && prepare_only=yes

bash scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$(nproc)" --target Lumo isisbuild lexicon-build lexicon-extract \
    lumo-cli isisdump
echo "Lumo is built: $root/build/ui/shell/Lumo"

work=${XDG_DATA_HOME:-$HOME/.local/share}/lumo/work
mkdir -p "$work/dokumenti"
build/tools/isisbuild/isisbuild data/thesaurus.xml "$work"
cp data/thesaurus.xml "$work/thesaurus.xml"
cp data/documents/*.xml "$work/dokumenti/"
bash tools/lexicon-extract/build-lexicon.sh build "$work/vjesnik-ucenje.kelda-2.0-1-ea.bin.gz"
echo "Working directory: $work (documents in $work/dokumenti)"
if [ $prepare_only = yes ]; then
    echo "$work"
    exit 0
fi

cd "$work"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting Lumo under Xvfb (a virtual screen nobody sees)."
    echo "tools/screenshot shows what it looks like; Ctrl+C ends it."
    exec xvfb-run -a -s "-screen 0 1600x900x24" "$root/build/ui/shell/Lumo"
fi
exec "$root/build/ui/shell/Lumo"
