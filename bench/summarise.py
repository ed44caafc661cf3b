#!/usr/bin/env python3
"""Summarises a run of bench/run.sh: reads the Google Benchmark JSON files in a folder, writes
results.csv there (one row per run and repetition, every counter a column; Google Benchmark's own
CSV writer in Debian 12 refuses programs whose benchmarks have different counters), and prints
the figures of docs/performance.md against their targets. Medians over the repetitions.

    bench/summarise.py FOLDER
"""
import csv
import json
import math
import statistics
import sys
from collections import defaultdict
from pathlib import Path

FRAME_BUDGET_MS = 1000.0 / 60
SCREENS = ["title", "book page turn", "tracing", "rubbing", "colouring", "dress-up flight"]
SCENES = ["title", "activity choice", "book", "play area", "dress-up"]
BASE = ["program", "name", "run_name", "repetition_index", "iterations", "real_time", "cpu_time",
        "time_unit", "label", "error_message"]
# Before the decoder, pool, prefetch and atlas (commit 01764d4, release build, medians of 3
# repetitions; docs/performance.md): the busiest frame's draw calls of each screen of SCREENS.
# The peak memory of that time is not compared: it was read from wait4's ru_maxrss, which a child
# started by posix_spawn inherits from the benchmark, so it was the benchmark's own peak. The
# atlas's share, measured in turn from the program's VmHWM, stands in for it.
BEFORE_DRAW_CALLS = [7, 11, 14, 28, 36, 22]
# What the atlas's pages may add to the whole game's peak resident memory.
ATLAS_EXTRA_RSS_MB = 3.0
SKIP = {"family_index", "per_family_instance_index", "run_type", "repetitions", "threads",
        "aggregate_name", "aggregate_unit", "error_occurred"}


def load(folder):
    rows = []
    for f in sorted(Path(folder).glob("*.json")):
        data = json.loads(f.read_text())
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") != "iteration":
                continue
            b = dict(b)
            b["program"] = f.stem
            rows.append(b)
    return rows


def write_csv(folder, rows):
    extra = sorted({k for r in rows for k in r} - set(BASE) - SKIP)
    with open(Path(folder) / "results.csv", "w", newline="") as out:
        w = csv.DictWriter(out, fieldnames=BASE + extra, extrasaction="ignore")
        w.writeheader()
        for r in rows:
            w.writerow(r)


def medians(rows):
    """run_name -> field -> median over repetitions."""
    grouped = defaultdict(list)
    for r in rows:
        if not r.get("error_occurred"):
            grouped[r["run_name"]].append(r)
    out = {}
    for name, rs in grouped.items():
        fields = {}
        for k in rs[0]:
            vals = [r[k] for r in rs if isinstance(r.get(k), (int, float))]
            if vals and len(vals) == len(rs):
                fields[k] = statistics.median(vals)
        fields["label"] = rs[0].get("label", "")
        out[name] = fields
    return out


def find(m, prefix):
    for name, f in m.items():
        if name.startswith(prefix):
            return f
    return None


def verdict(ok):
    return "met" if ok else "NOT met"


