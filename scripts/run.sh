#!/usr/bin/env bash
# Installs what is missing, builds Lumo and its default data, and starts it through its
# launcher (build/tools/launcher/lumo-start, the program the menu entry of an installed Lumo
# starts too).
#   run.sh             prepare and start Lumo (under Xvfb when there is no display)
#   run.sh --prepare   only prepare; prints the working directory as the last line
#
# The launcher prepares the working directory, ${XDG_DATA_HOME:-~/.local/share}/lumo/work: it
# copies there what is missing of the default data (the sample thesaurus as ths.mst/ths.xrf,
# built from data/thesaurus.xml, and as thesaurus.xml; the default lexicon, built once from
# Debian's apertium-hbs-eng and cached, see tools/lexicon-extract; the sample documents in
# dokumenti/). A file that is there is never replaced, so a second run keeps the user's files.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
prepare_only=no
[ "${1:-}" = --prepare ] && prepare_only=yes

bash scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$(nproc)" --target Lumo isisbuild lexicon-build lexicon-extract \
    lumo-cli isisdump lumo_default_data lumo_lexicon
echo "Lumo is built: $root/build/ui/shell/Lumo"

export LUMO_DATA_DIR=$root/build/share/lumo LUMO_PROGRAM=$root/build/ui/shell/Lumo
launcher=$root/build/tools/launcher/lumo-start
work=$("$launcher" --prepare | tail -n 1)
echo "Working directory: $work (documents in $work/dokumenti)"
if [ $prepare_only = yes ]; then
    echo "$work"
    exit 0
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting Lumo under Xvfb (a virtual screen nobody sees)."
    echo "tools/screenshot shows what it looks like; Ctrl+C ends it."
    exec xvfb-run -a -s "-screen 0 1600x900x24" "$launcher"
fi
exec "$launcher"
