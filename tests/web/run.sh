#!/usr/bin/env bash
# Runs the browser tests against a web build folder (default: build/web): the game played
# through (browser_test.mjs), the browser's faults (faults_test.mjs), the page as an app
# (app_test.mjs: installable, offline, screens waiting for their packages, a new build), every
# picture's pixels through the browser against the native build's (pictures_test.mjs), the canvas at
# the screen's pixel ratio (pixel_ratio_test.mjs), screens made afresh on a slow network
# repeating no ad or sound call (late_pictures_test.mjs); exits 77 (skipped) when
# the build or chromium is missing. Installs playwright-core from the lockfile when it is not
# there yet and the rest is.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build/web}"
if [ ! -f "$build/tattoo-studio.wasm" ]; then
  echo "SKIPPED: no web build in $build"
  exit 77
fi
if ! command -v chromium >/dev/null 2>&1 && [ -z "${CHROMIUM:-}" ]; then
  echo "SKIPPED: chromium is not installed"
  exit 77
fi
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
status=0
# Two at a time (WEB_TEST_JOBS), side by side (side_by_side.sh), the longest first; the fault
# cases shared by two scripts (tools/web.sh says why).
source "$here/side_by_side.sh"
claims="$(mktemp -d)"
trap 'rm -rf "$claims"' EXIT
faults="node '$here/faults_test.mjs' --build '$build' --claims '$claims'"
scripts=("$faults" "$faults")
for t in late_pictures_test app_test pixel_ratio_test pictures_test browser_test; do
  scripts+=("node '$here/$t.mjs' --build '$build'")
done
side_by_side "${WEB_TEST_JOBS:-2}" "${scripts[@]}" || status=$?
# The static host's configuration for nginx (skipped where nginx is not installed).
bash "$here/nginx_check.sh" "$build" || { rc=$?; [ "$rc" -eq 77 ] || [ "$status" -ne 0 ] || status=$rc; }
exit "$status"
