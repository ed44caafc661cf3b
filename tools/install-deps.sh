#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing the game need. Safe to run again.
# desktop-file-utils and appstream check the installed menu entry and metainfo; dpkg-dev
# (dpkg-shlibdeps) and lintian make and check the Debian package.
set -euo pipefail
packages=(
  cmake make g++ pkg-config git python3
  libspng-dev libpng-dev zlib1g-dev libdeflate-dev libplist-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  openjdk-17-jdk-headless
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libsdl2-dev libsdl2-mixer-dev xvfb xauth
  desktop-file-utils appstream dpkg-dev lintian
  # the praise recogniser test (tools/assets/praise_heard.py) and its MP3 decoding
  pocketsphinx pocketsphinx-en-us sox libsox-fmt-mp3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi
