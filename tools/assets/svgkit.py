"""Small helpers that write SVG text. Everything is plain strings so that the generated sources
open in Inkscape and diff cleanly. Picture coordinates are pixels with y down."""

import math

# One palette for every screen.
OUT = "#3d2b4f"        # soft dark outline
OUT_SOFT = "#6b5880"
SKIN = "#f7cfae"
SKIN_SHADE = "#eab08e"
CHEEK = "#ff9eb0"
HAIR = "#7a4630"
HAIR_DARK = "#5c3322"
WHITE = "#ffffff"
CREAM = "#fff6e3"
PINK = "#ff7eb9"
PINK_LIGHT = "#ffc4de"
PURPLE = "#9b72ff"
PURPLE_LIGHT = "#d6c4ff"
BLUE = "#4fb8ff"
BLUE_LIGHT = "#bfe6ff"
YELLOW = "#ffd54d"
ORANGE = "#ff9f43"
GREEN = "#4fcf84"
GREEN_LIGHT = "#b9f0c9"
RED = "#ff5c6c"
TEAL = "#33cbc4"
WOOD = "#d49358"
WOOD_DARK = "#a86b3a"
GREY = "#c9c3d6"
INK = "#2a2238"


def fmt(v):
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


def document(w, h, body, title=""):
    head = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">\n')
    if title:
        head += f"<title>{title}</title>\n"
    return head + body + "\n</svg>\n"


def attrs(fill=None, stroke=None, sw=None, extra=""):
    a = []
    a.append(f'fill="{fill}"' if fill else 'fill="none"')
    if stroke:
        a.append(f'stroke="{stroke}" stroke-width="{fmt(sw or 4)}" stroke-linejoin="round" '
                 f'stroke-linecap="round"')
    if extra:
        a.append(extra)
    return " ".join(a)


def rect(x, y, w, h, r=0, fill=None, stroke=OUT, sw=4, extra=""):
    return (f'<rect x="{fmt(x)}" y="{fmt(y)}" width="{fmt(w)}" height="{fmt(h)}" rx="{fmt(r)}" '
            f'{attrs(fill, stroke, sw, extra)}/>')


def circle(cx, cy, r, fill=None, stroke=OUT, sw=4, extra=""):
    return f'<circle cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r)}" {attrs(fill, stroke, sw, extra)}/>'


def ellipse(cx, cy, rx, ry, fill=None, stroke=OUT, sw=4, extra=""):
    return (f'<ellipse cx="{fmt(cx)}" cy="{fmt(cy)}" rx="{fmt(rx)}" ry="{fmt(ry)}" '
            f'{attrs(fill, stroke, sw, extra)}/>')


def path(d, fill=None, stroke=OUT, sw=4, extra=""):
    return f'<path d="{d}" {attrs(fill, stroke, sw, extra)}/>'


def poly_d(points, closed=True):
    d = "M" + " L".join(f"{fmt(x)},{fmt(y)}" for x, y in points)
    return d + (" Z" if closed else "")


def smooth_d(points, closed, tension=0.5):
    """A Catmull-Rom curve through every point, written as cubic Bezier segments, so a line
    drawn with it passes exactly through each given point."""
    n = len(points)
    if n < 3:
        return poly_d(points, closed)
    d = f"M{fmt(points[0][0])},{fmt(points[0][1])}"
    segs = n if closed else n - 1
    for i in range(segs):
        p0 = points[(i - 1) % n] if (closed or i > 0) else points[0]
        p1 = points[i]
        p2 = points[(i + 1) % n]
        p3 = points[(i + 2) % n] if (closed or i + 2 < n) else points[-1]
        t = tension / 3.0
        c1 = (p1[0] + (p2[0] - p0[0]) * t, p1[1] + (p2[1] - p0[1]) * t)
        c2 = (p2[0] - (p3[0] - p1[0]) * t, p2[1] - (p3[1] - p1[1]) * t)
        d += (f" C{fmt(c1[0])},{fmt(c1[1])} {fmt(c2[0])},{fmt(c2[1])} "
              f"{fmt(p2[0])},{fmt(p2[1])}")
    return d + (" Z" if closed else "")


def group(body, transform=None, opacity=None, extra=""):
    a = ""
    if transform:
        a += f' transform="{transform}"'
    if opacity is not None:
        a += f' opacity="{fmt(opacity)}"'
    if extra:
        a += " " + extra
    return f"<g{a}>\n{body}\n</g>"