def largest_within(points, budget):
    """The largest N whose time is within budget, interpolating linearly between measured N."""
    points = sorted(points)
    best = None
    for (n0, t0), (n1, t1) in zip(points, points[1:]):
        if t0 <= budget < t1:
            return n0 + (n1 - n0) * (budget - t0) / (t1 - t0)
    if points and points[-1][1] <= budget:
        return float(points[-1][0])  # at least the largest measured
    if points and points[0][1] > budget:
        return 0.0
    return best


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    rows = load(folder)
    if not rows:
        sys.exit(f"no benchmark JSON in {folder}")
    write_csv(folder, rows)
    m = medians(rows)
    print(f"results: {Path(folder) / 'results.csv'}\n")

    print("Busiest frame of each screen (game-thread CPU, ms; target < 1 ms)")
    print(f"{'screen':18} {'busiest':>8} {'uploads':>7} {'no-upload':>9} {'p95':>7} {'median':>7}"
          f" {'wall':>7} {'calls':>6} {'no-draw':>8}  target")
    for i, s in enumerate(SCREENS):
        d = find(m, f"BM_GameFrame/screen:{i}/draw:1/")
        n = find(m, f"BM_GameFrame/screen:{i}/draw:0/")
        if not d:
            continue
        nb = f"{n['busiest_cpu_ms']:.3f}" if n else "-"
        print(f"{s:18} {d['busiest_cpu_ms']:8.3f} {d['busiest_uploads']:7.0f}"
              f" {d['busiest_no_upload_cpu_ms']:9.3f} {d['p95_cpu_ms']:7.3f}"
              f" {d['median_cpu_ms']:7.3f} {d['busiest_wall_ms']:7.2f} {d['draw_calls']:6.0f}"
              f" {nb:>8}  {verdict(d['busiest_cpu_ms'] < 1)}")
    calls = [(s_, find(m, f"BM_GameFrame/screen:{i}/draw:1/")) for i, s_ in enumerate(SCREENS)]
    if any(d for _, d in calls):
        print("  draw calls of the busiest frame against before (target: at most half):")
        for (s_, d), before in zip(calls, BEFORE_DRAW_CALLS):
            if d:
                print(f"    {s_:18} {d['draw_calls']:4.0f} (before {before}):"
                      f" {verdict(d['draw_calls'] <= before / 2)}")
    print("  busiest: the busiest frame; uploads: textures whose upload it completed (a first draw"
          " or the\n  last strip sent ahead); no-upload: the busiest frame that completed none;"
          " wall: the busiest\n  frame to glFinish; no-draw: busiest frame with the window not"
          " drawn")

    print("\nOne touch move (game-thread CPU, us)")
    for i, s in [(2, "tracing"), (3, "rubbing")]:
        t = find(m, f"BM_TouchMove/screen:{i}/")
        if t:
            print(f"  {s:10} mean {t['mean_cpu_us']:.1f}  median {t['median_cpu_us']:.1f}"
                  f"  busiest {t['busiest_cpu_us']:.1f}")

    s = find(m, "BM_SavePicture")
    if s:
        print(f"\nSaving the picture: game thread {s['busiest_cpu_ms']:.2f} ms CPU in its frame"
              f" ({s['busiest_wall_ms']:.2f} ms wall); worker {s['save_worker_wall_ms']:.2f} ms"
              " wall (encode, write, fsync)")

    print("\nScene set-up, make the scene and its first frame (wall ms; warm < 5, cold < 100)")
    for i, sc in enumerate(SCENES):
        w = find(m, f"BM_SceneSetup/scene:{i}/cold:0/")
        c = find(m, f"BM_SceneSetup/scene:{i}/cold:1/")
        if not (w and c):
            continue
        print(f"  {sc:16} warm {w['real_time']:7.2f} ({verdict(w['real_time'] < 5)})"
              f"   cold {c['real_time']:7.2f} ({verdict(c['real_time'] < 100)})"
              f"   cold / warm {c['real_time'] / w['real_time']:.2f} (target <= 2:"
              f" {verdict(c['real_time'] <= 2 * w['real_time'])})"
              f"   cold CPU {c['cpu_ms']:.2f}, {c['textures']:.0f} textures,"
              f" {c['texture_mb']:.1f} MB")

    t = find(m, "BM_Taps")
    if t:
        taps = sorted({k.split(".")[0] for k in t if k.endswith(".sum:atlas")})
        print(f"\nEvery tap as first met, and the frame after it (game-thread CPU, ms; the two"
              f" within a frame,\n{FRAME_BUDGET_MS:.1f} ms; aim 8), with the atlas and without; a tap"
              f" that changes screen: the busiest\nframe while the new screen waits for its pictures"
              f" to reach the GPU (wait), its first frame (first), each\nwithin a frame, and the"
              f" frames from the tap to it (n)")
        cols = ("tap", "next", "sum", "wait", "first")
        head = " ".join(f"{c:>6}" for c in cols)
        print(f"{'tap':32} {head} {'n':>3}  {'verdict':8} {'no atlas:':>9} {head} {'n':>3}  verdict")
        for k in taps:
            row = []
            for label in ("atlas", "no_atlas"):
                v = [t.get(f"{k}.{w}:{label}", 0.0) for w in cols]
                n = t.get(f"{k}.frames:{label}", 1.0)
                ok = v[2] <= FRAME_BUDGET_MS and v[3] <= FRAME_BUDGET_MS and v[4] <= FRAME_BUDGET_MS
                row.append((" ".join(f"{x:6.1f}" for x in v), f"{n:3.0f}", verdict(ok)))
            print(f"{k:32} {row[0][0]} {row[0][1]}  {row[0][2]:8} {'':9} {row[1][0]} {row[1][1]}  {row[1][2]}")

    g = find(m, "BM_GalleryOpen")
    if g:
        print(f"\nGallery with {g['photos']:.0f} photos, cold: opens in {g['real_time']:.2f} ms CPU"
              f" (target <= 100: {verdict(g['real_time'] <= 100)}), {g['wall_ms']:.2f} ms wall")
    g = find(m, "BM_GalleryPage")
    if g:
        print(f"  a page turn: busiest {g['busiest_ms']:.2f} ms CPU, mean {g['mean_ms']:.2f}"
              f" (target <= a frame, {FRAME_BUDGET_MS:.1f}: {verdict(g['busiest_ms'] <= FRAME_BUDGET_MS)})")
    g = find(m, "BM_TakePhoto")
    if g:
        print(f"  taking a photo: {g['real_time']:.2f} ms of the game thread (target <= a frame:"
              f" {verdict(g['real_time'] <= FRAME_BUDGET_MS)}); the saver then {g['worker_wall_ms']:.1f} ms")

    g = find(m, "BM_KeepSnapshot")
    if g:
        # real_time is the game thread's CPU (manual time), in microseconds.
        print(f"\nThe work in progress: a snapshot ({g['bytes']:.0f} bytes) costs {g['real_time']:.1f} us"
              f" of the game thread (target <= 200: {verdict(g['real_time'] <= 200)}); the writer then"
              f" {g['worker_ms']:.1f} ms")

    c = find(m, "BM_ColdStart_Process")
    if c:
        print(f"\nCold start, process start to first frame: {c['real_time']:.1f} ms"
              f" (target < 300: {verdict(c['real_time'] < 300)})")
        if "floor_ratio" in c:
            print(f"  against the floor program (EGL, the title's pictures decoded, uploaded and"
                  f" drawn), in turn: {c['floor_ms']:.1f} ms; ratio {c['floor_ratio']:.2f}"
                  f" (target <= 1.2: {verdict(c['floor_ratio'] <= 1.2)}); decoding"
                  f" {100 * c['decode_share']:.0f} % of the program's start")
    c = find(m, "BM_ColdStart_InProcess")
    if c:
        print(f"  in process: driver start {c['start_ms']:.1f} ms + first frame"
              f" {c['first_frame_ms']:.1f} ms")
    g = find(m, "BM_WholeGame_Memory")
    if g:
        print(f"\nWhole game: peak resident {g['peak_rss_mb']:.1f} MB (target < 150:"
              f" {verdict(g['peak_rss_mb'] < 150)}); texture cache at its largest"
              f" {g['peak_texture_mb']:.1f} MB in {g['textures_at_peak']:.0f} textures")
        if "atlas_extra_mb" in g:
            print(f"  without the atlas (TATTOO_STUDIO_NO_ATLAS=1, in turn)"
                  f" {g['peak_rss_no_atlas_mb']:.1f} MB: the atlas adds {g['atlas_extra_mb']:.1f} MB"
                  f" (target <= {ATLAS_EXTRA_RSS_MB}: {verdict(g['atlas_extra_mb'] <= ATLAS_EXTRA_RSS_MB)})")

    p = find(m, "DecodePack/libpng_vs_deflate")
    if p:
        print(f"\nEvery PNG of the asset pack ({p['files']:.0f} files), decoded in turn: libpng"
              f" {p['libpng_ms']:.1f} ms, our reader on libdeflate {p['deflate_ms']:.1f} ms:"
              f" {p['speedup']:.2f} x (target >= 4: {verdict(p['speedup'] >= 4)})")

    peer_rows = [(name, f) for name, f in m.items() if name.startswith("BM_Peer/")]
    if peer_rows:
        print("\nSprites into a 1024 x 768 target, bilinear on every side, the sides in turn"
              " (ms per frame\nto glFinish, the calling thread's CPU in ())")
        print(f"{'case':22} {'N':>6} {'ours':>16} {'SFML':>16} {'SDL_Renderer':>16}"
              f" {'SFML/ours CPU':>13} {'SDL/ours CPU':>12} {'calls':>5}")
        cells = lambda f, side: (f"{f[side + '_ms']:7.2f} ({f[side + '_cpu_ms']:6.2f})"
                                 if side + "_ms" in f else "-")
        for name, f in sorted(peer_rows, key=lambda r: (r[0].split("/")[1], r[1]["sprites"])):
            case = name.split("/")[1]
            print(f"{case:22} {f['sprites']:6.0f} {cells(f, 'ours'):>16} {cells(f, 'sfml'):>16}"
                  f" {cells(f, 'sdl'):>16} {f.get('sfml_per_ours_cpu', float('nan')):13.2f}"
                  f" {f.get('sdl_per_ours_cpu', float('nan')):12.2f}"
                  f" {f.get('ours_draw_calls', float('nan')):5.0f}")
        targets = [("one_texture_2px", 2.5), ("8_textures", 3.0)]
        for case, want in targets:
            for name, f in peer_rows:
                if name.split("/")[1] == case and "sfml_per_ours_cpu" in f:
                    print(f"  SFML / ours CPU, {case}, N = {f['sprites']:.0f}:"
                          f" {f['sfml_per_ours_cpu']:.2f} (target >= {want}:"
                          f" {verdict(f['sfml_per_ours_cpu'] >= want)})")
        below = [(name.split("/")[1], f["sprites"], f["sdl_per_ours"], f["sdl_per_ours_cpu"])
                 for name, f in peer_rows if "sdl_per_ours" in f]
        if below:
            worst = min(below, key=lambda r: min(r[2], r[3]))
            print(f"  never below SDL_Renderer (SDL / ours >= 1 in wall and CPU, every case):"
                  f" {verdict(all(min(r[2], r[3]) >= 1 for r in below))}; lowest"
                  f" {min(worst[2], worst[3]):.2f} ({worst[0]}, N = {worst[1]:.0f})")


if __name__ == "__main__":
    main()
