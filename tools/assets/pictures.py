"""Every picture of the game, as a function that returns (width, height, SVG body).

PICTURES maps the file name the game loads to its builder. Sizes are chosen with the game's
positions and scales in mind (see docs/assets.md)."""

import math

import characters as C
import svgkit as K
import tattoo_art as T
from designs import DESIGNS, PARTS, STROKES
from svgkit import OUT

PICTURES = {}
# Pictures the game places by their centre whose frames are padded beyond what they draw (so the
# centre can be a fixed position): the generator crops them symmetrically (generate.py).
CROPPED_AROUND_CENTRE = set()


def picture(name):
    def wrap(fn):
        PICTURES[name] = fn
        return fn
    return wrap


def add(name, fn):
    PICTURES[name] = fn


def full(body_fn):
    return lambda: (1024, 768, body_fn())


# ------------------------------------------------------------------------ backgrounds
def sky(gid, top, bottom, w=1024, h=768):
    return K.lin_grad(gid, [(0, top), (1, bottom)]) + f'<rect width="{w}" height="{h}" fill="url(#{gid})"/>'


def hills(base_y, colours):
    s = []
    for i, c in enumerate(colours):
        y = base_y + i * 40
        s.append(K.path(f"M0,{y} C200,{y - 70} 380,{y + 10} 560,{y - 30} C740,{y - 70} 880,{y} "
                        f"1024,{y - 40} L1024,768 L0,768 Z", c, None))
    return "\n".join(s)


@picture("Main-Screen_Bg.png")
def main_bg():
    s = [sky("g", "#7fd3ff", "#e4f7ff"), K.circle(110, 110, 60, K.YELLOW, None),
         K.circle(110, 110, 80, K.YELLOW, None, extra='opacity="0.35"'),
         K.cloud(330, 120, 40), K.cloud(700, 80, 32), K.cloud(900, 170, 26),
         hills(560, ["#8fe3a8", "#6fd38e", "#55c47a"])]
    for x, y, c in ((120, 690, K.PINK), (300, 720, K.YELLOW), (520, 700, K.PURPLE),
                    (760, 730, K.RED), (940, 690, K.ORANGE)):
        s.append(K.path(f"M{x},{y + 30} L{x},{y}", None, "#3f9d5c", 5))
        s.append(K.star(x, y, 16, 8, fill=c, stroke=OUT, sw=3, n=6))
    return 1024, 768, "\n".join(s)


@picture("bg.png")
def level_bg():
    s = [sky("g", "#c9b6ff", "#ffe1f0")]
    for i in range(26):
        x = (i * 397) % 1024
        y = (i * 211) % 700 + 20
        c = [K.PINK, K.YELLOW, K.BLUE, K.GREEN, K.ORANGE][i % 5]
        s.append(K.circle(x, y, 6 + i % 4 * 2, c, None, extra='opacity="0.55"'))
    s.append(hills(640, ["#ffb3d6", "#ff94c4"]))
    return 1024, 768, "\n".join(s)


@picture("Background_1.png")
def studio_bg():
    s = [f'<rect width="1024" height="768" fill="#ffe6f1"/>']
    for x in range(0, 1024, 64):
        s.append(f'<rect x="{x}" y="0" width="32" height="600" fill="#ffd6e8"/>')
    s.append(K.rect(-10, 596, 1044, 14, 0, "#f0a6c8", None))
    s.append(f'<rect x="0" y="600" width="1024" height="168" fill="#e9b888"/>')
    for x in range(0, 1024, 128):
        s.append(K.path(f"M{x},600 L{x - 60},768", None, "#d9a473", 4))
    s.append(K.rect(700, 470, 260, 110, 14, "#bfe6ff", OUT, 5))
    s.append(K.path("M830,470 L830,580 M700,525 L960,525", None, OUT, 5))
    for x, c in ((720, K.PINK), (780, K.YELLOW), (880, K.PURPLE)):
        s.append(K.star(x + 20, 640, 14, fill=c, stroke=OUT, sw=3))
    return 1024, 768, "\n".join(s)


