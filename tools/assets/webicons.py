"""The browser page's own pictures, written to web/icons/ rather than assets/: the game never
loads them, so they are not in names.py. The app icon is square and opaque to its corners, its
star well inside the middle (a launcher may round the corners off), and turn-me.svg asks for
the phone to be turned on its side.

WEB_ICONS maps each file name to its builder, which returns (width, height, SVG body); a .png
is rasterised like the game's pictures, a .svg is written as it is."""

import math

import svgkit as K
from pictures import PENCIL_TIP, pen_shape
from svgkit import OUT

ICON = 512          # the icon is drawn on a 512 x 512 board and scaled to each size


def icon_board():
    s = [K.lin_grad("bg", [(0, "#ac88ff"), (1, K.PURPLE)]),
         f'<rect width="{ICON}" height="{ICON}" fill="url(#bg)"/>',
         K.rect(44, 44, ICON - 88, ICON - 88, 84, None, K.WHITE, 8,
                extra='stroke-dasharray="22 26" opacity="0.7"'),
         K.circle(230, 226, 142, "#ffffff", None, extra='opacity="0.16"')]
    # the big friendly star
    s.append(K.star(230, 234, 136, 68, fill=K.YELLOW, stroke=OUT, sw=12))
    s.append(K.ellipse(203, 226, 10, 14, OUT, None))
    s.append(K.ellipse(257, 226, 10, 14, OUT, None))
    s.append(K.ellipse(188, 257, 13, 8, K.PINK, None, extra='opacity="0.8"'))
    s.append(K.ellipse(272, 257, 13, 8, K.PINK, None, extra='opacity="0.8"'))
    s.append(K.path("M212,259 C221,275 239,275 248,259", None, OUT, 8))
    # the game's own pencil, drawing towards the star
    tip_x, tip_y = PENCIL_TIP
    pencil = pen_shape(K.YELLOW, K.GREY, K.PINK, K.INK)
    s.append(K.group(pencil, f"translate(312,330) rotate(45) scale(0.74) rotate(10) "
                             f"translate({K.fmt(-tip_x)},{K.fmt(-tip_y)})"))
    s.append(K.heart(384, 124, 26, K.PINK, OUT, 8))
    s.append(K.star(116, 392, 24, fill=K.WHITE, stroke=OUT, sw=6, n=4))
    return "\n".join(s)


def app_icon(size):
    return size, size, K.group(icon_board(), f"scale({K.fmt(size / ICON)})")


def turn_me():
    """An upright phone, drawn faint, turning into a phone on its side, with the turn's arrow."""
    w = h = 240
    cx, cy = 120, 132
    s = [
        # the phone as it is held now: upright, faint and dashed
        K.rect(cx - 42, cy - 72, 84, 144, 16, "#ffffff", K.OUT_SOFT, 5,
               extra='stroke-dasharray="10 9" fill-opacity="0.5"'),
        # the phone as it should be: on its side
        K.rect(cx - 80, cy - 46, 160, 92, 18, K.PURPLE, OUT, 6),
        K.rect(cx - 62, cy - 34, 118, 68, 8, K.BLUE_LIGHT, OUT, 4),
        K.circle(cx + 68, cy, 6, K.WHITE, OUT, 3),
        K.star(cx - 3, cy, 20, fill=K.YELLOW, stroke=OUT, sw=3.5),
    ]
    # the turn: a third of a circle clockwise over the top, its head coming down on the right
    r, a0, a1 = 104, math.radians(-148), math.radians(-40)
    x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
    x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
    arc = f"M{K.fmt(x0)},{K.fmt(y0)} A{r},{r} 0 0 1 {K.fmt(x1)},{K.fmt(y1)}"
    tx, ty = -math.sin(a1), math.cos(a1)       # the way the arrow goes at its end
    nx, ny = math.cos(a1), math.sin(a1)
    head = [(x1 + 20 * tx, y1 + 20 * ty), (x1 - 6 * tx + 17 * nx, y1 - 6 * ty + 17 * ny),
            (x1 - 6 * tx - 17 * nx, y1 - 6 * ty - 17 * ny)]
    s += [K.path(arc, None, OUT, 16), K.path(arc, None, K.PINK, 8),
          K.path(K.poly_d(head), K.PINK, OUT, 4)]
    return w, h, "\n".join(s)


WEB_ICONS = {
    "icon-192.png": lambda: app_icon(192),
    "icon-512.png": lambda: app_icon(512),
    "turn-me.svg": turn_me,
}
