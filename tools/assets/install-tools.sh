#!/usr/bin/env bash
# Installs the Debian packages the asset generator needs. The game itself needs none of
# them: the generated files under assets/ are committed.
#   librsvg2-bin     rsvg-convert, the SVG rasteriser
#   sox, libsox-fmt-mp3  sound synthesis, effects and MP3 encoding (soxi for checks)
#   festival, festvox-us-slt-hts  the spoken praise (festival's HTS voice)
#   ffmpeg           EBU R128 loudness measurement of every sound
#   lame             MP3 encoder used for the final MP3 files (fixed, reproducible settings)
#   pngcheck         independent PNG validity check in verify.py
#   fonts-dejavu-core  a font with a fixed version for the few words drawn on pictures
set -euo pipefail
pkgs=(librsvg2-bin sox libsox-fmt-mp3 festival festvox-us-slt-hts ffmpeg lame pngcheck
      fonts-dejavu-core)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "asset tools: all installed"
  exit 0
fi
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y --no-install-recommends "${missing[@]}" || {
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
}