@picture("Backgrounds.png")
def dress_bg():
    s = [f'<rect width="1024" height="768" fill="#ffeaf4"/>']
    for y in range(0, 600, 60):
        for x in range((y // 60) % 2 * 40, 1024, 80):
            s.append(K.heart(x, y + 30, 8, "#ffd0e6", None))
    s.append(f'<rect x="0" y="600" width="1024" height="168" fill="#c9a6ff"/>')
    s.append(K.ellipse(620, 700, 260, 44, "#ffc4de", OUT, 4))
    s.append(K.rect(830, 120, 160, 220, 16, "#fff6e3", OUT, 5))
    s.append(K.rect(846, 136, 128, 188, 10, "#bfe6ff", OUT, 3))
    s.append(K.path("M846,150 L974,310", None, "#ffffff", 8))
    return 1024, 768, "\n".join(s)


@picture("Black_Bg.png")
def book_bg():
    s = [sky("g", "#2b1f4d", "#4d2c6b")]
    for i in range(40):
        x = (i * 263) % 1024
        y = (i * 149) % 768
        s.append(K.star(x, y, 5 + i % 3 * 3, fill="#fff3b0", stroke=None, extra=None)
                 if False else K.star(x, y, 5 + i % 3 * 3, fill="#fff3b0", stroke=None))
    return 1024, 768, "\n".join(s)


@picture("trans-bg_new.png")
def veil():
    return 1024, 768, '<rect width="1024" height="768" fill="#1c1030" fill-opacity="0.62"/>'


# ------------------------------------------------------------------------- title art
def title_words(w, h, size):
    s = [K.word("TATTOO", w / 2, h * 0.33, size, fill=K.PINK),
         K.word("STUDIO", w / 2, h * 0.72, size * 0.9, fill=K.YELLOW)]
    return "\n".join(s)


@picture("Title_hrrrr.png")
def title_main():
    w, h = 480, 260
    s = [K.rect(14, 14, w - 28, h - 28, 60, K.PURPLE, OUT, 6),
         K.rect(28, 28, w - 56, h - 56, 48, None, "#ffffff", 3, extra='stroke-dasharray="10 12"'),
         title_words(w, h, 78), K.star(56, 46, 22), K.star(w - 54, h - 48, 20, fill=K.PINK)]
    return w, h, "\n".join(s)


@picture("Title.png")
def title_level():
    w, h = 420, 72
    s = [K.rect(6, 6, w - 12, h - 12, 30, K.PURPLE, OUT, 5),
         K.word("TATTOO STUDIO", w / 2, h / 2, 38, fill=K.YELLOW, spacing=0.2)]
    return w, h, "\n".join(s)


@picture("Tattoo_Selection_title.png")
def selection_title():
    w, h = 400, 130
    s = [K.path(f"M10,30 L40,65 L10,100 L70,100 L70,30 Z", K.PINK, OUT, 4),
         K.path(f"M390,30 L360,65 L390,100 L330,100 L330,30 Z", K.PINK, OUT, 4),
         K.rect(50, 14, 300, 100, 26, K.PURPLE, OUT, 5),
         K.word("TATTOO", 200, 64, 52, fill=K.YELLOW)]
    return w, h, "\n".join(s)


# --------------------------------------------------------------------------- buttons
def round_button(w, h, colour, inner):
    r = min(w, h) / 2 - 6
    return (K.circle(w / 2, h / 2 + 4, r, "#00000022", None) +
            K.circle(w / 2, h / 2, r, colour, OUT, 5) +
            K.path(f"M{K.fmt(w / 2 - r * 0.6)},{K.fmt(h / 2 - r * 0.55)} "
                   f"C{K.fmt(w / 2 - r * 0.2)},{K.fmt(h / 2 - r * 0.85)} "
                   f"{K.fmt(w / 2 + r * 0.3)},{K.fmt(h / 2 - r * 0.85)} "
                   f"{K.fmt(w / 2 + r * 0.55)},{K.fmt(h / 2 - r * 0.6)}", None, "#ffffff", 6,
                   extra='opacity="0.6"') + inner)


def house(cx, cy, s, fill="#ffffff"):
    return K.path(f"M{cx - s},{cy} L{cx},{cy - s} L{cx + s},{cy} L{cx + s * 0.7},{cy} "
                  f"L{cx + s * 0.7},{cy + s * 0.8} L{cx - s * 0.7},{cy + s * 0.8} L{cx - s * 0.7},{cy} Z",
                  fill, OUT, 4) + K.rect(cx - s * 0.2, cy + s * 0.3, s * 0.4, s * 0.5, 3, K.ORANGE, OUT, 3)


@picture("Play_Button.png")
def play_button():
    w = h = 170
    tri = K.path("M68,48 L128,85 L68,122 Z", "#ffffff", OUT, 5)
    return w, h, round_button(w, h, K.GREEN, tri)


@picture("btn_Home.png")
def btn_home():
    return 100, 100, round_button(100, 100, K.ORANGE, house(50, 50, 24))


@picture("level-sc.png")
def level_sc():
    return 100, 100, round_button(100, 100, K.PINK, house(50, 50, 24))


@picture("Next_Button.png")
def next_button():
    arrow = K.path("M36,34 L70,50 L36,66 Z M26,44 L40,44 L40,56 L26,56 Z", "#ffffff", OUT, 4)
    return 100, 100, round_button(100, 100, K.BLUE, arrow)


@picture("Refresh.png")
def refresh():
    arc = (K.path("M70,40 A24,24 0 1 0 72,62", None, "#ffffff", 10) +
           K.path("M62,28 L80,38 L64,50 Z", "#ffffff", OUT, 3))
    return 100, 100, round_button(100, 100, K.GREEN, arc)


@picture("Done.png")
def done():
    tick = (K.path("M32,58 L50,76 L82,38", None, OUT, 18) +
            K.path("M32,58 L50,76 L82,38", None, "#ffffff", 10))
    return 110, 110, round_button(110, 110, K.GREEN, tick)


@picture("Share_btn.png")
def share_btn():
    inner = (K.circle(36, 50, 9, "#ffffff", OUT, 3) + K.circle(66, 32, 9, "#ffffff", OUT, 3) +
             K.circle(66, 68, 9, "#ffffff", OUT, 3) + K.path("M40,46 L60,36 M40,54 L60,64", None, OUT, 4))
    return 100, 100, round_button(100, 100, K.PURPLE, inner)


@picture("video_button.png")
def video_button():
    inner = (K.rect(26, 34, 38, 32, 6, "#ffffff", OUT, 4) + K.path("M64,44 L78,36 L78,64 L64,56 Z",
                                                                     "#ffffff", OUT, 4))
    return 100, 100, round_button(100, 100, K.RED, inner)


@picture("more_games.png")
def more_games():
    w, h = 140, 110
    s = [K.rect(6, 8, w - 12, h - 16, 24, K.PURPLE, OUT, 5)]
    for i, c in enumerate((K.YELLOW, K.PINK, K.GREEN, K.BLUE)):
        x = 42 + (i % 2) * 34
        y = 26 + (i // 2) * 32
        s.append(K.rect(x, y, 26, 26, 7, c, OUT, 3))
    return w, h, "\n".join(s)


def tick_mark(points, width, colour="#ffffff"):
    """A tick through the given points: a white stroke on a dark one, as on Done.png."""
    d = K.poly_d(points, False)
    return K.path(d, None, OUT, width + 8) + K.path(d, None, colour, width)


def cross_mark(cx, cy, r, width, colour="#ffffff"):
    d = (f"M{K.fmt(cx - r)},{K.fmt(cy - r)} L{K.fmt(cx + r)},{K.fmt(cy + r)} "
         f"M{K.fmt(cx + r)},{K.fmt(cy - r)} L{K.fmt(cx - r)},{K.fmt(cy + r)}")
    return K.path(d, None, OUT, width + 8) + K.path(d, None, colour, width)


def answer_button(colour, mark):
    # The word buttons' shape and size, kept to the pixel: the popup lays them out by it.
    w, h = 140, 110
    return w, h, K.rect(6, 8, w - 12, h - 16, 24, colour, OUT, 5) + mark


add("YES.png", lambda: answer_button(K.GREEN, tick_mark([(44, 56), (62, 74), (96, 36)], 12)))
add("NO.png", lambda: answer_button(K.RED, cross_mark(70, 55, 20, 12)))


@picture("Pop_Exit_Panel.png")
def exit_panel():
    w, h = 600, 200
    s = [K.rect(8, 8, w - 16, h - 16, 40, K.CREAM, OUT, 6),
         K.rect(24, 24, w - 48, h - 48, 28, None, K.PINK, 4, extra='stroke-dasharray="14 10"'),
         house(200, 100, 46, K.BLUE_LIGHT),
         K.path("M290,100 L370,100", None, OUT, 10), K.path("M350,80 L374,100 L350,120", None, OUT, 10),
         K.circle(440, 100, 44, K.YELLOW, OUT, 5),
         K.path("M424,86 C424,62 458,62 458,84 C458,98 442,100 442,112", None, OUT, 8),
         K.circle(442, 128, 5, OUT, None)]
    return w, h, "\n".join(s)


# -------------------------------------------------------------------- title character
def character_frame(eyes, w=420, h=600):
    # The 400 x 700 girl, scaled into w x h, wearing an artist's apron.
    sc = h / 700.0
    dx = (w - 400 * sc) / 2
    body = C.girl(eyes=False, top=K.PURPLE_LIGHT, shorts="#bfe6ff")
    apron = (K.path("M156,300 L244,300 L256,460 L144,460 Z", K.PINK, OUT, 4) +
             K.rect(184, 340, 32, 28, 6, K.PINK_LIGHT, OUT, 3) +
             K.path("M290,470 L330,420", None, OUT, 12) + K.path("M290,470 L330,420", None, K.BLUE, 7))
    content = body + apron + (C.eyes_open() if eyes else "")
    return K.group(content, f"translate({K.fmt(dx)},0) scale({K.fmt(sc)})")


add("Charecter.png", lambda: (420, 600, character_frame(True)))
add("eye-Blink.png", lambda: (420, 600, K.group(C.eyes_closed(), "translate({},0) scale({})".format(
    K.fmt((420 - 400 * 600 / 700.0) / 2), K.fmt(600 / 700.0)))))


# --------------------------------------------------------------------- activity choice
def card(w, h, colour, inner):
    return (K.rect(8, 12, w - 16, h - 20, 30, "#00000022", None) +
            K.rect(6, 6, w - 12, h - 18, 30, colour, OUT, 5) + inner)


def mini_girl(cx, cy, s, back=False):
    body = C.girl(eyes=not back)
    if back:
        body = C.hair_back() + C.body_base() + K.ellipse(200, 160, 98, 100, C.HAIR, OUT, 4)
    return K.group(body, f"translate({K.fmt(cx - 200 * s)},{K.fmt(cy - 350 * s)}) scale({K.fmt(s)})")


@picture("level_Back_View1.png")
def choice_back():
    w, h = 220, 200
    inner = mini_girl(110, 100, 0.25, back=True) + K.star(140, 82, 12, fill=K.PINK, stroke=OUT, sw=2)
    return w, h, card(w, h, K.BLUE_LIGHT, inner)


@picture("level_Back_View2.png")
def choice_dress():
    w, h = 220, 200
    g = K.group(C.girl() + C.dress(1) + C.hat(2), "translate(60,12) scale(0.25)")
    return w, h, card(w, h, K.PINK_LIGHT, g + K.star(180, 50, 14) + K.star(44, 150, 10, fill=K.PINK))


@picture("level_Back_View3.png")
def choice_hand():
    w, h = 220, 200
    arm = (K.path("M20,160 C70,130 120,100 160,80 L176,108 C136,128 86,156 36,186 Z", K.SKIN, OUT, 4) +
           K.ellipse(176, 86, 26, 22, K.SKIN, OUT, 4) + K.star(100, 128, 14, fill=K.PINK, stroke=OUT, sw=2))
    return w, h, card(w, h, K.GREEN_LIGHT, arm)


@picture("level_Back_View4.png")
def choice_leg():
    w, h = 220, 200
    leg = (K.path("M80,14 L140,14 L134,150 L170,160 C176,176 160,184 140,184 L86,184 L92,150 Z",
                  K.SKIN, OUT, 4) + K.heart(112, 90, 14, K.PURPLE, OUT, 2))
    return w, h, card(w, h, "#fff1b8", leg)


def ribbon(colour, icon):
    w, h = 230, 60
    s = [K.path("M4,12 L30,30 L4,48 L40,48 L40,12 Z", colour, OUT, 4),
         K.path("M226,12 L200,30 L226,48 L190,48 L190,12 Z", colour, OUT, 4),
         K.rect(28, 4, 174, 50, 16, colour, OUT, 4), icon]
    return w, h, "\n".join(s)


add("level_back_title1.png", lambda: ribbon(K.BLUE, K.star(95, 29, 14, fill="#ffffff") +
                                            K.star(135, 29, 14, fill="#ffffff")))
add("level_back_title2.png", lambda: ribbon(K.YELLOW, K.heart(115, 30, 14, "#ffffff")))
add("level_back_title3.png", lambda: ribbon(K.GREEN, K.star(115, 29, 16, fill="#ffffff")))
add("level_back_title4.png", lambda: ribbon(K.PINK, K.heart(95, 30, 12, "#ffffff") +
                                            K.heart(135, 30, 12, "#ffffff")))


@picture("level_Home.png")
def level_home():
    w, h = 620, 620
    s = [K.rect(10, 10, w - 20, h - 20, 50, "#fff6e3", OUT, 6),
         K.rect(30, 30, w - 60, h - 60, 36, None, K.PURPLE_LIGHT, 6, extra='stroke-dasharray="18 14"')]
    return w, h, "\n".join(s)


@picture("clouds.png")
def clouds():
    return 260, 150, K.cloud(150, 70, 34) + K.cloud(70, 110, 20)


@picture("bubble.png")
def bubble():
    return 80, 80, (K.circle(40, 40, 34, "#bfe6ff", "#6fa8d6", 3, extra='fill-opacity="0.45"') +
                    K.path("M22,30 C26,20 34,16 42,16", None, "#ffffff", 5))


# ------------------------------------------------------------------------------ book
BOOK_W, BOOK_H = 560, 780


def page_paper(extra=""):
    return (K.rect(40, 8, BOOK_W - 48, BOOK_H - 16, 24, K.CREAM, OUT, 5) +
            K.rect(40, 8, 24, BOOK_H - 16, 0, "#f1e2c4", None) +
            K.path(f"M40,8 L40,{BOOK_H - 8}", None, OUT, 5) + extra)


@picture("Book_bottom_View.png")
def book_base():
    return BOOK_W, BOOK_H, K.rect(4, 4, BOOK_W - 8, BOOK_H - 8, 30, K.PURPLE, OUT, 6)


@picture("Book_Front.png")
def book_front():
    s = [K.rect(4, 4, BOOK_W - 8, BOOK_H - 8, 30, K.PINK, OUT, 6),
         K.rect(50, 4, 26, BOOK_H - 8, 0, "#e35f9d", None),
         K.rect(90, 40, BOOK_W - 130, BOOK_H - 80, 24, None, "#ffffff", 5, extra='stroke-dasharray="16 12"')]
    for x, y in ((150, 120), (460, 160), (140, 640), (470, 650), (300, 700)):
        s.append(K.star(x, y, 20, fill=K.YELLOW))
    return BOOK_W, BOOK_H, "\n".join(s)


@picture("Book_Page.png")
def book_page():
    return BOOK_W, BOOK_H, page_paper()


def design_page(k):
    inner = K.group(T.tattoo_coloured(k, 440, 560, 5), "translate(88,110)")
    deco = K.circle(300, 390, 250, "#ffe9f3", None) + K.star(480, 70, 18) + K.star(110, 710, 16, fill=K.PINK)
    return BOOK_W, BOOK_H, page_paper(deco + inner)


for _k in DESIGNS:
    add(f"page_Tattoo_ ({_k}).png", (lambda k: lambda: design_page(k))(_k))


@picture("Animation_butterfly.png")
def butterfly():
    w, h = 200, 160
    g = K.group(T.tattoo_coloured(1, 200, 160, 3))
    return w, h, g


# -------------------------------------------------------------------- tracing pictures
def dot(colour, ring):
    return 48, 48, (K.circle(24, 24, 19, colour, OUT, 4) + K.circle(24, 24, 9, ring, None) +
                    K.circle(18, 17, 4, "#ffffff", None, extra='opacity="0.8"'))


add("Yellow_dote.png", lambda: dot(K.YELLOW, "#fff3b0"))
add("green_dote.png", lambda: dot(K.GREEN, "#d0f7de"))
add("Icon-29.png", lambda: (29, 29, K.circle(14.5, 14.5, 12, K.RED, OUT, 2)))

PENCIL_W, PENCIL_H = 310, 110
PENCIL_TIP = (PENCIL_W / 2 - 125, PENCIL_H / 2 + 15)


def pen_shape(body, band, end, lead, marker=False):
    L = 268
    s = []
    if marker:
        s.append(K.path("M0,0 L30,-9 L30,9 Z", lead, OUT, 3))
        s.append(K.path("M30,-14 L60,-20 L60,20 L30,14 Z", "#8a8a99", OUT, 4))
        s.append(K.rect(60, -22, 160, 44, 12, body, OUT, 4))
        s.append(K.rect(80, -22, 30, 44, 0, band, OUT, 3))
        s.append(K.rect(220, -20, 46, 40, 14, end, OUT, 4))
    else:
        s.append(K.path("M0,0 L52,-18 L52,18 Z", "#f3d2a2", OUT, 4))
        s.append(K.path("M0,0 L16,-5.5 L16,5.5 Z", lead, None))
        s.append(K.rect(52, -18, 170, 36, 4, body, OUT, 4))
        s.append(K.path("M52,-6 L222,-6", None, "#ffffff", 4, extra='opacity="0.45"'))
        s.append(K.rect(222, -18, 20, 36, 2, band, OUT, 4))
        s.append(K.rect(242, -18, 26, 36, 12, end, OUT, 4))
    ang = -10.0
    return K.group("\n".join(s), f"translate({K.fmt(PENCIL_TIP[0])},{K.fmt(PENCIL_TIP[1])}) rotate({ang})")


add("Pencil_Draw.png", lambda: (PENCIL_W, PENCIL_H, pen_shape(K.YELLOW, "#c9c3d6", K.PINK, K.INK)))
add("Coloring_Dark_Outline.png",
    lambda: (PENCIL_W, PENCIL_H, pen_shape(K.INK, K.PURPLE, "#4a3d63", K.INK, marker=True)))


def board_size():
    x0, y0, x1, y1 = T.board_extent()
    cx, cy = 342.28, 322.10
    hw = max(cx - x0, x1 - cx) + 24 + 16
    hh = max(cy - y0, y1 - cy) + 24 + 16
    return 2 * math.ceil(hw), 2 * math.ceil(hh)


@picture("Drawing_Board.png")
def drawing_board():
    w, h = board_size()
    s = [K.rect(4, 4, w - 8, h - 8, 28, K.WOOD, OUT, 6),
         K.rect(20, 20, w - 40, h - 40, 16, "#ffffff", OUT, 4)]
    for y in range(60, h - 30, 40):
        s.append(K.path(f"M30,{y} L{w - 30},{y}", None, "#e6f3ff", 2))
    return w, h, "\n".join(s)


def bar_frame(w, h, trough, horizontal):
    """A progress-bar frame; trough = (cx, cy, length, thickness) in frame space, y up."""
    cx, cy, length, th = trough
    s = [K.rect(4, 4, w - 8, h - 8, min(w, h) / 2 - 4, K.PURPLE, OUT, 5)]
    if horizontal:
        x, y = cx - length / 2, h - cy - th / 2
        s.append(K.rect(x - 6, y - 6, length + 12, th + 12, (th + 12) / 2, "#5b3fb0", OUT, 4))
    else:
        x, y = cx - th / 2, h - cy - length / 2
        s.append(K.rect(x - 6, y - 6, th + 12, length + 12, (th + 12) / 2, "#5b3fb0", OUT, 4))
    return "\n".join(s)


STROKE_BAR = dict(w=500, h=100, trough=(279.38, 55.54, 340, 28))
FILL_BAR = dict(w=110, h=470, trough=(55.75, 196.31, 340, 28))


@picture("horigental_Bottom.png")
def stroke_bar_frame():
    b = STROKE_BAR
    return b["w"], b["h"], bar_frame(b["w"], b["h"], b["trough"], True)


@picture("Bottom.png")
def fill_bar_frame():
    b = FILL_BAR
    return b["w"], b["h"], bar_frame(b["w"], b["h"], b["trough"], False)


def bar_fill(colour, light):
    w, h = 28, 340
    return w, h, (K.rect(0, 0, w, h, 14, colour, None) + K.rect(5, 6, 7, h - 12, 3.5, light, None))


add("horigental_top.png", lambda: bar_fill(K.GREEN, "#d0f7de"))
add("Top.png", lambda: bar_fill(K.PINK, "#ffe0ef"))


@picture("Animation.png")
def bar_shine():
    return 96, 96, (K.circle(48, 48, 40, K.YELLOW, OUT, 5) + K.star(48, 50, 26, fill="#ffffff", sw=3))


# -------------------------------------------------------------------- transfer and skin
def paper_size():
    hw = hh = 0
    for k in DESIGNS:
        x0, y0, x1, y1 = T.skin_extent(k)
        cx, cy = T.PAPER_CENTRE[k]
        hw = max(hw, cx - x0, x1 - cx)
        hh = max(hh, cy - y0, y1 - cy)
    return 2 * math.ceil(hw + 18), 2 * math.ceil(hh + 18)


@picture("Transparent_Papper_1.png")
def transfer_paper():
    w, h = paper_size()
    return w, h, (K.rect(3, 3, w - 6, h - 6, 16, "#cfe9ff", "#6fa8d6", 4, extra='fill-opacity="0.55"') +
                  K.path(f"M{w - 50},3 L{w - 3},50 L{w - 50},50 Z", "#ffffff", "#6fa8d6", 3))


@picture("Transparent_Glue_Papper.png")
def glue_paper():
    w, h = paper_size()
    s = [K.rect(3, 3, w - 6, h - 6, 16, "#ffffff", "#b7aecb", 4, extra='fill-opacity="0.38"')]
    for i in range(3):
        s.append(K.path(f"M{30 + i * 40},{h - 30} L{w * 0.45 + i * 40},30", None, "#ffffff", 10,
                        extra='opacity="0.55"'))
    return w, h, "\n".join(s)


@picture("Indicator.png")
def indicator():
    return 90, 90, (K.circle(45, 45, 38, None, K.PINK, 8) + K.circle(45, 45, 22, None, "#ffffff", 6) +
                    K.circle(45, 45, 8, K.PINK, OUT, 3))


@picture("arrow_use.png")
def arrow_use():
    w, h = 70, 100
    return w, h, K.path("M22,6 L48,6 L48,52 L66,52 L35,94 L4,52 L22,52 Z", K.YELLOW, OUT, 5)


def towel(frame):
    w, h = 200, 160
    tilt = [-6, 0, 6][frame]
    squash = [1.0, 0.94, 1.0][frame]
    body = (K.rect(30, 30, 140, 100, 18, K.BLUE, OUT, 5) +
            K.rect(30, 96, 140, 16, 0, "#ffffff", None) +
            K.path("M30,96 L170,96 M30,112 L170,112", None, OUT, 3) +
            K.path("M60,30 C66,46 74,46 80,30 M110,30 C116,46 124,46 130,30", None, "#9fd6ff", 4))
    lines = "".join(K.path(f"M{x},{140} L{x + 12},{152}", None, OUT_SOFT_(), 4)
                    for x in (40 + frame * 20, 120 - frame * 10))
    g = K.group(body, f"rotate({tilt} 100 80) translate(100,80) scale(1,{squash}) translate(-100,-80)")
    return w, h, g + lines


def OUT_SOFT_():
    return K.OUT_SOFT


for _f in range(3):
    add(f"towel_{_f + 1}.png", (lambda f: lambda: towel(f))(_f))


def body_view_back():
    # Whole girl seen from the back, 380 x 680; the saved tattoo is shown on her right
    # shoulder blade (around picture x 221..295, y 249..300).
    w, h = 380, 680
    s = [K.path("M110,140 C90,40 290,40 270,140 C290,230 270,260 250,270 L130,270 C110,260 90,230 110,140 Z",
                C.HAIR, OUT, 4),
         K.path("M172,198 L208,198 L210,232 L170,232 Z", K.SKIN, OUT, 4),
         K.path("M80,236 C120,220 260,220 300,236 C320,300 300,380 290,470 L90,470 C80,380 60,300 80,236 Z",
                K.SKIN, OUT, 4),
         K.path("M80,236 C60,300 50,380 48,470 L76,472 C82,390 90,320 104,290 Z", K.SKIN, OUT, 4),
         K.path("M300,236 C320,300 330,380 332,470 L304,472 C298,390 290,320 276,290 Z", K.SKIN, OUT, 4),
         K.path("M88,440 L292,440 L296,520 L196,520 L190,500 L184,520 L84,520 Z", "#bfe6ff", OUT, 4),
         K.path("M100,520 L104,650 L176,650 L184,520 Z M196,520 L204,650 L276,650 L280,520 Z", K.SKIN, OUT, 4),
         K.path("M150,300 C170,320 210,320 230,300", None, K.SKIN_SHADE, 3),
         K.path("M190,250 L190,430", None, K.SKIN_SHADE, 3),
         K.ellipse(190, 130, 92, 96, C.HAIR, OUT, 4),
         K.path("M120,120 C150,170 230,170 260,120", None, C.HAIR_DARK, 4)]
    return w, h, "\n".join(s)


add("Back_View.png", body_view_back)


@picture("Normal_View_Charecter.png")
def normal_view():
    w, h = 260, 600
    sc = 600 / 700.0
    return w, h, K.group(C.girl(), f"translate({K.fmt((w - 400 * sc) / 2)},0) scale({K.fmt(sc)})")


CLOSE_W, CLOSE_H = 500, 768


@picture("Back_View_Ch.png")
def back_close():
    w, h = CLOSE_W, CLOSE_H
    s = [K.path("M190,0 L310,0 L320,90 C420,110 470,150 490,230 L500,768 L0,768 L10,230 C30,150 80,110 180,90 Z",
                K.SKIN, OUT, 6),
         K.path("M160,0 C170,60 330,60 340,0", C.HAIR, OUT, 5),
         K.path("M250,140 L250,768", None, K.SKIN_SHADE, 5),
         K.path("M90,260 C130,300 170,300 200,270 M300,270 C330,300 370,300 410,260", None, K.SKIN_SHADE, 5)]
    return w, h, "\n".join(s)


@picture("Leg_View_Charecter.png")
def leg_close():
    w, h = CLOSE_W, CLOSE_H
    s = [K.path("M70,0 L440,0 C430,200 420,300 400,380 C380,460 370,560 360,768 L120,768 "
                "C110,560 100,460 90,380 C70,300 60,200 70,0 Z", K.SKIN, OUT, 6),
         K.rect(60, -20, 390, 120, 30, "#bfe6ff", OUT, 6),
         K.path("M150,560 C200,590 280,590 330,560", None, K.SKIN_SHADE, 5)]
    return w, h, "\n".join(s)


@picture("Hand_View_Charecter.png")
def hand_close():
    w, h = CLOSE_W, CLOSE_H
    s = [K.path("M0,560 L0,180 C150,200 300,210 420,210 L430,560 C300,560 150,570 0,560 Z", K.SKIN, OUT, 6),
         K.path("M420,200 C470,190 500,230 500,300 L500,520 C490,560 460,570 430,565 Z", K.SKIN, OUT, 6),
         K.path("M0,170 L60,170 L60,575 L0,575 Z", K.PURPLE_LIGHT, OUT, 6),
         K.path("M440,300 C460,320 470,360 460,400", None, K.SKIN_SHADE, 4)]
    return w, h, "\n".join(s)


# tattoo design pictures -------------------------------------------------------------
def design_name_tables():
    complete = {1: "Tatto_1_Outline.png"}
    for k in DESIGNS[1:]:
        complete[k] = f"Tatto_{k}_Black_Outline.png"
    return complete


for _k in DESIGNS:
    add(design_name_tables()[_k], (lambda k: lambda: T.complete_outline(k))(_k))
    add(f"Tatto_{_k}_green_stroke.png", (lambda k: lambda: T.green_guide(k))(_k))
    for _j in range(len(STROKES[_k])):
        add(f"Tatto_{_k}_Outline_Part_ ({_j + 1}).png", (lambda k, j: lambda: T.outline_piece(k, j))(_k, _j))
    add(f"Tattoo_{_k}_Outline_1.png", (lambda k: lambda: T.outline_sheet(k, False))(_k))
    add(f"Tattoo_{_k}_Outline_2.png", (lambda k: lambda: T.outline_sheet(k, True))(_k))
    fmt_part = "Tattoo_3_Part_({})" if _k == 3 else f"Tattoo_{_k}_Part_ ({{}})"
    for _j in range(len(PARTS[_k])):
        add(fmt_part.format(_j + 1) + ".png", (lambda k, j: lambda: T.part_picture(k, j))(_k, _j))
        CROPPED_AROUND_CENTRE.add(fmt_part.format(_j + 1) + ".png")


# palette ----------------------------------------------------------------------------
PALETTE = [(225, 173, 0), (35, 35, 35), (37, 146, 231), (212, 43, 160), (160, 165, 15),
           (132, 86, 219), (62, 210, 126), (32, 89, 230), (56, 198, 200), (16, 110, 16)]
BOX_POS = [(54.75, 351.05), (146.60, 351.05), (240.45, 351.05), (54.75, 254.21), (146.60, 254.21),
           (240.45, 254.21), (54.75, 153.38), (146.60, 153.38), (240.45, 153.38), (145.60, 66.52)]
BOX = 80
PANEL_W, PANEL_H = 296, 410


def colour_box(j):
    r, g, b = PALETTE[j - 1]
    c = f"rgb({r},{g},{b})"
    return BOX, BOX, (K.rect(5, 5, BOX - 10, BOX - 10, 18, "#ffffff", OUT, 4) +
                      K.path("M18,34 C18,20 62,20 62,34 L58,66 C50,72 30,72 22,66 Z", c, OUT, 3) +
                      K.ellipse(40, 34, 22, 7, c, OUT, 3) +
                      K.ellipse(33, 33, 8, 2.5, "#ffffff", None, extra='opacity="0.6"'))


for _j in range(1, 11):
    add(f"Tattoo_Color_Box_ ({_j}).png", (lambda j: lambda: colour_box(j))(_j))


@picture("Tattoo_Color_Box_ (13).png")
def colour_panel():
    w, h = PANEL_W, PANEL_H
    s = [K.rect(3, 3, w - 6, h - 6, 26, K.CREAM, OUT, 5)]
    for x, y in BOX_POS:
        s.append(K.rect(x - BOX / 2 - 2, h - y - BOX / 2 - 2, BOX + 4, BOX + 4, 20, "#f1e2c4", None))
    return w, h, "\n".join(s)


# dress-up ---------------------------------------------------------------------------
@picture("Dressup View_Objects_Panel.png")
def objects_panel():
    w, h = 330, 630
    return w, h, (K.rect(6, 6, w - 12, h - 12, 34, "#fff6e3", OUT, 6) +
                  K.rect(22, 22, w - 44, h - 44, 24, None, K.PINK_LIGHT, 5, extra='stroke-dasharray="16 12"'))


@picture("Dressup View_Button_Slide Panel.png")
def slide_panel():
    w, h = 167, 768
    return w, h, (K.rect(-30, -10, w + 24, h + 20, 40, K.PURPLE, OUT, 6) +
                  K.rect(-30, 10, w + 4, h - 20, 30, None, "#b99cff", 4))


def category_icon(k):
    if k == 1:
        return K.group(C.dress(1), "translate(22,2) scale(0.38) translate(-96,-260)")
    if k == 2:
        return K.group(C.hat(1), "translate(8,14) scale(0.42) translate(-56,-10)")
    if k == 3:
        return K.group(C.necklace(1), "translate(4,-20) scale(1.0) translate(-140,-250)")
    if k == 4:
        return K.group(C.purse(1), "translate(10,0) scale(1.0) translate(-266,-430)")
    return K.group(C.shoes(1), "translate(2,20) scale(0.86) translate(-140,-600)")


def category_button(k):
    w, h = 120, 96
    colour = [K.PINK, K.YELLOW, K.BLUE, K.GREEN, K.ORANGE][k - 1]
    return w, h, (K.rect(6, 6, w - 12, h - 12, 24, colour, OUT, 5) +
                  K.group(K.rect(0, 0, 100, 100, 0, "#ffffff", None, extra='opacity="0"') +
                          category_icon(k), "translate(10,4) scale(0.8)"))


for _k in range(1, 6):
    add(f"Cloth_{_k}_Button.png", (lambda k: lambda: category_button(k))(_k))

DRESS_BODY_W, DRESS_BODY_H = C.W, C.H

add("Dressup view_Charecter_Body.png", lambda: (C.W, C.H, C.girl()))
add("Dressup view_eye-Blink.png", lambda: (C.W, C.H, C.eyes_closed()))

WARDROBE = [("Cloth_1_", "Cloth_1_", 10, C.dress, "cloth"),
            ("Hat_", "Hat_back_", 10, C.hat, "hat"),
            ("Neckless_", "Neckless_", 7, C.necklace, "necklace"),
            ("perse_1_", "perse_1_", 5, C.purse, "purse"),
            ("Shoes_", "Shoes_", 5, C.shoes, "shoes")]
ITEM = 140


def panel_item(draw, box, i):
    x0, y0, x1, y1 = box
    s = min((ITEM - 16) / (x1 - x0), (ITEM - 16) / (y1 - y0))
    tx = ITEM / 2 - s * (x0 + x1) / 2
    ty = ITEM / 2 - s * (y0 + y1) / 2
    return ITEM, ITEM, (K.circle(70, 70, 64, "#ffffff", K.PINK_LIGHT, 4) +
                        K.group(draw(i), f"translate({K.fmt(tx)},{K.fmt(ty)}) scale({K.fmt(s)})"))


for _panel, _use, _n, _draw, _box in WARDROBE:
    for _i in range(1, _n + 1):
        pname = (f"Dressup view_Panel_Objects_{_panel}({_i}).png" if _panel == "Shoes_"
                 else f"Dressup view_Panel_Objects_{_panel} ({_i}).png")
        add(pname, (lambda d, b, i: lambda: panel_item(d, C.ITEM_BOX[b], i))(_draw, _box, _i))
        add(f"Dressup view_Use_Objects_{_use} ({_i}).png", (lambda d, i: lambda: (C.W, C.H, d(i)))(_draw, _i))


# ----------------------------------------------------------------------- waiting hints
@picture("Hint_Hand.png")
def hint_hand():
    """A hand pointing down-left with its index finger, the fingertip at the picture's top left
    quarter: what the game shows where a waiting child should put the finger."""
    w, h = 120, 140
    s = [K.rect(34, 58, 62, 62, 22, K.WHITE, OUT, 5),                 # palm
         K.rect(40, 10, 24, 64, 12, K.WHITE, OUT, 5),                 # index finger, up
         K.rect(64, 44, 20, 34, 10, K.WHITE, OUT, 4),                 # folded fingers
         K.rect(82, 50, 18, 30, 9, K.WHITE, OUT, 4),
         K.path("M36,92 Q14,84 16,66", None, OUT, 22),                # thumb
         K.path("M36,92 Q14,84 16,66", None, K.WHITE, 13),
         K.rect(40, 112, 50, 22, 8, K.BLUE, OUT, 5),                  # cuff
         K.circle(52, 20, 5, K.PINK_LIGHT, None)]
    return w, h, "\n".join(s)
