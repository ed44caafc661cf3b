# Sourced by tools/web.sh and tests/web/run.sh. The browser scripts spend much of their time
# waiting (on a throttled network, on the game's timers, on Chromium), so they run side by side.
#
#   side_by_side MAX "command line" ...
#
# runs each command line (with bash -c) at most MAX at a time, in the order given, each with its
# output in a file of its own; as each ends its output is printed whole, under a line naming it,
# its exit status and its time. At the end the failures are named again. Returns 0 when every
# command exited 0; else the first failure's status in the order given, a skip (77) counting only
# when nothing failed otherwise, so that a skip never hides a failure.
side_by_side() {
  local max="$1"
  shift
  local dir
  dir="$(mktemp -d)"
  local n=$#
  local i=0
  local cmd
  for cmd in "$@"; do
    while [ "$(jobs -rp | wc -l)" -ge "$max" ]; do wait -n || true; _side_by_side_report "$dir"; done
    (
      start=$SECONDS
      rc=0
      bash -c "$cmd" >"$dir/$i.log" 2>&1 || rc=$?
      printf '%s\n' "$cmd" >"$dir/$i.cmd"
      echo "$rc $((SECONDS - start))" >"$dir/$i.tmp" && mv "$dir/$i.tmp" "$dir/$i.rc"
    ) &
    i=$((i + 1))
  done
  while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || true; _side_by_side_report "$dir"; done
  wait || true
  _side_by_side_report "$dir"
  local status=0 skipped=0 failed=()
  for ((i = 0; i < n; i++)); do
    local rc
    read -r rc _ <"$dir/$i.rc"
    if [ "$rc" -eq 77 ]; then
      skipped=77
      failed+=("$(cat "$dir/$i.cmd") (skipped)")
    elif [ "$rc" -ne 0 ]; then
      failed+=("$(cat "$dir/$i.cmd") (exit $rc)")
      [ "$status" -ne 0 ] || status=$rc
    fi
  done
  [ "$status" -ne 0 ] || status=$skipped
  rm -rf "$dir"
  if [ ${#failed[@]} -gt 0 ]; then
    echo "== browser scripts that failed or were skipped:"
    printf '   %s\n' "${failed[@]}"
  fi
  return "$status"
}

# Prints, once, the output of each command that has ended.
_side_by_side_report() {
  local dir="$1" f
  for f in "$dir"/*.rc; do
    [ -e "$f" ] || continue
    local i
    i="$(basename "$f" .rc)"
    [ -e "$dir/$i.said" ] && continue
    local rc seconds
    read -r rc seconds <"$f"
    echo "== $(cat "$dir/$i.cmd"): exit $rc, ${seconds} s"
    cat "$dir/$i.log"
    : >"$dir/$i.said"
  done
}
