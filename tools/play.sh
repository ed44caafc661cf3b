#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Until the window exists it runs the
# headless driver on a short demonstration script, printing each answer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tattoo-studio
exec build/release/bin/tattoo-studio --headless --script tools/demo.script "$@"
