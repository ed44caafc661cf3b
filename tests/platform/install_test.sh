#!/usr/bin/env bash
# The installed program, as a family's computer has it: installed into a staging tree (DESTDIR
# and a prefix of its own), started from another folder with no --assets, it shows the title's
# pictures from its own share/ folder, headless and in a window (under Xvfb, where there is one);
# moved to another folder after installing, it does so again. The menu entry and the AppStream
# metadata pass Debian's validators (desktop-file-utils, appstream) where they are installed.
#
#   install_test.sh CMAKE BUILD_DIR SCRIPT
set -euo pipefail
cmake=$1 build=$2 script=$(realpath "$3")
work=$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/ts-install-XXXXXX")")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/errors.txt "$work"/answers.txt; do
    [ -s "$f" ] && { echo "--- $(basename "$f"):" >&2; head -c 2000 "$f" >&2; echo >&2; }
  done
  exit 1
}

DESTDIR="$work/stage" "$cmake" --install "$build" --prefix /opt/tattoo-studio >/dev/null
tree="$work/stage/opt/tattoo-studio"
mkdir -p "$work/elsewhere"

# Runs the program of the tree at $1 ($2: --headless or nothing for the window) from a folder
# that is neither the tree nor the source tree, and checks that the title's pictures came from
# the tree's own asset folder.
plays_from() {
  local root=$1 mode=$2 launcher=()
  rm -rf "$work/writable" "$work/trace.jsonl"
  [ -z "$mode" ] && launcher=(env SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24")
  (cd "$work/elsewhere" && "${launcher[@]}" "$root/bin/tattoo-studio" $mode --script "$script" \
      --trace "$work/trace.jsonl" --writable "$work/writable") \
      >"$work/answers.txt" 2>"$work/errors.txt" </dev/null ||
    fail "$root ${mode:-window}: exit status $?"
  grep -q '"path":"background","texture":"Main-Screen_Bg.png"' "$work/answers.txt" ||
    fail "$root ${mode:-window}: the title shows no pictures"
  grep -qF "\"text\":\"asset folder: $root/share/tattoo-studio/assets\"" "$work/trace.jsonl" ||
    fail "$root ${mode:-window}: the assets were not the installed ones: $(grep -o 'asset folder: [^"]*' "$work/trace.jsonl")"
}

window=no
if [ -e "$tree/lib/tattoo-studio/tattoo-studio-window.so" ] && command -v xvfb-run >/dev/null; then
  window=yes
fi
for root in "$tree" "$work/moved"; do
  [ "$root" = "$work/moved" ] && mv "$tree" "$work/moved"
  plays_from "$root" --headless
  [ "$window" = yes ] && plays_from "$root" ""
done
[ "$window" = yes ] || echo "the window was not tried (no module or no xvfb-run)"

root="$work/moved"
app=org.tattoostudio.TattooStudio
for size in 48x48 64x64 128x128 256x256 512x512 scalable; do
  ls "$root/share/icons/hicolor/$size/apps/$app".* >/dev/null 2>&1 || fail "no $size icon"
done
[ -f "$root/share/man/man6/tattoo-studio.6.gz" ] || fail "no manual page"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/share/applications/$app.desktop" || fail "desktop-file-validate"
else
  echo "desktop-file-validate not installed (Debian's desktop-file-utils): not checked"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/share/metainfo/$app.metainfo.xml" ||
    fail "appstreamcli validate"
else
  echo "appstreamcli not installed (Debian's appstream): not checked"
fi
echo "installed tree plays from $tree and, moved, from $root (window: $window)"
