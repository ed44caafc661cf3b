#!/usr/bin/env bash
# The web version (docs/web.md). Installs what is missing with apt-get (Emscripten, stb; chromium
# for the test), builds the page into build/web, then:
#   bash tools/web.sh [serve] [PORT]  serves it on http://127.0.0.1:PORT/ (default 8080)
#   bash tools/web.sh build           only builds it
#   bash tools/web.sh test            checks the page scripts (tools/web/page_check.py), then
#                                     plays it in headless Chromium from dist/web, the site's
#                                     files alone (tests/web/browser_test.mjs),
#                                     attacks it with the browser's faults (faults_test.mjs), checks
#                                     it as an app (app_test.mjs: installable, offline, a new build),
#                                     holds every picture's pixels through the browser against the
#                                     native build's (pictures_test.mjs), plays it at the screen's pixel
#                                     ratio (pixel_ratio_test.mjs) and on a slow network
#                                     (late_pictures_test.mjs)
#                                     and reports its first frame on a slow network
#                                     (first_frame_bench.mjs)
# JOBS sets how many build jobs run at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
what="${1:-serve}"
jobs="${JOBS:-$(nproc)}"
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "JOBS must be a whole number of jobs, not '$jobs'" >&2
  exit 2
fi

need=(emscripten libstb-dev webp)
[ "$what" = test ] && need+=(chromium nginx-light)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js and npm may come from elsewhere than Debian (whose npm conflicts with other nodejs
# packages): only commands that are missing are installed.
command -v python3 >/dev/null || missing+=(python3)
if [ "$what" = test ] || [ "$what" = serve ]; then
  command -v node >/dev/null || missing+=(nodejs)
fi
if [ "$what" = test ]; then
  command -v npm >/dev/null || missing+=(npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

echo "== web: configure and build"
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"

case "$what" in
  build) ;;
  test)
    # The page scripts parse and agree with the host's names for them (tools/web/page_check.py).
    python3 tools/web/page_check.py
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
    status=0
    # The game is played from the deployable folder, dist/web: the site's files and nothing else
    # of the build must be enough.
    cmake --build --preset web --target dist
    # The photos' pixels in the browser are held against the native build's decode of the same
    # files (faults_test.mjs): its program, brought up to date where a native build is set up.
    if [ -f build/dev/CMakeCache.txt ]; then cmake --build --preset dev --target tattoo-studio -j "$jobs"; fi
    # Two at a time (WEB_TEST_JOBS), side by side (tests/web/side_by_side.sh), each its own
    # server on a free port and its own Chromium profile, the longest first; the fault cases, the
    # longest script by far (five minutes on two cores), shared by two of them. More at a time on
    # two cores stretch the cases past their time limits.
    source tests/web/side_by_side.sh
    claims="$(mktemp -d)"
    faults="node tests/web/faults_test.mjs --build build/web --claims $claims"
    side_by_side "${WEB_TEST_JOBS:-2}" "$faults" "$faults" \
      "node tests/web/late_pictures_test.mjs --build build/web" \
      "node tests/web/app_test.mjs --build build/web" \
      "node tests/web/pixel_ratio_test.mjs --build build/web" \
      "node tests/web/pictures_test.mjs --build build/web" \
      "node tests/web/browser_test.mjs --build dist/web --out build/web/browser-test" \
      "bash tests/web/nginx_check.sh build/web" || status=$?
    rm -rf "$claims"
    # The first frame on a phone's slow network, as a figure (a benchmark: it checks no target),
    # alone, so that no other script's work is in its figure.
    node tests/web/first_frame_bench.mjs --build build/web --runs 1 || { rc=$?; [ "$status" -ne 0 ] || status=$rc; }
    exit "$status"
    ;;
  serve)
    port="${2:-8080}"
    # Served gzip-compressed, as a real host serves it (tools/web/serve.mjs).
    exec node tools/web/serve.mjs build/web "$port"
    ;;
  *)
    echo "usage: bash tools/web.sh [serve [PORT]|build|test]" >&2
    exit 2
    ;;
esac
