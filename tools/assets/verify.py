#!/usr/bin/env python3
"""Checks assets/: every name of names.txt exists and decodes, the manifest matches the
files, the total stays under 25 MB, and effects stay within 6 dB of the music. Also checks the
browser page's icons in web/icons/ (webicons.py) and the desktop's in
platform/desktop/install/icons/ (desktopicons.py): there, decodable, their size, opaque.

    python3 tools/assets/verify.py              # check the committed files
    python3 tools/assets/verify.py --twice      # also regenerate twice and compare bytes
"""

import argparse
import hashlib
import os
import plistlib
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pngtools  # noqa: E402
import names as N  # noqa: E402
import sounds  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
ASSETS = os.path.join(ROOT, "assets")
WEB_ICONS = os.path.join(ROOT, "web", "icons")
DESKTOP_ICONS = os.path.join(ROOT, "platform", "desktop", "install", "icons")
LIMIT = 25 * 1024 * 1024
PLIST_KEYS = ["maxParticles", "duration", "emitterType", "particleLifespan", "particleLifespanVariance",
              "speed", "speedVariance", "angle", "angleVariance", "startColorRed", "startColorGreen",
              "startColorBlue", "startColorAlpha", "finishColorRed", "finishColorGreen",
              "finishColorBlue", "finishColorAlpha", "startParticleSize", "finishParticleSize",
              "gravityx", "gravityy", "radialAcceleration", "tangentialAcceleration",
              "blendFuncSource", "blendFuncDestination", "textureFileName"]


def check_png(path):
    with open(path, "rb") as f:
        data = f.read()
    ihdr, idat = None, b""
    for kind, body in pngtools.chunks(data):   # validates signature, CRCs and IEND
        if kind == b"IHDR":
            ihdr = body
        elif kind == b"IDAT":
            idat += body
    w, h = int.from_bytes(ihdr[0:4], "big"), int.from_bytes(ihdr[4:8], "big")
    depth, ctype = ihdr[8], ihdr[9]
    ch = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    raw = zlib.decompress(idat)
    stride = w * ch * depth // 8
    if len(raw) != h * (stride + 1):
        raise ValueError("image data length")
    if any(raw[y * (stride + 1)] > 4 for y in range(h)):
        raise ValueError("filter type")
    if shutil.which("pngcheck"):
        subprocess.run(["pngcheck", "-q", path], check=True, stdout=subprocess.DEVNULL)
    return f"{w}x{h}"


def check_sound(path):
    with open(path, "rb") as f:
        head = f.read(12)
    if path.endswith(".wav"):
        if head[:4] != b"RIFF" or head[8:12] != b"WAVE":
            raise ValueError("not a RIFF WAVE file")
    else:
        if not (head[:3] == b"ID3" or (head[0] == 0xFF and head[1] & 0xE0 == 0xE0)):
            raise ValueError("not an MP3 stream")
    out = subprocess.run(["soxi", "-D", path], check=True, capture_output=True, text=True).stdout
    dur = float(out)
    if dur <= 0:
        raise ValueError("empty sound")
    st = subprocess.run(["sox", path, "-n", "stats"], check=True, capture_output=True, text=True).stderr
    rms = [float(l.split()[3]) for l in st.splitlines() if l.startswith("RMS lev dB")][0]
    return f"{dur:.2f}s", rms


def check_plist(path):
    with open(path, "rb") as f:
        d = plistlib.load(f)
    missing = [k for k in PLIST_KEYS if k not in d]
    if missing:
        raise ValueError("missing keys " + ", ".join(missing))
    tex = os.path.join(ASSETS, d["textureFileName"])
    if not os.path.exists(tex):
        raise ValueError("texture missing: " + d["textureFileName"])
    return d


def icon_lists():
    """Each list of pictures outside assets/: (names, folder, the folder's name in messages)."""
    import desktopicons
    import webicons
    return [(sorted(webicons.WEB_ICONS), WEB_ICONS, "web/icons"),
            (sorted(desktopicons.DESKTOP_ICONS), DESKTOP_ICONS, "platform/desktop/install/icons")]


