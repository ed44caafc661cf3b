#!/usr/bin/env python3
"""Checks that the design geometry the game compiles (game/tattoo/DesignTable.h, printed as JSON
by design_table_dump) is the geometry the asset generator draws the art through
(tools/assets/designs.py, and the sheet centres of tools/assets/tattoo_art.py): the designs'
numbers, every design's strokes (closed or open, each dot), its outline piece centres, its part
centres and where the transfer puts its outline sheet and paper; and that the generator names each
design's pictures (book page, green guide, outline sheets). A value changed on one side only would put the dots beside the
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
    assets = pathlib.Path(root) / "tools" / "assets"
    tables = runpy.run_path(str(assets / "designs.py"))
    # The sheets' centres are in the art module, which imports its neighbours.
    sys.path.insert(0, str(assets))
    art = runpy.run_path(str(assets / "tattoo_art.py"))
    names = runpy.run_path(str(assets / "names.py"))
    return {"strokes": tables["STROKES"], "pieces": tables["PIECES"], "parts": tables["PARTS"],
            "designs": tables["DESIGNS"], "outlineSheet": art["SHEET_CENTRE"],
            "paper": art["PAPER_CENTRE"], "pictures": names["PICTURE_NAMES"]}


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
    if generator["designs"] != game_designs:
        faults.append(f"the game has designs {game_designs}, the generator {generator['designs']}")
    # A picture a design at each place the game asks for one (the book's page, the guide, the
    # transfer sheets, the title's continueButton): a design the generator leaves out would be there in the game, unseen.
    for k in game_designs:
        for picture in (f"page_Tattoo_ ({k}).png", f"Tatto_{k}_green_stroke.png",
                        f"Tattoo_{k}_Outline_1.png", f"Tattoo_{k}_Outline_2.png",
                        f"Continue_Tattoo_{k}.png"):
            if picture not in generator["pictures"]:
                faults.append(f"design {k}: the generator names no {picture}")
    for name in ("strokes", "pieces", "parts", "outlineSheet", "paper"):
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
        for sheet in ("outlineSheet", "paper"):
            if k in generator[sheet]:
                compare_points(f"design {k} {sheet} centre", [row[sheet]], [generator[sheet][k]],
                               faults)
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
        print(f"{len(faults)} difference(s) between DesignTable.h and the asset generator")
        return 1

    # The comparison must see a single dot moved by a hundredth, the smallest step either table
    # can express.
    moved = copy.deepcopy(generator)
    closed, dots = moved["strokes"][3][2]
    dots[4] = (dots[4][0], dots[4][1] + 0.01)
    if not differences(game, moved):
        print("a dot moved in the generator's copy went unreported")
        return 1
    # And design 1's outline sheet moved by 20 units in a copy of the game's table (its offset),
    # and a design the book would have but the generator not.
    drifted = copy.deepcopy(game)
    drifted["1"]["outlineSheet"][1] += 20
    if not differences(drifted, generator):
        print("design 1's outline sheet moved in the game's copy went unreported")
        return 1
    extra = copy.deepcopy(game)
    extra[str(len(game) + 1)] = copy.deepcopy(game["1"])
    if not differences(extra, generator):
        print("a design more in the game's copy went unreported")
        return 1
    print(f"{len(game)} designs agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
