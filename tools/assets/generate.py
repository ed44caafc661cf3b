#!/usr/bin/env python3
"""Regenerates every file under assets/ from the sources in tools/assets/.

    python3 tools/assets/generate.py            # everything
    python3 tools/assets/generate.py --pictures # only pictures (and the contact sheet)

Pictures are written as SVG to tools/assets/svg/ and rasterised by rsvg-convert; a file in
tools/assets/overrides/ with the same name plus ".svg" replaces the generated source (that
is how an artist's picture gets in). Needs the Debian packages of install-tools.sh.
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

import names as N  # noqa: E402
import particles  # noqa: E402
import pictures  # noqa: E402
import pngtools  # noqa: E402
import sounds  # noqa: E402
import svgkit as K  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
ASSETS = os.path.join(ROOT, "assets")
SVG_DIR = os.path.join(HERE, "svg")
OVERRIDES = os.path.join(HERE, "overrides")


def all_pictures():
    out = dict(pictures.PICTURES)
    out.update(particles.TEXTURES)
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


def make_particles():
    for name in N.PARTICLE_NAMES:
        with open(os.path.join(ASSETS, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(particles.plist_text(name))


def make_sounds(jobs):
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
        list(ex.map(one, sorted(N.SOUND_NAMES)))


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
    contact.build(ASSETS, sorted(all_pictures()), os.path.join(HERE, "contact-sheet.png"))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--pictures", action="store_true")
    ap.add_argument("--sounds", action="store_true")
    ap.add_argument("--no-sheet", action="store_true")
    ap.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 2)
    a = ap.parse_args()
    everything = not (a.pictures or a.sounds)
    os.makedirs(ASSETS, exist_ok=True)
    if everything or a.pictures:
        make_pictures(a.jobs)
        make_particles()
    if everything or a.sounds:
        make_sounds(a.jobs)
    write_lists()
    if not a.no_sheet and (everything or a.pictures):
        contact_sheet()


if __name__ == "__main__":
    main()