def lin_grad(gid, stops, x1=0, y1=0, x2=0, y2=1):
    s = "".join(f'<stop offset="{fmt(o)}" stop-color="{c}"/>' for o, c in stops)
    return (f'<defs><linearGradient id="{gid}" x1="{fmt(x1)}" y1="{fmt(y1)}" x2="{fmt(x2)}" '
            f'y2="{fmt(y2)}">{s}</linearGradient></defs>')


def rad_grad(gid, stops):
    s = "".join(f'<stop offset="{fmt(o)}" stop-color="{c}" stop-opacity="{fmt(a)}"/>'
                for o, c, a in stops)
    return f'<defs><radialGradient id="{gid}">{s}</radialGradient></defs>'


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def star(cx, cy, r_out, r_in=None, fill=YELLOW, stroke=OUT, sw=4, n=5, rot=-90):
    return path(poly_d(star_points(cx, cy, r_out, r_in or r_out * 0.48, n, rot)), fill, stroke, sw)


def heart_d(cx, cy, s):
    return (f"M{fmt(cx)},{fmt(cy + 0.9 * s)} C{fmt(cx - 1.3 * s)},{fmt(cy + 0.1 * s)} "
            f"{fmt(cx - 1.0 * s)},{fmt(cy - 0.9 * s)} {fmt(cx)},{fmt(cy - 0.35 * s)} "
            f"C{fmt(cx + 1.0 * s)},{fmt(cy - 0.9 * s)} {fmt(cx + 1.3 * s)},{fmt(cy + 0.1 * s)} "
            f"{fmt(cx)},{fmt(cy + 0.9 * s)} Z")


def heart(cx, cy, s, fill=PINK, stroke=OUT, sw=4):
    return path(heart_d(cx, cy, s), fill, stroke, sw)


def cloud(cx, cy, s, fill=WHITE, stroke=OUT_SOFT, sw=4):
    d = (f"M{fmt(cx - 1.6 * s)},{fmt(cy + 0.5 * s)} "
         f"C{fmt(cx - 2.3 * s)},{fmt(cy + 0.5 * s)} {fmt(cx - 2.2 * s)},{fmt(cy - 0.5 * s)} "
         f"{fmt(cx - 1.4 * s)},{fmt(cy - 0.4 * s)} "
         f"C{fmt(cx - 1.3 * s)},{fmt(cy - 1.3 * s)} {fmt(cx - 0.1 * s)},{fmt(cy - 1.4 * s)} "
         f"{fmt(cx + 0.2 * s)},{fmt(cy - 0.7 * s)} "
         f"C{fmt(cx + 0.6 * s)},{fmt(cy - 1.2 * s)} {fmt(cx + 1.6 * s)},{fmt(cy - 1.0 * s)} "
         f"{fmt(cx + 1.5 * s)},{fmt(cy - 0.2 * s)} "
         f"C{fmt(cx + 2.3 * s)},{fmt(cy - 0.2 * s)} {fmt(cx + 2.3 * s)},{fmt(cy + 0.5 * s)} "
         f"{fmt(cx + 1.6 * s)},{fmt(cy + 0.5 * s)} Z")
    return path(d, fill, stroke, sw)


# A rounded stroke alphabet for the few words the pictures carry. Letters live in a box
# 0..w by 0..1 (y down); drawing them as strokes keeps the pictures independent of fonts.
LETTERS = {
    "T": (0.72, "M0,0.02 H0.72 M0.36,0.02 V1"),
    "A": (0.78, "M0,1 L0.39,0 L0.78,1 M0.15,0.64 H0.63"),
    "O": (0.82, "M0.41,0 C0.95,0 0.95,1 0.41,1 C-0.13,1 -0.13,0 0.41,0 Z"),
    "S": (0.66, "M0.62,0.16 C0.5,-0.04 0.04,-0.02 0.05,0.25 C0.06,0.5 0.64,0.45 0.64,0.74 "
                "C0.64,1.04 0.14,1.05 0.02,0.84"),
    "U": (0.72, "M0,0 V0.62 C0,1.06 0.72,1.06 0.72,0.62 V0"),
    "D": (0.74, "M0,0 V1 H0.28 C0.9,1 0.9,0 0.28,0 Z"),
    "I": (0.16, "M0.08,0 V1"),
    "Y": (0.76, "M0,0 L0.38,0.5 L0.76,0 M0.38,0.5 V1"),
    "E": (0.62, "M0.62,0 H0 V1 H0.62 M0,0.5 H0.5"),
    "N": (0.74, "M0,1 V0 L0.74,1 V0"),
    " ": (0.4, ""),
}


