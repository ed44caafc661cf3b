"""The girl who appears on the title screen, in the play areas and in the dress-up, and the
wardrobe she wears. Drawn in a 400 x 700 frame (y down); other pictures scale that frame."""

import svgkit as K
from svgkit import OUT, SKIN, SKIN_SHADE, HAIR, HAIR_DARK, CHEEK

W, H = 400, 700
SW = 4

EYES = [(166, 168), (234, 168)]


def hair_back():
    return K.path("M92,170 C80,60 150,40 200,42 C250,40 320,60 308,170 C330,260 320,330 290,360 "
                  "L110,360 C80,330 70,260 92,170 Z", HAIR, OUT, SW)


def head():
    return (K.ellipse(200, 160, 98, 100, SKIN, OUT, SW) +
            K.ellipse(104, 175, 14, 20, SKIN, OUT, SW) + K.ellipse(296, 175, 14, 20, SKIN, OUT, SW))


def bangs():
    return K.path("M104,150 C100,70 160,52 200,56 C250,52 305,75 296,150 C280,120 262,104 240,98 "
                  "C236,118 222,128 204,132 C206,116 200,104 190,98 C170,118 140,130 104,150 Z",
                  HAIR, OUT, SW) + K.path("M150,80 C170,70 200,68 220,72", None, HAIR_DARK, 3)


def eyes_open():
    s = []
    for x, y in EYES:
        s.append(K.ellipse(x, y, 14, 19, OUT, None))
        s.append(K.circle(x + 5, y - 7, 5, "#ffffff", None))
        s.append(K.circle(x - 4, y + 6, 2.5, "#ffffff", None))
    return "\n".join(s)


def eyes_closed():
    """Lids that cover the open eyes completely, with a smiling lash line."""
    s = []
    for x, y in EYES:
        s.append(K.ellipse(x, y, 19, 24, SKIN, None))
        s.append(K.path(f"M{x - 15},{y + 2} C{x - 8},{y + 12} {x + 8},{y + 12} {x + 15},{y + 2}",
                        None, OUT, 4))
        s.append(K.path(f"M{x - 15},{y + 2} L{x - 20},{y - 3}", None, OUT, 3))
    return "\n".join(s)


def face():
    return (K.ellipse(140, 205, 17, 10, CHEEK, None, extra='opacity="0.7"') +
            K.ellipse(260, 205, 17, 10, CHEEK, None, extra='opacity="0.7"') +
            K.path("M182,212 C190,226 210,226 218,212", None, OUT, 4) +
            K.path("M196,188 C198,192 202,192 204,188", None, SKIN_SHADE, 3))


def body_base(top="#ffffff", shorts="#bfe6ff"):
    s = []
    # legs
    s.append(K.path("M158,430 L162,640 L196,640 L200,450 L204,640 L238,640 L242,430 Z", SKIN, OUT, SW))
    # arms
    s.append(K.path("M142,280 C118,300 104,380 100,465 L124,468 C130,390 146,330 160,310 Z",
                    SKIN, OUT, SW))
    s.append(K.path("M258,280 C282,300 296,380 300,465 L276,468 C270,390 254,330 240,310 Z",
                    SKIN, OUT, SW))
    s.append(K.circle(112, 474, 17, SKIN, OUT, SW))
    s.append(K.circle(288, 474, 17, SKIN, OUT, SW))
    # neck
    s.append(K.rect(184, 240, 32, 45, 8, SKIN, OUT, SW))
    # vest and shorts
    s.append(K.path("M146,282 C170,270 230,270 254,282 L248,410 L152,410 Z", top, OUT, SW))
    s.append(K.path("M152,405 L248,405 L252,470 L206,470 L200,440 L194,470 L148,470 Z",
                    shorts, OUT, SW))
    # feet
    s.append(K.path("M156,640 L198,640 L198,662 C186,668 160,668 152,660 Z", SKIN, OUT, SW))
    s.append(K.path("M202,640 L244,640 L248,660 C240,668 214,668 202,662 Z", SKIN, OUT, SW))
    return "\n".join(s)


def girl(eyes=True, top="#ffffff", shorts="#bfe6ff"):
    parts = [hair_back(), body_base(top, shorts), head(), face(), bangs()]
    if eyes:
        parts.append(eyes_open())
    return "\n".join(parts)


