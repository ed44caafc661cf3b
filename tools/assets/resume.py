"""Coming back to the work in progress: the title screen's continue buttons.

Each is a round orange button with a small green "go on" arrow at its lower right and, in its
middle, the pictogram of the work waiting: the design as its page of the book shows it (the
coloured tattoo on its pink disc), or for the dress-up the first dress of the wardrobe. They are
drawn from those pictures' own builders, so they stay the same art."""

import svgkit as K
from designs import DESIGNS
from pictures import PICTURES as SHELL_PICTURES
from pictures import round_button
from svgkit import OUT

PICTURES = {}

SIDE = 150
WINDOW = 96  # the clear middle the pictogram fills


def framed(inner_w, inner_h, body, view):
    """The button with `body` (a picture inner_w x inner_h) seen through a round window that
    shows the region view = (x, y, w, h) of it."""
    cx, cy = SIDE / 2, SIDE / 2 - 2
    x0, y0 = cx - WINDOW / 2, cy - WINDOW / 2
    clip = f"continue{int(view[0])}{int(view[1])}{int(view[2])}"
    vx, vy, vw, vh = view
    inner = (
        K.circle(cx, cy, WINDOW / 2 + 2, K.WHITE, OUT, 4)
        + f'<defs><clipPath id="{clip}"><circle cx="{K.fmt(cx)}" cy="{K.fmt(cy)}" '
        f'r="{K.fmt(WINDOW / 2)}"/></clipPath></defs>'
        + f'<g clip-path="url(#{clip})"><svg x="{K.fmt(x0)}" y="{K.fmt(y0)}" width="{WINDOW}" '
        f'height="{WINDOW}" viewBox="{K.fmt(vx)} {K.fmt(vy)} {K.fmt(vw)} {K.fmt(vh)}">'
        f'{body}</svg></g>'
        + K.circle(cx, cy, WINDOW / 2, None, OUT, 4)
        # The forward arrow on its own little disc, over the frame's edge at the lower right.
        + K.circle(118, 116, 24, K.GREEN, OUT, 4)
        + K.path("M110,103 L131,116 L110,129 Z", K.WHITE, OUT, 3.5))
    return SIDE, SIDE, round_button(SIDE, SIDE, K.ORANGE, inner)


def design_button(n):
    def build():
        w, h, body = SHELL_PICTURES[f"page_Tattoo_ ({n}).png"]()
        # The page's disc, where the design is drawn: about 500 across at its middle.
        return framed(w, h, body, (50, 140, 500, 500))
    return build


def outfit_button():
    w, h, body = SHELL_PICTURES["Dressup view_Panel_Objects_Cloth_1_ (1).png"]()
    return framed(w, h, body, (6, 6, w - 12, h - 12))


for _n in DESIGNS:
    PICTURES[f"Continue_Tattoo_{_n}.png"] = design_button(_n)
PICTURES["Continue_DressUp.png"] = outfit_button
