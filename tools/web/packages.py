#!/usr/bin/env python3
"""The browser version's asset packages: the asset folder split by screen, in the order a child
reaches the screens, so that the title screen's first frame waits for its own pictures only and
the rest streams in behind it (docs/web.md).

    python3 tools/web/packages.py --assets assets --out BUILD [--check]

writes BUILD/packs/NAME.pack (one a package), BUILD/gen/packages.json (the list the page streams
and the screens' needs, stamped into the page by stamp.py) and BUILD/gen/web_screens.inc (the
screens the web host can build afresh, one TS_WEB_SCREEN(Class) a line). --check only checks
the table against the folder. Either way the run fails, saying why, when an asset of the folder is
in no package or in two, or a package names a file the folder does not hold.

A package file: the four bytes "TSPK", the length of its index as a 32-bit little-endian number,
the index (UTF-8 JSON: {"files": [[name, bytes], ...]}), then the files' bytes one after the
other, in the index's order. Every picture travels as lossless WebP with the exact colour under
its transparent pixels (`cwebp -lossless -exact`, Debian's webp package), under its PNG name: less
than half the PNG's bytes, and the same pixels once the page has decoded it (docs/web.md). The
WebP of a PNG is kept in BUILD/gen/webp/, named after the PNG's SHA-256, so a build encodes only
the pictures that changed.
"""

import argparse
import concurrent.futures
import gzip
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "assets"))
import names  # noqa: E402  (tools/assets/names.py: the names as the game spells them)

# In the asset folder but not the game's: the generator's list of hashes.
NOT_SHIPPED = {"MANIFEST.txt"}


def seq(fmt, n, start=1):
    return [fmt % i for i in range(start, n + start)]


DESIGN_WORDS = ["one", "two", "three", "four", "five", "six"]
PLAY_AREAS = ["Tatoo_Draw_Playarea_" + w for w in DESIGN_WORDS]


def design_files(k):
    outline = "Tatto_1_Outline.png" if k == 1 else "Tatto_%d_Black_Outline.png" % k
    parts = ("Tattoo_3_Part_(%d).png" if k == 3 else "Tattoo_%d_Part_ (%%d).png" % k)
    return [outline, "Tatto_%d_green_stroke.png" % k,
            "Tattoo_%d_Outline_1.png" % k, "Tattoo_%d_Outline_2.png" % k,
            *seq("Tatto_%d_Outline_Part_ (%%d).png" % k, names.OUTLINE_PIECES[k]),
            *seq(parts, names.PART_COUNTS[k])]


def wardrobe_files():
    files = []
    for panel, worn, n in (("Cloth_1_ (%d)", "Cloth_1_ (%d)", 10), ("Hat_ (%d)", "Hat_back_ (%d)", 10),
                           ("Neckless_ (%d)", "Neckless_ (%d)", 7), ("perse_1_ (%d)", "perse_1_ (%d)", 5),
                           ("Shoes_(%d)", "Shoes_ (%d)", 5)):
        files += seq("Dressup view_Panel_Objects_" + panel + ".png", n)
        files += seq("Dressup view_Use_Objects_" + worn + ".png", n)
    return files