# ----------------------------------------------------------------------------- wardrobe
DRESS_COLOURS = [("#ff7eb9", "#ffd1e6"), ("#9b72ff", "#e2d6ff"), ("#4fb8ff", "#d2efff"),
                 ("#ffd54d", "#fff1b8"), ("#4fcf84", "#d0f7de"), ("#ff9f43", "#ffe0c2"),
                 ("#ff5c6c", "#ffd0d5"), ("#33cbc4", "#cdf5f2"), ("#c86bd6", "#f3d2f8"),
                 ("#6f8cff", "#d6deff")]


def dress(i):
    main, light = DRESS_COLOURS[(i - 1) % 10]
    style = (i - 1) % 5
    s = []
    if style in (0, 2, 4):
        skirt = "M150,380 C140,440 116,500 104,540 C170,560 230,560 296,540 C284,500 260,440 250,380 Z"
    else:
        skirt = "M152,380 C148,430 140,480 138,520 C180,532 220,532 262,520 C260,480 252,430 248,380 Z"
    s.append(K.path(skirt, main, OUT, SW))
    s.append(K.path("M144,282 C170,268 230,268 256,282 L252,392 L148,392 Z", main, OUT, SW))
    if style in (0, 3):
        s.append(K.path("M144,282 C160,300 180,306 200,306 C220,306 240,300 256,282", None, OUT, 3))
    s.append(K.rect(146, 372, 108, 22, 8, light, OUT, 3))
    if style == 0:
        for x, y in ((150, 470), (200, 500), (250, 470), (175, 430), (225, 430), (200, 330)):
            s.append(K.circle(x, y, 9, light, None))
    elif style == 1:
        for y in (420, 455, 490):
            s.append(K.path(f"M146,{y} L254,{y}", None, light, 8))
    elif style == 2:
        for x, y in ((160, 480), (240, 480), (200, 440), (200, 520)):
            s.append(K.star(x, y, 13, fill=light, stroke=None))
    elif style == 3:
        s.append(K.heart(200, 335, 16, light, None))
        s.append(K.path("M140,505 C180,520 220,520 260,505", None, light, 8))
    else:
        s.append(K.path("M110,530 C150,545 250,545 290,530", None, light, 10))
        for x in (170, 200, 230):
            s.append(K.circle(x, 318, 6, light, None))
    # puffed sleeves
    s.append(K.ellipse(146, 292, 22, 18, main, OUT, SW))
    s.append(K.ellipse(254, 292, 22, 18, main, OUT, SW))
    return "\n".join(s)


HAT_COLOURS = ["#ff7eb9", "#9b72ff", "#ffd54d", "#4fb8ff", "#4fcf84", "#ff9f43", "#ff5c6c",
               "#33cbc4", "#ffffff", "#c86bd6"]


def hat(i):
    c = HAT_COLOURS[(i - 1) % 10]
    style = (i - 1) % 5
    s = []
    if style == 0:  # sun hat with a ribbon
        s.append(K.ellipse(200, 92, 150, 30, c, OUT, SW))
        s.append(K.path("M128,92 C128,20 272,20 272,92 Z", c, OUT, SW))
        s.append(K.path("M130,80 C170,90 230,90 270,80 L270,92 C230,102 170,102 130,92 Z",
                        "#ffffff", OUT, 3))
        s.append(K.circle(262, 82, 12, "#ffd54d", OUT, 3))
    elif style == 1:  # crown
        s.append(K.path("M130,100 L140,30 L170,70 L200,20 L230,70 L260,30 L270,100 Z",
                        "#ffd54d", OUT, SW))
        s.append(K.circle(200, 78, 10, c, OUT, 3))
        s.append(K.circle(160, 86, 7, c, OUT, 3))
        s.append(K.circle(240, 86, 7, c, OUT, 3))
    elif style == 2:  # beanie with a pompom
        s.append(K.path("M110,118 C100,20 300,20 290,118 Z", c, OUT, SW))
        s.append(K.rect(104, 100, 192, 28, 12, "#ffffff", OUT, SW))
        s.append(K.circle(200, 28, 18, "#ffffff", OUT, SW))
    elif style == 3:  # big bow
        s.append(K.path("M200,70 L140,40 C120,60 120,100 140,110 Z", c, OUT, SW))
        s.append(K.path("M200,70 L260,40 C280,60 280,100 260,110 Z", c, OUT, SW))
        s.append(K.circle(200, 74, 16, c, OUT, SW))
    else:  # cap
        s.append(K.path("M112,110 C110,30 290,30 288,110 Z", c, OUT, SW))
        s.append(K.path("M250,104 C290,96 330,100 340,112 C310,120 270,118 250,116 Z", c, OUT, SW))
        s.append(K.star(200, 70, 16, fill="#ffffff", stroke=None))
    return "\n".join(s)


