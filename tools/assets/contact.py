"""The review sheet: every picture as a labelled thumbnail on a checkerboard (so that
transparency shows), rendered by rsvg-convert into one PNG."""

import base64
import html
import os
import subprocess
import tempfile

import pngtools

CELL_W, CELL_H, THUMB = 170, 200, 150
COLS = 12


def sheet_svg(assets, names, cols=COLS):
    """names: file names in assets, or (label, path) pairs for pictures kept elsewhere."""
    rows = (len(names) + cols - 1) // cols
    w, h = cols * CELL_W, rows * CELL_H
    s = [f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
         f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">',
         '<defs><pattern id="chk" width="16" height="16" patternUnits="userSpaceOnUse">'
         '<rect width="16" height="16" fill="#ffffff"/><rect width="8" height="8" fill="#dddddd"/>'
         '<rect x="8" y="8" width="8" height="8" fill="#dddddd"/></pattern></defs>',
         f'<rect width="{w}" height="{h}" fill="#f4f2f8"/>']
    for i, entry in enumerate(names):
        name, path = entry if isinstance(entry, tuple) else (entry, os.path.join(assets, entry))
        pw, ph = pngtools.size(path)
        scale = min(THUMB / pw, THUMB / ph, 1.0)
        tw, th = pw * scale, ph * scale
        x = (i % cols) * CELL_W + (CELL_W - tw) / 2
        y = (i // cols) * CELL_H + 6 + (THUMB - th) / 2
        with open(path, "rb") as f:
            data = base64.b64encode(f.read()).decode("ascii")
        s.append(f'<rect x="{x:.1f}" y="{y:.1f}" width="{tw:.1f}" height="{th:.1f}" fill="url(#chk)"/>')
        s.append(f'<image x="{x:.1f}" y="{y:.1f}" width="{tw:.1f}" height="{th:.1f}" '
                 f'xlink:href="data:image/png;base64,{data}"/>')
        label = html.escape(name)
        lx = (i % cols) * CELL_W + CELL_W / 2
        ly = (i // cols) * CELL_H + THUMB + 20
        for j, part in enumerate((label[:26], label[26:52])):
            if part:
                s.append(f'<text x="{lx}" y="{ly + j * 13}" font-family="DejaVu Sans" font-size="11" '
                         f'text-anchor="middle" fill="#222">{part}</text>')
        s.append(f'<text x="{lx}" y="{ly + 26}" font-family="DejaVu Sans" font-size="10" '
                 f'text-anchor="middle" fill="#777">{pw}x{ph}</text>')
    s.append("</svg>")
    return "\n".join(s), w, h


def build(assets, names, out):
    svg, _, _ = sheet_svg(assets, names)
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False, encoding="utf-8") as f:
        f.write(svg)
        tmp = f.name
    try:
        subprocess.run(["rsvg-convert", "-o", out, tmp], check=True)
    finally:
        os.remove(tmp)
