#!/bin/sh
# Runs the performance suite of docs/performance.md on the release build: one Google Benchmark
# JSON file per program in OUT (default build/release/bench-results/<date-time>), then
# bench/summarise.py writes OUT/results.csv (every run and repetition, one row each) and prints
# the figures against their targets. The peer comparison needs an X display for SFML: it runs
# under xvfb-run when there is no DISPLAY.
#   cmake --preset release && cmake --build --preset release -j12 && bench/run.sh [OUT] [REPS]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/release/bin"
out=${1:-"$root/build/release/bench-results/$(date +%Y%m%d-%H%M%S)"}
reps=${2:-3}
mkdir -p "$out"
run() {
  name=$1
  shift
  [ -x "$bin/$name" ] || { echo "skipped $name (not built)"; return 0; }
  echo "== $name"
  "$@" "$bin/$name" --benchmark_repetitions="$reps" --benchmark_out="$out/$name.json" \
    --benchmark_out_format=json >"$out/$name.txt" 2>&1 || echo "$name failed: see $out/$name.txt"
}
run game_process_bench
run game_frame_bench
run game_gallery_bench
run game_resume_bench
run game_tap_bench
# The asset pack's decode in turn by libpng and our reader (the other cases are for png-choice.md).
run png_bench env BENCHMARK_FILTER=DecodePack/libpng_vs_deflate
if [ -n "${DISPLAY:-}" ]; then
  run sprite_peer_bench
else
  run sprite_peer_bench xvfb-run -a -s "-screen 0 1280x1024x24"
fi
python3 "$root/bench/summarise.py" "$out"