def check_web_icons():
    """The page's and the desktop's icons: each PNG is square at the size its name says and
    opaque everywhere (a launcher shows it on any background); the SVG is well-formed and
    rasterises."""
    failures = []
    for n, folder, label in ((n, f, l) for names, f, l in icon_lists() for n in names):
        p = os.path.join(folder, n)
        try:
            if not os.path.exists(p):
                raise ValueError("missing")
            if n.endswith(".png"):
                check_png(p)
                w, h, ch, rows = pngtools.decode(p)
                side = int(re.search(r"(\d+)", n).group(1))
                if (w, h) != (side, side):
                    raise ValueError(f"{w}x{h}, not {side}x{side}")
                if ch == 4 and any(a != 255 for row in rows for a in row[3::4]):
                    raise ValueError("not opaque")
            else:
                if not ET.parse(p).getroot().tag.endswith("svg"):
                    raise ValueError("not an SVG document")
                if shutil.which("rsvg-convert"):
                    with tempfile.TemporaryDirectory() as tmp:
                        subprocess.run(["rsvg-convert", "-o", os.path.join(tmp, "t.png"), p],
                                       check=True, capture_output=True)
        except Exception as e:  # noqa: BLE001 - report every broken file by name
            failures.append(f"{label}/{n}: {e}")
    return failures


def verify():
    failures = check_web_icons()
    names = [l.rstrip("\n") for l in open(os.path.join(HERE, "names.txt"), encoding="utf-8") if l.strip()]
    rms = {}
    for n in names:
        p = os.path.join(ASSETS, n)
        try:
            if not os.path.exists(p):
                raise ValueError("missing")
            if n.endswith(".png"):
                check_png(p)
            elif n.endswith((".mp3", ".wav")):
                rms[n] = check_sound(p)[1]
            elif n.endswith(".plist"):
                d = check_plist(p)
                if n == "cover_final_.plist" and d["duration"] != -1:
                    raise ValueError("cover particles must be endless")
                if n in ("pa_for_donut.plist", "dress_final.plist") and not 0 < d["duration"] < 2:
                    raise ValueError("bursts must be short and finite")
            else:
                raise ValueError("unknown kind")
        except Exception as e:  # noqa: BLE001 - report every broken file by name
            failures.append(f"{n}: {e}")
    # Each sound at its kind's loudness: within 1 LU of the target, or quieter only where its
    # true peak already stands at the ceiling.
    for n in rms:
        target = (sounds.PRAISE_LUFS if n in N.PRAISE else
                  sounds.MUSIC_LUFS if n == N.MUSIC else sounds.EFFECT_LUFS)
        lufs, peak = sounds.loudness(os.path.join(ASSETS, n))
        if lufs > target + 1.0 or (lufs < target - 1.0 and peak < sounds.PEAK_LIMIT - 0.5):
            failures.append(f"{n}: {lufs:.1f} LUFS (peak {peak:.1f} dBTP), target {target:.1f}")
    # manifest
    listed = {}
    for line in open(os.path.join(ASSETS, "MANIFEST.txt"), encoding="utf-8"):
        if line.startswith("#"):
            continue
        name, kind, size, digest = line.rstrip("\n").split("\t")
        listed[name] = digest
    on_disk = sorted(f for f in os.listdir(ASSETS) if f != "MANIFEST.txt")
    for f in on_disk:
        with open(os.path.join(ASSETS, f), "rb") as fh:
            if listed.get(f) != hashlib.sha256(fh.read()).hexdigest():
                failures.append(f"{f}: not in MANIFEST.txt or hash differs")
    for f in listed:
        if f not in on_disk:
            failures.append(f"{f}: in MANIFEST.txt but not on disk")
    total = sum(os.path.getsize(os.path.join(ASSETS, f)) for f in os.listdir(ASSETS))
    if total >= LIMIT:
        failures.append(f"assets/ is {total} bytes, over 25 MB")
    print(f"{len(names)} names checked, {len(on_disk)} files, {total / 1e6:.1f} MB")
    return failures


def manifest_hashes():
    out = {}
    for line in open(os.path.join(ASSETS, "MANIFEST.txt"), encoding="utf-8"):
        if not line.startswith("#"):
            parts = line.rstrip("\n").split("\t")
            out[parts[0]] = parts[3]
    for names, folder, label in icon_lists():
        for n in names:
            p = os.path.join(folder, n)
            if os.path.exists(p):
                with open(p, "rb") as f:
                    out[label + "/" + n] = hashlib.sha256(f.read()).hexdigest()
    return out


def twice():
    gen = [sys.executable, os.path.join(HERE, "generate.py"), "--no-sheet"]
    subprocess.run(gen, check=True)
    first = manifest_hashes()
    subprocess.run(gen, check=True)
    second = manifest_hashes()
    return [f"{n}: differs between two runs" for n in sorted(set(first) | set(second))
            if first.get(n) != second.get(n)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--twice", action="store_true")
    a = ap.parse_args()
    failures = twice() if a.twice else []
    failures += verify()
    for f in failures:
        print("FAIL", f)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
