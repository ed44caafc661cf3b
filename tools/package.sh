#!/usr/bin/env bash
# Installs what is missing, builds the release and makes the Debian package of the game,
# build/release/tattoo-studio_<version>_<arch>.deb (cmake/Package.cmake), then checks it with
# lintian and says how to install it. JOBS sets how many build jobs run at once (default: one per
# core).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs="${JOBS:-$(nproc)}"
cmake --preset release >/dev/null
cmake --build --preset release --target package -j "$jobs"
deb=$(ls -t build/release/tattoo-studio_*.deb | head -n 1)
# Warnings are shown; an error fails the script.
lintian --fail-on error "$deb"
cat <<MSG
The package is $deb. Install it (apt fetches the libraries it needs) and play from the menu,
or run tattoo-studio:
    sudo apt install ./$deb
MSG
