"""The grown-ups' corner: the settings button, the parental gate (its panel, the question's
digits and signs, the answer slot and the ten keys) and the settings panel with its two
toggles. Quieter colours than the children's screens: it is the grown-ups' part.

PICTURES maps each file name to its builder, as in pictures.py; generate.py merges them.

Gate_Panel.png is 620 x 520 with a soft strip for the question at (48, 46)-(572, 166): the
question's five pictures (digit, times, digit, equals, answer slot: 64 + 64 + 64 + 64 + 72 px)
fit it side by side with gaps; below it, the ten 96 x 96 keys fit as 5 x 2 with 16 px gaps
(544 x 208 px) between y 180 and 488. Settings_Panel.png is 620 x 520: the two 200 x 200
sound toggles side by side, and below them the two hands' toggles (200 x 200 pictures the game
draws at 0.7, 140 x 140)."""

import svgkit as K
from pictures import cross_mark as cross, round_button, tick_mark as tick
from svgkit import OUT

PICTURES = {}


def add(name, fn):
    PICTURES[name] = fn


CALM = "#9d92b8"          # the grown-ups' slate lilac
OFF_FACE = "#e4e0ea"
OFF_INK = "#bdb4ce"


# --------------------------------------------------------------------------- buttons
def settings_button():
    w = h = 96
    gear = (K.path(K.gear_d(48, 49, 27, 19, 8), K.WHITE, OUT, 4) +
            K.circle(48, 49, 8, CALM, OUT, 4))
    return w, h, round_button(w, h, CALM, gear)


def gate_close():
    w = h = 96
    return w, h, round_button(w, h, K.RED, cross(48, 49, 14, 9))


def info_button():
    """The settings panel's way to the privacy statement: a plain "i" on the grown-ups' lilac."""
    w = h = 80
    inner = (K.circle(40, 24, 6, K.WHITE, OUT, 3.5) +
             K.rect(34, 34, 12, 28, 4, K.WHITE, OUT, 3.5))
    return w, h, round_button(w, h, CALM, inner)


add("Settings_Button.png", settings_button)
add("Info_Button.png", info_button)
add("Gate_Close.png", gate_close)


# ---------------------------------------------------------------------------- panels
def panel(w, h):
    # Pop_Exit_Panel.png's cream card, with a lilac seam in place of its pink one.
    return (K.rect(8, 8, w - 16, h - 16, 40, K.CREAM, OUT, 6) +
            K.rect(24, 24, w - 48, h - 48, 28, None, K.PURPLE_LIGHT, 4,
                   extra='stroke-dasharray="14 10"'))


GATE_W, GATE_H = 620, 520
QUESTION_STRIP = (48, 46, 524, 120)      # x, y, width, height


def gate_panel():
    x, y, w, h = QUESTION_STRIP
    strip = (K.rect(x, y + 4, w, h, 24, "#eadcc0", None) +
             K.rect(x, y, w, h, 24, "#f6ead3", "#e0cfae", 3))
    return GATE_W, GATE_H, panel(GATE_W, GATE_H) + strip


def settings_panel():
    return 620, 520, panel(620, 520)


add("Gate_Panel.png", gate_panel)
add("Settings_Panel.png", settings_panel)


# ------------------------------------------------------------------- the question's parts
DIGIT_W, DIGIT_H = 64, 88
GLYPH_H = 66                   # the drawn height of a digit in its 64 x 88 picture


for _d in range(10):
    add(f"Gate_Digit_{_d}.png",
        (lambda d: lambda: (DIGIT_W, DIGIT_H, K.digits(str(d), DIGIT_W / 2, DIGIT_H / 2, GLYPH_H,
                                                        OUT, weight=0.17)))(_d))


def times_sign():
    return 64, 64, K.path("M16,16 L48,48 M48,16 L16,48", None, OUT, 11)


def equals_sign():
    return 64, 64, K.path("M14,23 H50 M14,41 H50", None, OUT, 11)


def answer_slot():
    w, h = 72, 96
    return w, h, (K.rect(4, 4, w - 8, h - 8, 16, K.WHITE, CALM, 4) +
                  K.path(f"M18,{h - 20} H{w - 18}", None, CALM, 5))


add("Gate_Times.png", times_sign)
add("Gate_Equals.png", equals_sign)
add("Gate_Answer_Slot.png", answer_slot)


