#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test in the Debug build and again under
# AddressSanitizer and UndefinedBehaviorSanitizer (warnings are errors when CI is set), runs the
# tests of code with threads of its own under ThreadSanitizer, then cross-builds for 64-bit ARM and runs its tests under qemu, then builds the web version and plays
# it in headless Chromium. JOBS sets how many build and test jobs run at once (default: one per
# core). The native builds go through ccache where it is installed; within each build ctest starts
# the longest tests first.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs="${JOBS:-$(nproc)}"
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "JOBS must be a whole number of jobs, not '$jobs'" >&2
  exit 2
fi
export JOBS="$jobs"  # tools/web.sh, below, follows it too
# ccache, where it is installed, for every native build here and in tools/arm64.sh (CMake takes
# the launchers from the environment when it first configures a build folder). Paths are hashed
# relative to the checkout, so another clone of the same sources reuses the objects. The web build
# is left to Emscripten's own cache.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  # A CI clone is thrown away after the run: its debug information may name the folder of the
  # clone that compiled an object first, and the next clone finds the object.
  if [ -n "${CI:-}" ]; then export CCACHE_NOHASHDIR=1; fi
fi
werror=OFF
[ -n "${CI:-}" ] && werror=ON
# tsan builds and runs only the tests whose code runs threads (the preset's label "threads").
for preset in dev asan tsan; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" -DTS_WERROR="$werror" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: tests"
  ctest --preset "$preset" -j "$jobs"
done
# The 64-bit ARM cross build, its JNI library's 16 KB pages and its tests under qemu
# (docs/android.md): about 6 minutes on two cores, installs included.
echo "== arm64: cross build and tests under qemu"
bash tools/arm64.sh
# The web build and its browser tests (docs/web.md): about 8 minutes on two cores, installs
# included (docs/robustness.md, "CI on two cores").
echo "== web: build and browser test"
env -u CMAKE_C_COMPILER_LAUNCHER -u CMAKE_CXX_COMPILER_LAUNCHER bash tools/web.sh test
