#!/usr/bin/env bash
# Installs what is missing, builds the game and opens its window. Extra arguments go to the
# program (e.g. --ads demo). Without a display it says so and shows how to run it headless.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tattoo-studio
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open.
Run the game headless on the demonstration script instead:
    build/release/bin/tattoo-studio --headless --script tools/demo.script
or in a window on a virtual display (a screenshot shows what it drew):
    xvfb-run -a -s '-screen 0 1024x768x24' build/release/bin/tattoo-studio --script tools/demo.script
MSG
  exit 1
fi
exec build/release/bin/tattoo-studio "$@"
