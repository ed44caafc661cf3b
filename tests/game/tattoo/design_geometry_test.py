#!/usr/bin/env python3
"""Checks that the design geometry the game compiles (game/tattoo/DesignTable.h, printed as JSON
by design_table_dump) is the geometry the asset generator draws the art through
(tools/assets/designs.py): every design's strokes (closed or open, each dot), its outline piece
centres and its part centres. A value changed on one side only would put the dots beside the
drawn outline, or the paint hit boxes beside the drawn parts, and nothing else would notice.

Both tables are written to two decimals; the game's are floats, so values agree within TOLERANCE
design units (a float near 1000 is off by less than 1e-4).

Usage: design_geometry_test.py --dump PROGRAM --source ROOT
It also proves it can fail: a copy of the generator's tables with one dot moved must be reported."""

import argparse
import copy
import json
import pathlib
import runpy
import subprocess
import sys

TOLERANCE = 1e-3


def load_generator_tables(root):
    path = pathlib.Path(root) / "tools" / "assets" / "designs.py"
    tables = runpy.run_path(str(path))
    return {"strokes": tables["STROKES"], "pieces": tables["PIECES"], "parts": tables["PARTS"]}


def compare_points(where, game, generator, faults):
    if len(game) != len(generator):
        faults.append(f"{where}: the game has {len(game)} points, the generator {len(generator)}")
        return
    for i, (g, a) in enumerate(zip(game, generator)):
        if abs(g[0] - a[0]) > TOLERANCE or abs(g[1] - a[1]) > TOLERANCE:
            faults.append(f"{where} point {i + 1}: game ({g[0]:.2f}, {g[1]:.2f}), "
                          f"generator ({a[0]:.2f}, {a[1]:.2f})")


def differences(game, generator):
    """Every way the two tables differ, as readable lines; empty when they agree."""
    faults = []
    game_designs = sorted(int(k) for k in game)
    for name in ("strokes", "pieces", "parts"):
        if sorted(generator[name]) != game_designs:
            faults.append(f"{name}: the game has designs {game_designs}, "
                          f"the generator {sorted(generator[name])}")
    for k in game_designs:
        row = game[str(k)]
        strokes = generator["strokes"].get(k, [])
        if len(row["strokes"]) != len(strokes):
            faults.append(f"design {k}: the game has {len(row['strokes'])} strokes, "
                          f"the generator {len(strokes)}")
        for j, (g, (closed, dots)) in enumerate(zip(row["strokes"], strokes)):
            if g["closed"] != closed:
                faults.append(f"design {k} stroke {j + 1}: closed {g['closed']} in the game, "
                              f"{closed} in the generator")
            compare_points(f"design {k} stroke {j + 1}", g["dots"], dots, faults)
        compare_points(f"design {k} outline pieces", row["pieces"],
                       generator["pieces"].get(k, []), faults)
        compare_points(f"design {k} parts", row["parts"], generator["parts"].get(k, []), faults)
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dump", required=True, help="the design_table_dump program")
    parser.add_argument("--source", required=True, help="the repository root")
    args = parser.parse_args()

    game = json.loads(subprocess.run([args.dump], check=True, capture_output=True,
                                     text=True).stdout)
    generator = load_generator_tables(args.source)

    faults = differences(game, generator)
    for line in faults:
        print(line)
    if faults:
        print(f"{len(faults)} difference(s) between DesignTable.h and tools/assets/designs.py")
        return 1

    # The comparison must see a single dot moved by a hundredth, the smallest step either table
    # can express.
    moved = copy.deepcopy(generator)
    closed, dots = moved["strokes"][3][2]
    dots[4] = (dots[4][0], dots[4][1] + 0.01)
    if not differences(game, moved):
        print("a dot moved in the generator's copy went unreported")
        return 1
    print(f"{len(game)} designs agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
