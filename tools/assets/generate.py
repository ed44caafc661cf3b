#!/usr/bin/env python3
"""Regenerates every file under assets/ from the sources in tools/assets/.

    python3 tools/assets/generate.py            # everything
    python3 tools/assets/generate.py --pictures # only pictures, web icons and the contact sheet
    python3 tools/assets/generate.py --only NAME [--only NAME ...]
                                                # only the named files (a picture, web icon,
                                                # particle definition or sound), then the lists

Pictures are written as SVG to tools/assets/svg/ and rasterised by rsvg-convert; a file in
tools/assets/overrides/ with the same name plus ".svg" replaces the generated source (that
is how an artist's picture gets in). The browser page's icons (webicons.py) are written to
web/icons/, and the installed program's desktop icons (desktopicons.py) to
platform/desktop/install/icons/, not assets/: the game does not load them. Needs the Debian
packages of install-tools.sh.
"""

import argparse
import concurrent.futures as cf
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import grownups  # noqa: E402
import keepsakes  # noqa: E402
import names as N  # noqa: E402
import particles  # noqa: E402
import pictures  # noqa: E402
import pngtools  # noqa: E402
import resume  # noqa: E402
import sounds  # noqa: E402
import svgkit as K  # noqa: E402
import webicons  # noqa: E402
import desktopicons  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
ASSETS = os.path.join(ROOT, "assets")
SVG_DIR = os.path.join(HERE, "svg")
OVERRIDES = os.path.join(HERE, "overrides")
WEB_ICONS = os.path.join(ROOT, "web", "icons")
DESKTOP_ICONS = os.path.join(ROOT, "platform", "desktop", "install", "icons")


def all_pictures():
    out = {}
    for table in (pictures.PICTURES, particles.TEXTURES, keepsakes.PICTURES, grownups.PICTURES,
                  resume.PICTURES):
        clash = set(out) & set(table)
        if clash:
            raise ValueError("pictures drawn twice: " + ", ".join(sorted(clash)))
        out.update(table)
    return out


# Transparent pixels kept around the art of a cropped picture, so bilinear sampling at its edge
# still blends towards clear.
CROP_BORDER = 2


def rasterise(src, dst):
    subprocess.run(["rsvg-convert", "-f", "png", "-o", dst, src], check=True)


def crop_around_centre(name, w, h, body):
    """The picture cropped to what it draws without moving its centre: each axis loses the
    smaller of its two clear margins (less CROP_BORDER) on both sides, so the art keeps its
    place relative to the centre. Returns the new (w, h, body) and the pixels the cropped
    picture must have: those of the full picture, cut."""
    tmp = tempfile.mkdtemp(prefix="ts-crop-")
    try:
        src, png = os.path.join(tmp, "full.svg"), os.path.join(tmp, "full.png")
        with open(src, "w", encoding="utf-8") as f:
            f.write(K.document(w, h, body, name))
        rasterise(src, png)
        pw, ph, ch, rows = pngtools.decode(png)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if (pw, ph) != (w, h):
        raise ValueError(f"{name}: rasterised at {pw}x{ph}, not {w}x{h}")
    box = pngtools.drawn_box(pw, ph, ch, rows)
    if box is None:
        return w, h, body, rows
    x0, y0, x1, y1 = box
    dx = max(0, min(x0, w - x1) - CROP_BORDER)
    dy = max(0, min(y0, h - y1) - CROP_BORDER)
    if dx == 0 and dy == 0:
        return w, h, body, rows
    cut = [row[dx * ch:(w - dx) * ch] for row in rows[dy:h - dy]]
    return w - 2 * dx, h - 2 * dy, K.group(body, f"translate({-dx},{-dy})"), cut


def render(name, builder):
    override = os.path.join(OVERRIDES, name + ".svg")
    src = os.path.join(SVG_DIR, name + ".svg")
    expected = None
    if os.path.exists(override):
        shutil.copyfile(override, src)  # used as drawn, never cropped
    else:
        w, h, body = builder()
        if name in pictures.CROPPED_AROUND_CENTRE:
            w, h, body, expected = crop_around_centre(name, w, h, body)
        with open(src, "w", encoding="utf-8") as f:
            f.write(K.document(w, h, body, name))
    dst = os.path.join(ASSETS, name)
    tmp = dst + ".tmp.png"
    rasterise(src, tmp)
    # A whole-pixel shift rasterises to the same pixels; should a renderer ever differ, the crop
    # would move the art on screen, so it is checked rather than trusted.
    if expected is not None and pngtools.decode(tmp)[3] != expected:
        os.remove(tmp)
        raise ValueError(f"{name}: the cropped picture does not match the full one")
    pngtools.recompress(tmp, dst)
    os.remove(tmp)
    return name


def make_pictures(jobs):
    os.makedirs(SVG_DIR, exist_ok=True)
    items = sorted(all_pictures().items())
    keep = {n + ".svg" for n, _ in items}
    for f in os.listdir(SVG_DIR):
        if f not in keep:
            os.remove(os.path.join(SVG_DIR, f))
    with cf.ThreadPoolExecutor(jobs) as ex:
        list(ex.map(lambda kv: render(*kv), items))


# The pictures outside assets/: each output list with the folder it is written to.
ICON_LISTS = ((webicons.WEB_ICONS, WEB_ICONS), (desktopicons.DESKTOP_ICONS, DESKTOP_ICONS))


