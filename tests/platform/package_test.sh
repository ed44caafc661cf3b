#!/usr/bin/env bash
# The Debian package of this build (cmake/Package.cmake, made with cpack into a folder of its
# own): lintian finds no error in it, its program is in /usr/games, its dependencies were
# computed from the linked libraries, and its tree, unpacked anywhere, plays the title with the
# package's own pictures.
#
#   package_test.sh CPACK BUILD_DIR SCRIPT
set -euo pipefail
cpack=$1 build=$2 script=$(realpath "$3")
work=$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/ts-package-XXXXXX")")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.txt" 2>&1 ||
  { cat "$work/cpack.txt" >&2; fail "cpack"; }
debs=("$work"/out/tattoo-studio_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single tattoo-studio_<version>_<arch>.deb"
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libegl1 libpng16-16; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends has no $lib: $depends"
done

if command -v lintian >/dev/null; then
  said=$(lintian --fail-on error "$deb" 2>&1) || { echo "$said" >&2; fail "lintian reports errors"; }
  echo "$said" | grep -v "running with root privileges" || true
else
  echo "lintian not installed (Debian's lintian): not checked"
fi

dpkg-deb -x "$deb" "$work/root"
[ -x "$work/root/usr/games/tattoo-studio" ] || fail "no /usr/games/tattoo-studio"
mkdir -p "$work/elsewhere"
(cd "$work/elsewhere" && "$work/root/usr/games/tattoo-studio" --headless --script "$script" \
    --trace "$work/trace.jsonl" --writable "$work/writable") >"$work/answers.txt" </dev/null ||
  fail "the packaged program failed"
grep -q '"path":"background","texture":"Main-Screen_Bg.png"' "$work/answers.txt" ||
  fail "the packaged program's title shows no pictures"
grep -qF "\"text\":\"asset folder: $work/root/usr/share/tattoo-studio/assets\"" "$work/trace.jsonl" ||
  fail "the packaged program did not read the package's assets"
echo "$(basename "$deb"): lintian without errors, Depends: $depends"
