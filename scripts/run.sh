#!/usr/bin/env bash
# Installs what is missing, builds Lumo, prepares its working directory with the bundled
# default data, and starts it there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$(nproc)"
echo "Lumo is built: $root/build/ui/shell/Lumo"