def icon_list(name):
    for table, folder in ICON_LISTS:
        if name in table:
            return table, folder
    return None


def make_web_icon(name):
    table, folder = icon_list(name)
    os.makedirs(folder, exist_ok=True)
    w, h, body = table[name]()
    dst = os.path.join(folder, name)
    if name.endswith(".svg"):
        with open(dst, "w", encoding="utf-8", newline="\n") as f:
            f.write(K.document(w, h, body, name))
        return
    tmp = tempfile.mkdtemp(prefix="ts-web-")
    try:
        src, png = os.path.join(tmp, name + ".svg"), os.path.join(tmp, name)
        with open(src, "w", encoding="utf-8") as f:
            f.write(K.document(w, h, body, name))
        rasterise(src, png)
        pngtools.recompress(png, dst)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def make_web_icons(jobs):
    names = sorted(n for table, _ in ICON_LISTS for n in table)
    with cf.ThreadPoolExecutor(jobs) as ex:
        list(ex.map(make_web_icon, names))


def make_particles():
    for name in N.PARTICLE_NAMES:
        with open(os.path.join(ASSETS, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(particles.plist_text(name))


def make_sounds(jobs, only=None):
    def one(name):
        tmp = tempfile.mkdtemp(prefix="ts-snd-")
        try:
            out = os.path.join(ASSETS, name)
            if name in N.PRAISE:
                sounds.praise(N.PRAISE[name], out, tmp)
            elif name == N.MUSIC:
                sounds.make_music(out, tmp)
            else:
                sounds.effect(name, out, tmp)
        finally:
            shutil.rmtree(tmp, ignore_errors=True)
    with cf.ThreadPoolExecutor(jobs) as ex:
        list(ex.map(one, sorted(N.SOUND_NAMES if only is None else only)))


def describe(name):
    path = os.path.join(ASSETS, name)
    if name.endswith(".png"):
        w, h = pngtools.size(path)
        return "picture", f"{w}x{h}"
    if name.endswith(".plist"):
        return "particles", "-"
    out = subprocess.run(["soxi", "-D", path], check=True, capture_output=True, text=True).stdout
    return "sound", f"{float(out):.2f}s"


def write_lists():
    with open(os.path.join(HERE, "names.txt"), "w", encoding="utf-8", newline="\n") as f:
        for n in N.PICTURE_NAMES + list(particles.TEXTURES) + N.PARTICLE_NAMES + N.SOUND_NAMES:
            f.write(n + "\n")
    lines = ["# name\tkind\tsize\tsha256"]
    for name in sorted(os.listdir(ASSETS)):
        if name == "MANIFEST.txt":
            continue
        with open(os.path.join(ASSETS, name), "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        kind, size = describe(name)
        lines.append(f"{name}\t{kind}\t{size}\t{digest}")
    with open(os.path.join(ASSETS, "MANIFEST.txt"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def contact_sheet():
    import contact
    entries = sorted(all_pictures())
    tmp = tempfile.mkdtemp(prefix="ts-sheet-")
    try:
        # The web icons close the sheet, labelled with their folder; the SVG one as rasterised.
        for name in sorted(webicons.WEB_ICONS):
            path = os.path.join(WEB_ICONS, name)
            if name.endswith(".svg"):
                png = os.path.join(tmp, name + ".png")
                rasterise(path, png)
                path = png
            entries.append(("web/icons/" + name, path))
        contact.build(ASSETS, entries, os.path.join(HERE, "contact-sheet.png"))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def make_only(names, jobs):
    """Makes just the named files: regenerating every sound is not byte-identical on every
    machine, so a new sound (or picture) can be added without touching the others."""
    pics = all_pictures()
    unknown = [n for n in names if n not in pics and not icon_list(n)
               and n not in N.PARTICLE_NAMES and n not in N.SOUND_NAMES]
    if unknown:
        raise SystemExit("generate.py: no such asset: " + ", ".join(unknown))
    os.makedirs(SVG_DIR, exist_ok=True)
    for n in names:
        if n in pics:
            render(n, pics[n])
        elif icon_list(n):
            make_web_icon(n)
        elif n in N.PARTICLE_NAMES:
            with open(os.path.join(ASSETS, n), "w", encoding="utf-8", newline="\n") as f:
                f.write(particles.plist_text(n))
    make_sounds(jobs, [n for n in names if n in N.SOUND_NAMES])


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--pictures", action="store_true")
    ap.add_argument("--sounds", action="store_true")
    ap.add_argument("--no-sheet", action="store_true")
    ap.add_argument("--only", action="append", metavar="NAME",
                    help="make only this file (repeatable); the lists are rewritten, the sheet not")
    ap.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 2)
    a = ap.parse_args()
    os.makedirs(ASSETS, exist_ok=True)
    if a.only:
        if a.pictures or a.sounds:
            ap.error("--only makes just the named files: leave out --pictures and --sounds")
        make_only(a.only, a.jobs)
        write_lists()
        return
    everything = not (a.pictures or a.sounds)
    if everything or a.pictures:
        make_pictures(a.jobs)
        make_particles()
        make_web_icons(a.jobs)
    if everything or a.sounds:
        make_sounds(a.jobs)
    write_lists()
    if not a.no_sheet and (everything or a.pictures):
        contact_sheet()


if __name__ == "__main__":
    main()