# -------------------------------------------------------------------------------- keys
def key(d):
    w = h = 96
    return w, h, (K.rect(4, 8, w - 8, h - 10, 22, CALM, OUT, 4) +
                  K.rect(4, 3, w - 8, h - 14, 22, K.WHITE, OUT, 4) +
                  K.digits(str(d), w / 2, 44, 50, OUT, weight=0.18))


for _d in range(10):
    add(f"Gate_Key_{_d}.png", (lambda d: lambda: key(d))(_d))


# ----------------------------------------------------------------------------- toggles
def music_note(cx, cy, s, fill, line):
    """Two beamed quavers about 1.6 s wide and 1.8 s tall, centred on (cx, cy)."""
    def f(v):
        return K.fmt(v)
    x0, x1 = cx - 0.5 * s, cx + 0.62 * s
    top0, top1 = cy - 0.9 * s, cy - 1.04 * s
    head_y0, head_y1 = cy + 0.62 * s, cy + 0.48 * s
    beam = (f"M{f(x0)},{f(top0)} L{f(x1)},{f(top1)} L{f(x1)},{f(top1 + 0.34 * s)} "
            f"L{f(x0)},{f(top0 + 0.34 * s)} Z")
    stems = f"M{f(x0)},{f(top0 + 0.1 * s)} V{f(head_y0)} M{f(x1)},{f(top1 + 0.1 * s)} V{f(head_y1)}"
    heads = (K.ellipse(x0 - 0.26 * s, head_y0, 0.34 * s, 0.25 * s, fill, line, 4,
                       extra=f'transform="rotate(-20 {f(x0 - 0.26 * s)} {f(head_y0)})"') +
             K.ellipse(x1 - 0.26 * s, head_y1, 0.34 * s, 0.25 * s, fill, line, 4,
                       extra=f'transform="rotate(-20 {f(x1 - 0.26 * s)} {f(head_y1)})"'))
    return (K.path(stems, None, line, 0.2 * s + 8) + K.path(beam, fill, line, 4) +
            K.path(stems, None, fill, 0.2 * s) + heads)


def speaker(cx, cy, s, fill, line, waves=True):
    """A loudspeaker about 2 s wide, centred on (cx, cy); waves=False draws it silent."""
    def f(v):
        return K.fmt(v)
    body = (f"M{f(cx - 0.95 * s)},{f(cy - 0.34 * s)} H{f(cx - 0.5 * s)} L{f(cx + 0.05 * s)},"
            f"{f(cy - 0.85 * s)} V{f(cy + 0.85 * s)} L{f(cx - 0.5 * s)},{f(cy + 0.34 * s)} "
            f"H{f(cx - 0.95 * s)} Z")
    s_out = K.path(body, fill, line, 4)
    if waves:
        for r in (0.42, 0.78):
            d = (f"M{f(cx + 0.2 * s + r * 0.5 * s)},{f(cy - r * 0.86 * s)} "
                 f"A{f(r * s)},{f(r * s)} 0 0 1 {f(cx + 0.2 * s + r * 0.5 * s)},"
                 f"{f(cy + r * 0.86 * s)}")
            s_out += K.path(d, None, line, 0.16 * s + 8) + K.path(d, None, fill, 0.16 * s)
    return s_out


def toggle(face, lip, pictogram, on):
    w = h = 200
    s = [K.rect(8, 14, w - 16, h - 20, 44, lip, OUT, 5),
         K.rect(8, 6, w - 16, h - 22, 44, face, OUT, 5), pictogram]
    if on:
        s.append(K.circle(156, 152, 30, K.GREEN, OUT, 5))
        s.append(tick([(141, 153), (152, 164), (172, 140)], 8))
    else:
        slash = "M48,42 L152,146"
        s.append(K.path(slash, None, face, 20))
        s.append(K.path(slash, None, K.OUT_SOFT, 12))
    return w, h, "\n".join(s)


def music_toggle(on):
    if on:
        return toggle(K.PINK, "#e35f9d", music_note(98, 98, 44, K.WHITE, OUT), True)
    return toggle(OFF_FACE, OFF_INK, music_note(98, 98, 44, OFF_INK, K.OUT_SOFT), False)


def effects_toggle(on):
    if on:
        return toggle(K.BLUE, "#3593d6", speaker(92, 96, 46, K.WHITE, OUT), True)
    return toggle(OFF_FACE, OFF_INK, speaker(92, 96, 46, OFF_INK, K.OUT_SOFT, waves=False), False)


add("Toggle_Music_On.png", lambda: music_toggle(True))
add("Toggle_Music_Off.png", lambda: music_toggle(False))
add("Toggle_Effects_On.png", lambda: effects_toggle(True))
add("Toggle_Effects_Off.png", lambda: effects_toggle(False))