# The packages in the order they stream: (name, files). A file shared by several screens lives in
# the earliest package that every one of them needs anyway, which SCREENS below spells out.
PACKAGES = [
    ("title", ["Main-Screen_Bg.png", "Play_Button.png", "Charecter.png", "eye-Blink.png",
               "Title_hrrrr.png",
               "Gallery_Button.png", "Settings_Button.png",  # the doors the title has
               "cover_final_.plist", "particle_bubble.png",  # every screen's drifting sparkles
               "bottom icon click.mp3"]),                    # every home and play button's click
    ("choice", ["bg.png", "level_Home.png", "Title.png", "clouds.png", "bubble.png",
                "btn_Home.png", *seq("level_back_title%d.png", 4), *seq("level_Back_View%d.png", 4),
                "magic_wand_success.mp3",
                # the arrows and the lock of the book, the dress-up and the gallery, all of which
                # are reached through the choice
                "Next_Button.png", "video_button.png"]),
    # The title's continueButton, shown only when there is work to take up, which a first visit
    # never has: a package of its own keeps its 65 KB out of the first frame's download, and
    # behind the choice's, which the first tap needs. A title with work asks for it first.
    ("continue", [*seq("Continue_Tattoo_%d.png", len(names.DESIGNS)), "Continue_DressUp.png"]),
    # After the first frame the title's once-a-second music keeper starts it once it is there.
    ("music", [names.MUSIC]),
    # The parental gate and the sound settings, layers over the title (and the gallery), and the
    # dimmed backdrop and the sounds that the later screens share with them.
    ("grownups", ["Gate_Panel.png", *seq("Gate_Digit_%d.png", 10, 0), "Gate_Times.png",
                  "Gate_Equals.png", "Gate_Answer_Slot.png", *seq("Gate_Key_%d.png", 10, 0),
                  "Gate_Close.png", "Settings_Panel.png", "Info_Button.png", "Toggle_Music_On.png",
                  "Toggle_Music_Off.png", "Toggle_Effects_On.png", "Toggle_Effects_Off.png",
                  "Toggle_LittleHands_On.png", "Toggle_LittleHands_Off.png",
                  "Toggle_LeftHand_On.png", "Toggle_LeftHand_Off.png",
                  "Keepsakes_Safe.png", "Keepsakes_At_Risk.png", "trans-bg_new.png", "Button_Click.mp3", "change2_2.mp3", "selected.mp3"]),
    ("book", ["Black_Bg.png", "Book_bottom_View.png", "Book_Front.png", "Book_Page.png",
              *seq("page_Tattoo_ (%d).png", 6), "Tattoo_Selection_title.png",
              "Animation_butterfly.png", "Refresh.png", "page_turn_sound_fina.mp3",
              "maze_success.mp3"]),  # a design opening, from the book or again from its play area
    # What the play areas and the dress-up share: the praise, the leave popup, its backdrop.
    ("shared", [*names.PRAISE, "Pop_Exit_Panel.png", "YES.png", "NO.png", "more_games.png",
                "level-sc.png"]),
    ("play", ["Background_1.png", "Drawing_Board.png", "horigental_Bottom.png",
              "horigental_top.png", "Animation.png", "Yellow_dote.png", "green_dote.png",
              "Icon-29.png", "Pencil_Draw.png", "Hint_Hand.png", "Coloring_Dark_Outline.png", "Back_View.png",
              "Normal_View_Charecter.png", "Back_View_Ch.png", "Leg_View_Charecter.png",
              "Hand_View_Charecter.png", "Indicator.png", "Transparent_Papper_1.png",
              "Transparent_Glue_Papper.png", "arrow_use.png", *seq("towel_%d.png", 3), "Done.png",
              "Share_btn.png", "Bottom.png", "Top.png", *seq("Tattoo_Color_Box_ (%d).png", 10),
              "Tattoo_Color_Box_ (13).png",
              "Again_Button.png", "Book_Button.png",  # what comes after Done
              "star_blink_star.plist", "particle_sparkle.png", "pa_for_donut.plist",
              "particle_star.png", "Button_Drop_Sound.wav", "Claping.mp3", "add.mp3",
              "fill_up_bar.mp3", "panel_come.mp3", "pen_final_plindo.mp3",
              "present_from_clicking_box.mp3", "sfx_heart.mp3", "tool_fly_in.mp3", "towel.mp3"]),
    *[("design%d" % k, design_files(k)) for k in names.DESIGNS],
    ("dressup", ["Backgrounds.png", "Dressup View_Objects_Panel.png",
                 "Dressup View_Button_Slide Panel.png", *seq("Cloth_%d_Button.png", 5),
                 "Dressup view_Charecter_Body.png", "Dressup view_eye-Blink.png",
                 *wardrobe_files(), "dress_final.plist", "particle_heart.png",
                 "coloring_selected.mp3",
                 "Camera_Button.png", "Camera_Flash.png", "camera_shutter.mp3"]),  # its photo
    ("gallery", ["Gallery_Bg.png", "Gallery_Empty.png", "Photo_Frame.png", "Photo_Frame_Large.png",
                 "Photo_Remove.png", "Photo_Export.png", "Photo_Broken.png",
                 "Photo_Remove_Confirm.png", "Photo_Restore.png", "Export_Folder.png",
                 "Export_Failed.png"]),
]

