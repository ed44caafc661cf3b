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


def render(name, builder):
    override = os.path.join(OVERRIDES, name + ".svg")
    src = os.path.join(SVG_DIR, name + ".svg")
    if os.path.exists(override):
        shutil.copyfile(override, src)
    else:
        w, h, body = builder()
        with open(src, "w", encoding="utf-8") as f:
            f.write(K.document(w, h, body, name))
    dst = os.path.join(ASSETS, name)
    tmp = dst + ".tmp.png"
    subprocess.run(["rsvg-convert", "-f", "png", "-o", tmp, src], check=True)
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
