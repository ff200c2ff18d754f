#!/usr/bin/env bash
# Renders the PNG sizes of the icon from its SVG (needs rsvg-convert: apt-get install
# librsvg2-bin). The PNGs are committed, so a build never needs this.
set -euo pipefail
icons=$(cd "$(dirname "${BASH_SOURCE[0]}")/../data/icons/hicolor" && pwd)
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$icons/${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" "$icons/scalable/apps/lumo.svg" \
        -o "$icons/${size}x${size}/apps/lumo.png"
done
echo "Icons rendered in $icons"