NECK_COLOURS = ["#ff7eb9", "#ffd54d", "#4fb8ff", "#ffffff", "#9b72ff", "#4fcf84", "#ff5c6c"]


def necklace(i):
    c = NECK_COLOURS[(i - 1) % 7]
    style = (i - 1) % 4
    s = [K.path("M168,262 C176,300 224,300 232,262", None, "#ffd54d" if style != 1 else c, 5)]
    if style == 0:
        s.append(K.heart(200, 304, 13, c, OUT, 3))
    elif style == 1:
        for t in range(7):
            x = 170 + t * 10
            y = 268 + 22 * (1 - ((t - 3) / 3.0) ** 2)
            s.append(K.circle(x, y, 6, c, OUT, 2))
    elif style == 2:
        s.append(K.star(200, 304, 15, fill=c, stroke=OUT, sw=3))
    else:
        s.append(K.circle(200, 304, 12, c, OUT, 3))
        s.append(K.circle(196, 300, 4, "#ffffff", None))
    return "\n".join(s)


PURSE_COLOURS = ["#ff7eb9", "#9b72ff", "#ffd54d", "#4fcf84", "#ff9f43"]


def purse(i):
    c = PURSE_COLOURS[(i - 1) % 5]
    style = (i - 1) % 3
    s = [K.path("M292,470 C300,440 330,440 336,470", None, OUT, 5)]
    if style == 0:
        s.append(K.rect(284, 470, 64, 50, 12, c, OUT, SW))
        s.append(K.path("M284,486 L348,486", None, OUT, 3))
        s.append(K.circle(316, 492, 6, "#ffd54d", OUT, 2))
    elif style == 1:
        s.append(K.path("M280,470 L352,470 L340,528 L292,528 Z", c, OUT, SW))
        s.append(K.heart(316, 498, 10, "#ffffff", None))
    else:
        s.append(K.ellipse(316, 498, 36, 28, c, OUT, SW))
        s.append(K.star(316, 498, 10, fill="#ffffff", stroke=None))
    return "\n".join(s)


SHOE_COLOURS = ["#ff5c6c", "#9b72ff", "#4fb8ff", "#ffd54d", "#ff7eb9"]


def shoes(i):
    c = SHOE_COLOURS[(i - 1) % 5]
    style = (i - 1) % 3
    s = []
    for x0, flip in ((152, False), (202, True)):
        if style == 0:
            d = (f"M{x0},642 L{x0 + 46},642 L{x0 + 48},664 C{x0 + 30},674 {x0 + 6},674 "
                 f"{x0 - 4},664 Z")
            s.append(K.path(d, c, OUT, SW))
            s.append(K.circle(x0 + 23, 650, 5, "#ffffff", None))
        elif style == 1:
            d = (f"M{x0 + 4},610 L{x0 + 42},610 L{x0 + 46},664 C{x0 + 30},674 {x0 + 6},674 "
                 f"{x0 - 4},664 Z")
            s.append(K.path(d, c, OUT, SW))
            s.append(K.path(f"M{x0 + 4},626 L{x0 + 42},626", None, "#ffffff", 5))
        else:
            d = (f"M{x0 - 2},646 L{x0 + 48},646 L{x0 + 50},668 L{x0 - 6},668 Z")
            s.append(K.path(d, c, OUT, SW))
            s.append(K.path(f"M{x0 + 6},646 L{x0 + 23},630 L{x0 + 40},646", None, c, 6))
    return "\n".join(s)


# Where each category's items sit in the 400 x 700 frame (for the small panel pictures).
ITEM_BOX = {"cloth": (96, 260, 304, 560), "hat": (40, 6, 360, 130),
            "necklace": (160, 254, 240, 324), "purse": (276, 436, 356, 532),
            "shoes": (142, 604, 258, 678)}
