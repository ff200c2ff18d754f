#!/usr/bin/env bash
# Installs the Debian packages Lumo needs; does nothing when they are all there.
#   install-deps.sh build   packages to build and test
#   install-deps.sh run     also the sources of the default lexicon and a virtual display
#   install-deps.sh package also what building and checking the Debian package needs
#   install-deps.sh windows build, plus the mingw-w64 cross compiler, its zlib and wine
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config clang-14 libclang-rt-14-dev clang-format
    qt6-base-dev libcli11-dev libxml2-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev libicu-dev
    xvfb xauth fonts-dejavu-core qt6-translations-l10n libbiblio-isis-perl perl)
if [ "${1:-build}" = run ] || [ "${1:-build}" = package ]; then
    packages+=(lttoolbox lttoolbox-dev apertium-hbs-eng x11-apps imagemagick)
fi
if [ "${1:-build}" = package ]; then
    packages+=(dpkg-dev file desktop-file-utils x11-utils lintian appstream)
fi
if [ "${1:-build}" = windows ]; then
    packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 file)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
