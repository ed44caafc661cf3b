#!/usr/bin/env bash
# Installs what is missing, builds the game and opens its window. Extra arguments go to the
# program (e.g. --ads demo). Without a display it says so and shows how to run it headless.
set -euo pipefail
here="$PWD"
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tattoo-studio
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # The commands below name files from the project's folder.
  from=""
  [ "$(pwd -P)" = "$(cd "$here" && pwd -P)" ] || from="    cd $(printf %q "$PWD")"$'\n'
  cat >&2 <<MSG
There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open.
Run the game headless on the demonstration script instead (it answers each command on a line and
ends with a screenshot of what the game showed, build/demo.png):
${from}    build/release/bin/tattoo-studio --headless --script tools/demo.script
or in a window on a virtual display (the same script; the screenshot is of the window):
${from}    xvfb-run -a -s '-screen 0 1024x768x24' build/release/bin/tattoo-studio --script tools/demo.script
MSG
  exit 1
fi
exec build/release/bin/tattoo-studio "$@"
