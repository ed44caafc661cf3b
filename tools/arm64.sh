#!/usr/bin/env bash
# The 64-bit ARM build (docs/android.md, "Build"): installs what is missing with apt-get (the
# aarch64 cross compiler, qemu-user and the arm64 builds of the libraries through multiarch),
# cross-builds the engine, the game, the headless program and their tests with the `arm64` preset
# into build/arm64, checks that the JNI library loads on 16 KB pages (tools/check-page-size.sh,
# the build machine's build/dev too when it is there), then runs under qemu the tests that need
# no GL (the testPreset's filter says which are left out, and why in the docs).
# JOBS sets how many build and test jobs run at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "JOBS must be a whole number of jobs, not '$jobs'" >&2
  exit 2
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
need=(g++-aarch64-linux-gnu qemu-user nlohmann-json3-dev)
for p in libspng-dev libpng-dev zlib1g-dev libdeflate-dev libplist-dev libgtest-dev libgmock-dev \
  libegl-dev libgles-dev; do
  # The headless program and the tests link EGL and GLES 2 (the driver's renderer), though with
  # TATTOO_STUDIO_NO_GL the tests never open them: glvnd's libraries are enough, no driver.
  need+=("$p:arm64")
done
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
  fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

echo "== arm64: configure and build"
cmake --preset arm64 >/dev/null
cmake --build --preset arm64 -j "$jobs"

echo "== arm64: 16 KB pages for the JNI library"
libs=(build/arm64/lib/libtattoo_studio_native.so)
[ -f build/dev/lib/libtattoo_studio_native.so ] && libs+=(build/dev/lib/libtattoo_studio_native.so)
bash tools/check-page-size.sh "${libs[@]}"

echo "== arm64: tests under qemu"
ctest --preset arm64 -j "$jobs"