# What each screen (the class name of its layer, as the dump's "scene") needs before it may
# start: every package holding a picture or a sound it uses, found by playing every screen with
# each file it asks for recorded. The layers opened inside a screen (Parental_Gate,
# Settings_View) ask the host for their panel picture instead, which comes with "grownups".
SCREENS = {
    "Main_Screen": ["title"],
    "Level_Screen": ["title", "choice"],
    "Level_screen_book": ["title", "choice", "book"],
    # the leave popup and its backdrop, the praise, "again" (the book's opening sound)
    **{cls: ["title", "grownups", "book", "shared", "play", "design%d" % (i + 1)]
       for i, cls in enumerate(PLAY_AREAS)},
    "girl_DRessup": ["title", "choice", "grownups", "shared", "dressup"],
    "Gallery_Screen": ["title", "choice", "grownups", "gallery"],
}
# What a node of a screen needs beyond its screen's packages, where the host asks for it: the
# title's continueButton (the web host asks while there is work in progress).
PARTS = {"continueButton": ["continue"]}

# The screens one tap from each (a door, a home or back button, a page of the book, the leave
# popup's answer, what comes after Done): while a screen shows, the page keeps the pictures of its
# packages and of these screens' decoded in the asset folder, so that the tap finds them there,
# and drops the others' (it keeps their WebP bytes and decodes them again when a screen wants
# them). A screen one tap away that is not here still opens, after a wait under the loading bar.
# The title's grown-ups' layers come with the gallery's packages.
NEAR = {
    "Main_Screen": ["Level_Screen", "Gallery_Screen"],
    "Level_Screen": ["Main_Screen", "Level_screen_book", "girl_DRessup"],
    "Level_screen_book": ["Main_Screen", "Level_Screen", *PLAY_AREAS],
    **{cls: ["Level_Screen", "Level_screen_book"] for cls in PLAY_AREAS},
    "girl_DRessup": ["Level_Screen"],
    "Gallery_Screen": ["Main_Screen"],
}


def check(folder):
    """Problems of the table against the asset folder, one line each."""
    problems = []
    home = {}
    for package, files in PACKAGES:
        for f in files:
            if f in home:
                problems.append(f"{f}: in both '{home[f]}' and '{package}'")
            home[f] = package
            if not os.path.isfile(os.path.join(folder, f)):
                problems.append(f"{f} (package '{package}'): not in {folder}")
    for f in sorted(os.listdir(folder)):
        if f not in home and f not in NOT_SHIPPED and os.path.isfile(os.path.join(folder, f)):
            problems.append(f"{f}: in no package (tools/web/packages.py)")
    known = {p for p, _ in PACKAGES}
    for screen, needs in SCREENS.items():
        for p in needs:
            if p not in known:
                problems.append(f"{screen}: needs '{p}', which is no package")
    for part, needs in PARTS.items():
        for p in needs:
            if p not in known:
                problems.append(f"{part}: needs '{p}', which is no package")
    for screen, near in NEAR.items():
        for s in [screen, *near]:
            if s not in SCREENS:
                problems.append(f"NEAR: {s} is no screen of SCREENS")
    for screen in SCREENS:
        if screen not in NEAR:
            problems.append(f"{screen}: no screens one tap away in NEAR")
    return problems