def hand(cx, cy, s, fill, line):
    """An open hand, palm towards the viewer, fingers up; s is its height. The thumb is on the
    hand's left: a right hand seen from its back, or a left hand seen from its palm."""
    parts = []
    palm_w, palm_h = 0.56 * s, 0.46 * s
    px, py = cx - palm_w / 2, cy - 0.06 * s
    finger_w = palm_w / 4.2
    for i, length in enumerate((0.40, 0.48, 0.46, 0.36)):
        fx = px + 0.04 * s + finger_w / 2 + i * (palm_w - 0.08 * s - finger_w) / 3
        parts.append(K.rect(fx - finger_w / 2, py - length * s + 0.12 * s,
                            finger_w, length * s, finger_w / 2, fill, line, 4))
    thumb = (f"M{K.fmt(px + 0.08 * s)},{K.fmt(py + 0.22 * s)} "
             f"L{K.fmt(px - 0.16 * s)},{K.fmt(py + 0.02 * s)}")
    parts.append(K.path(thumb, None, line, finger_w + 8))
    parts.append(K.path(thumb, None, fill, finger_w))
    parts.append(K.rect(px, py, palm_w, palm_h, 0.16 * s, fill, line, 4))
    return "\n".join(parts)


def little_hands_toggle(on):
    # A small hand inside a big ring: the touch that counts is larger than the finger.
    if on:
        art = (K.circle(98, 100, 64, None, K.WHITE, 8, extra='stroke-dasharray="16 10"') +
               hand(98, 104, 78, K.SKIN, OUT))
        return toggle(K.TEAL, "#22a8a2", art, True)
    art = (K.circle(98, 100, 64, None, OFF_INK, 8, extra='stroke-dasharray="16 10"') +
           hand(98, 104, 78, OFF_FACE, K.OUT_SOFT))
    return toggle(OFF_FACE, OFF_INK, art, False)


def left_hand_toggle(on):
    # A hand and the pencil on its right, pointing away from it: the tip out from under a left
    # hand.
    def art(fill, line, pencil, lead):
        tip = K.path("M176,128 L150,112 L150,134 Z", "#f3d2a2", line, 4)
        body = K.rect(102, 112, 48, 22, 4, pencil, line, 4)
        dot = K.circle(180, 131, 5, lead, None)
        return hand(72, 96, 96, fill, line) + body + tip + dot
    if on:
        return toggle(K.ORANGE, "#e5832a", art(K.SKIN, OUT, K.YELLOW, K.INK), True)
    return toggle(OFF_FACE, OFF_INK, art(OFF_FACE, K.OUT_SOFT, OFF_FACE, OFF_INK), False)


add("Toggle_LittleHands_On.png", lambda: little_hands_toggle(True))
add("Toggle_LittleHands_Off.png", lambda: little_hands_toggle(False))
add("Toggle_LeftHand_On.png", lambda: left_hand_toggle(True))
add("Toggle_LeftHand_Off.png", lambda: left_hand_toggle(False))
# ------------------------------------------------------------- whether the keepsakes are safe
# At the settings panel's top centre, 128 x 64: a photo, and beside it either a shield with a
# tick (the device keeps the photos until someone removes them) or an arrow from the photo into
# a tray (the browser may clear them: take them out, the large view's take-out button).
def keepsake_photo():
    return (K.rect(6, 10, 60, 46, 6, K.WHITE, OUT, 4) +
            K.rect(13, 17, 46, 32, 2, "#d5e3ee", None) +
            K.circle(26, 27, 6, "#f3e2a6", None) +
            K.path("M13,44 C26,34 40,36 59,40 L59,49 L13,49 Z", "#b8d8bf", None))


def keepsakes_safe():
    shield = "M96,8 L120,16 V32 C120,46 110,54 96,60 C82,54 72,46 72,32 V16 Z"
    return 128, 64, (keepsake_photo() + K.path(shield, K.GREEN, OUT, 4) +
                     tick([(85, 33), (93, 41), (108, 24)], 6))


def keepsakes_at_risk():
    arrow = K.path("M70,24 H98 V12 L118,30 L98,48 V36 H70 Z", K.ORANGE, OUT, 4)
    tray = K.path("M84,50 V58 H122 V50", None, OUT, 5)
    return 128, 64, keepsake_photo() + arrow + tray


add("Keepsakes_Safe.png", keepsakes_safe)
add("Keepsakes_At_Risk.png", keepsakes_at_risk)