def word(text, x, y, height, fill=WHITE, outline=OUT, spacing=0.22, weight=0.2, centre=True):
    """Draws text in the stroke alphabet; (x, y) is the centre (or left) of the baseline box."""
    total = sum(LETTERS[c][0] for c in text) + spacing * (len(text) - 1)
    sw = weight * height
    scale = height
    left = x - total * scale / 2 if centre else x
    parts_back, parts_front = [], []
    cursor = left
    for c in text:
        w, d = LETTERS[c]
        if d:
            t = f"translate({fmt(cursor)},{fmt(y - height / 2)}) scale({fmt(scale)})"
            parts_back.append(f'<path d="{d}" transform="{t}" fill="none" stroke="{outline}" '
                              f'stroke-width="{fmt((sw + 0.09 * height * 1.6) / scale)}" '
                              f'stroke-linecap="round" stroke-linejoin="round"/>')
            parts_front.append(f'<path d="{d}" transform="{t}" fill="none" stroke="{fill}" '
                               f'stroke-width="{fmt(sw / scale)}" stroke-linecap="round" '
                               f'stroke-linejoin="round"/>')
        cursor += (w + spacing) * scale
    return "\n".join(parts_back + parts_front)


# Stroke digits for the grown-ups' gate, in the same 0..w by 0..1 box as LETTERS: no font, so
# the pictures do not change with the fonts installed.
DIGITS = {
    "0": (0.62, "M0.31,0 C0.73,0 0.73,1 0.31,1 C-0.11,1 -0.11,0 0.31,0 Z"),
    "1": (0.46, "M0.04,0.2 L0.3,0 V1 M0.04,1 H0.5"),
    "2": (0.62, "M0.04,0.22 C0.1,-0.07 0.58,-0.08 0.6,0.25 C0.62,0.5 0.28,0.68 0.02,1 H0.64"),
    "3": (0.62, "M0.04,0.13 C0.2,-0.06 0.6,-0.04 0.58,0.24 C0.56,0.43 0.38,0.47 0.24,0.47 "
                "C0.44,0.47 0.64,0.53 0.62,0.76 C0.6,1.06 0.14,1.06 0.02,0.87"),
    "4": (0.66, "M0.48,1 V0 L0,0.68 H0.68"),
    "5": (0.62, "M0.58,0 H0.12 L0.06,0.44 C0.22,0.35 0.62,0.33 0.62,0.69 C0.62,1.05 0.16,1.06 "
                "0.02,0.87"),
    "6": (0.62, "M0.54,0.06 C0.36,-0.05 0.04,0.02 0.04,0.56 C0.04,1.04 0.62,1.04 0.62,0.68 "
                "C0.62,0.34 0.18,0.34 0.05,0.6"),
    "7": (0.62, "M0,0 H0.62 L0.22,1"),
    "8": (0.62, "M0.31,0.46 C0,0.43 0.03,0 0.31,0 C0.59,0 0.62,0.43 0.31,0.46 C-0.03,0.5 0,1 "
                "0.31,1 C0.62,1 0.65,0.5 0.31,0.46 Z"),
    "9": (0.62, "M0.57,0.4 C0.44,0.66 0.04,0.66 0.04,0.32 C0.04,-0.04 0.6,-0.06 0.6,0.4 "
                "C0.6,0.86 0.36,1.02 0.08,0.94"),
}


def digits(text, cx, cy, height, colour=OUT, weight=0.17, spacing=0.2):
    """Draws a number in the stroke digits, centred on (cx, cy); the stroke width is weight
    times the digit height."""
    total = sum(DIGITS[c][0] for c in text) + spacing * (len(text) - 1)
    cursor = cx - total * height / 2
    s = []
    for c in text:
        w, d = DIGITS[c]
        t = f"translate({fmt(cursor)},{fmt(cy - height / 2)}) scale({fmt(height)})"
        s.append(f'<path d="{d}" transform="{t}" fill="none" stroke="{colour}" '
                 f'stroke-width="{fmt(weight)}" stroke-linecap="round" stroke-linejoin="round"/>')
        cursor += (w + spacing) * height
    return "\n".join(s)


def gear_d(cx, cy, r_out, r_in, teeth=8):
    """A gear outline: teeth flat-topped, each spanning a third of its pitch at the rim."""
    pts = []
    step = 2 * math.pi / teeth
    for i in range(teeth):
        a = i * step - math.pi / 2
        for da, r in ((-0.30, r_in), (-0.17, r_out), (0.17, r_out), (0.30, r_in)):
            pts.append((cx + r * math.cos(a + da * step), cy + r * math.sin(a + da * step)))
    return poly_d(pts)