def write_if_changed(path, data):
    """Leaves a file that already holds `data` untouched, so that what depends on it is not
    rebuilt for nothing."""
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


CWEBP = ["cwebp", "-quiet", "-lossless", "-exact"]


def webp_of(png_path, cache):
    """The path of the picture's lossless WebP, encoded unless the cache holds it already."""
    with open(png_path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    out = os.path.join(cache, digest + ".webp")
    if not os.path.isfile(out):
        tmp = out + ".%d.tmp" % os.getpid()
        subprocess.run(CWEBP + [png_path, "-o", tmp], check=True)
        os.replace(tmp, out)
    return out


def transcode(folder, cache, jobs):
    """Every PNG of the packages as WebP: {name: path of its WebP}."""
    if not shutil.which(CWEBP[0]):
        sys.exit("tools/web/packages.py: cwebp is missing (Debian's webp package: "
                 "tools/web.sh installs it)")
    os.makedirs(cache, exist_ok=True)
    names = [f for _, files in PACKAGES for f in files if f.endswith(".png")]
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        paths = pool.map(lambda n: webp_of(os.path.join(folder, n), cache), names)
        return dict(zip(names, paths))


def pack(folder, files, webp):
    paths = [webp.get(f, os.path.join(folder, f)) for f in files]
    sizes = [os.path.getsize(p) for p in paths]
    index = json.dumps({"files": [[f, s] for f, s in zip(files, sizes)]},
                       ensure_ascii=False, separators=(",", ":")).encode("utf-8")
    out = [b"TSPK", struct.pack("<I", len(index)), index]
    for p in paths:
        with open(p, "rb") as src:
            out.append(src.read())
    return b"".join(out)


def say_sizes(listed, gzipped):
    """What a family downloads of the packages, as a compressing host sends them (gzip -9): all
    of them, and what each screen needs (its SCREENS entry)."""
    total = sum(p["bytes"] for p in listed)
    print(f"packages: {len(listed)}, {total} bytes, {sum(gzipped.values())} gzip -9; "
          "each screen's, gzip -9: " +
          ", ".join(f"{s} {sum(gzipped[n] for n in needs)}" for s, needs in SCREENS.items()
                    if s not in PLAY_AREAS[1:]))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--assets", required=True, help="the asset folder")
    ap.add_argument("--out", help="the web build folder")
    ap.add_argument("--check", action="store_true", help="only check the table")
    args = ap.parse_args()
    problems = check(args.assets)
    if problems:
        print("tools/web/packages.py: the asset packages do not match the asset folder:",
              file=sys.stderr)
        for p in problems:
            print("  " + p, file=sys.stderr)
        return 1
    if args.check:
        return 0
    if not args.out:
        ap.error("--out is needed unless --check")
    jobs = int(os.environ.get("JOBS") or 0) or min(4, os.cpu_count() or 1)
    webp = transcode(args.assets, os.path.join(args.out, "gen", "webp"), jobs)
    listed = []
    gzipped = {}
    for package, files in PACKAGES:
        data = pack(args.assets, files, webp)
        url = f"packs/{package}.pack"
        write_if_changed(os.path.join(args.out, url), data)
        listed.append({"name": package, "url": url, "bytes": len(data), "files": len(files)})
        gzipped[package] = len(gzip.compress(data, 9))
    say_sizes(listed, gzipped)
    table = {"packages": listed, "screens": SCREENS, "parts": PARTS, "near": NEAR}
    write_if_changed(os.path.join(args.out, "gen", "packages.json"),
                     (json.dumps(table, indent=1) + "\n").encode("utf-8"))
    inc = "".join(f"TS_WEB_SCREEN({s})\n" for s in SCREENS)
    write_if_changed(os.path.join(args.out, "gen", "web_screens.inc"),
                     ("// Written by tools/web/packages.py: the screens of its table.\n" + inc)
                     .encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
