"""The gallery and the camera: the title screen's door to the gallery, the dress-up's photo
and again buttons, the book button, the frames the saved pictures are shown in, the gallery's
wall and its empty-gallery picture, the broken picture that stands for a photo that cannot be
read, the flash, the remove and take-out buttons, the remove button asking again (a bin with a
tick), the bring-back button, and the folder a photo taken out flies into (with the cross shown
on it when that failed).

PICTURES maps each file name to its builder, as in pictures.py; generate.py merges them. The
frames' windows are exact: Photo_Frame.png is 288 x 224 with a clear 256 x 192 window at
(16, 16), Photo_Frame_Large.png is 816 x 624 with a clear 768 x 576 window at (24, 24), so a
thumbnail drawn at the frame's centre fills its window to the pixel."""

import math

import svgkit as K
from pictures import cross_mark as cross, round_button, tick_mark as tick
from svgkit import OUT

PICTURES = {}


def add(name, fn):
    PICTURES[name] = fn


# ------------------------------------------------------------------------ pictograms
def framed_picture(x, y, w, h, border, frame=K.WOOD):
    """A little framed landscape (sky, sun, hill) with its top left at (x, y)."""
    ix, iy, iw, ih = x + border, y + border, w - 2 * border, h - 2 * border
    clip = f"pic{int(x)}{int(y)}{int(w)}"
    return "\n".join([
        K.rect(x, y, w, h, border * 0.9, frame, OUT, 4),
        f'<defs><clipPath id="{clip}"><rect x="{K.fmt(ix)}" y="{K.fmt(iy)}" width="{K.fmt(iw)}" '
        f'height="{K.fmt(ih)}" rx="3"/></clipPath></defs>',
        K.group("\n".join([
            K.rect(ix, iy, iw, ih, 0, K.BLUE_LIGHT, None),
            K.circle(ix + iw * 0.28, iy + ih * 0.32, ih * 0.15, K.YELLOW, None),
            K.path(f"M{K.fmt(ix - 2)},{K.fmt(iy + ih * 0.78)} C{K.fmt(ix + iw * 0.3)},"
                   f"{K.fmt(iy + ih * 0.45)} {K.fmt(ix + iw * 0.6)},{K.fmt(iy + ih * 0.5)} "
                   f"{K.fmt(ix + iw + 2)},{K.fmt(iy + ih * 0.62)} L{K.fmt(ix + iw + 2)},"
                   f"{K.fmt(iy + ih + 2)} L{K.fmt(ix - 2)},{K.fmt(iy + ih + 2)} Z",
                   K.GREEN, None)]), extra=f'clip-path="url(#{clip})"'),
        K.rect(ix, iy, iw, ih, 3, None, OUT, 3),
    ])


def camera(cx, cy, s, body=K.WHITE, lens=K.BLUE_LIGHT):
    """A friendly camera about 2.2 s wide and 1.6 s tall, centred on (cx, cy)."""
    return "\n".join([
        K.rect(cx - 0.62 * s, cy - 0.86 * s, 0.56 * s, 0.3 * s, 0.1 * s, body, OUT, 4),
        K.rect(cx + 0.5 * s, cy - 0.78 * s, 0.4 * s, 0.22 * s, 0.08 * s, K.YELLOW, OUT, 3),
        K.rect(cx - 1.1 * s, cy - 0.64 * s, 2.2 * s, 1.44 * s, 0.3 * s, body, OUT, 4),
        K.circle(cx, cy + 0.08 * s, 0.52 * s, K.PURPLE, OUT, 4),
        K.circle(cx, cy + 0.08 * s, 0.3 * s, lens, OUT, 3),
        K.circle(cx - 0.1 * s, cy - 0.03 * s, 0.09 * s, K.WHITE, None),
        K.circle(cx - 0.8 * s, cy - 0.36 * s, 0.09 * s, K.PINK, None),
    ])


def sparkle(cx, cy, r, fill=K.YELLOW, sw=3):
    return K.star(cx, cy, r, r * 0.34, fill=fill, stroke=OUT, sw=sw, n=4)


def again_arrow(cx, cy, r, colour=K.WHITE, sw=10):
    """A circular arrow going round (cx, cy) clockwise, its head at the top pointing on."""
    start = (cx + r * 0.56, cy - r * 0.83)   # right of the top
    end = (cx - r * 0.2, cy - r * 0.98)     # left of it, most of a turn later
    arc = K.path(f"M{K.fmt(start[0])},{K.fmt(start[1])} A{K.fmt(r)},{K.fmt(r)} 0 1 1 "
                 f"{K.fmt(end[0])},{K.fmt(end[1])}", None, OUT, sw + 7)
    arc += K.path(f"M{K.fmt(start[0])},{K.fmt(start[1])} A{K.fmt(r)},{K.fmt(r)} 0 1 1 "
                  f"{K.fmt(end[0])},{K.fmt(end[1])}", None, colour, sw)
    hx, hy = end[0] - r * 0.2, cy - r
    half, length = r * 0.56, r * 0.66
    head = K.path(f"M{K.fmt(hx)},{K.fmt(hy - half)} L{K.fmt(hx + length)},{K.fmt(hy)} "
                  f"L{K.fmt(hx)},{K.fmt(hy + half)} Z", colour, OUT, 3.5)
    return arc + head


def open_book(cx, cy, s):
    """An open picture book in the book's colours: pink cover, cream pages, a star and a heart."""
    return "\n".join([
        K.path(f"M{K.fmt(cx - 1.1 * s)},{K.fmt(cy - 0.56 * s)} L{K.fmt(cx + 1.1 * s)},"
               f"{K.fmt(cy - 0.56 * s)} L{K.fmt(cx + 1.1 * s)},{K.fmt(cy + 0.74 * s)} "
               f"L{K.fmt(cx - 1.1 * s)},{K.fmt(cy + 0.74 * s)} Z", K.PINK, OUT, 4),
        K.path(f"M{K.fmt(cx)},{K.fmt(cy - 0.5 * s)} C{K.fmt(cx - 0.3 * s)},{K.fmt(cy - 0.72 * s)} "
               f"{K.fmt(cx - 0.7 * s)},{K.fmt(cy - 0.72 * s)} {K.fmt(cx - 0.98 * s)},"
               f"{K.fmt(cy - 0.6 * s)} L{K.fmt(cx - 0.98 * s)},{K.fmt(cy + 0.6 * s)} "
               f"C{K.fmt(cx - 0.7 * s)},{K.fmt(cy + 0.5 * s)} {K.fmt(cx - 0.3 * s)},"
               f"{K.fmt(cy + 0.5 * s)} {K.fmt(cx)},{K.fmt(cy + 0.66 * s)} Z", K.CREAM, OUT, 4),
        K.path(f"M{K.fmt(cx)},{K.fmt(cy - 0.5 * s)} C{K.fmt(cx + 0.3 * s)},{K.fmt(cy - 0.72 * s)} "
               f"{K.fmt(cx + 0.7 * s)},{K.fmt(cy - 0.72 * s)} {K.fmt(cx + 0.98 * s)},"
               f"{K.fmt(cy - 0.6 * s)} L{K.fmt(cx + 0.98 * s)},{K.fmt(cy + 0.6 * s)} "
               f"C{K.fmt(cx + 0.7 * s)},{K.fmt(cy + 0.5 * s)} {K.fmt(cx + 0.3 * s)},"
               f"{K.fmt(cy + 0.5 * s)} {K.fmt(cx)},{K.fmt(cy + 0.66 * s)} Z", K.CREAM, OUT, 4),
        K.star(cx - 0.5 * s, cy + 0.02 * s, 0.28 * s, fill=K.YELLOW, stroke=OUT, sw=2.5),
        K.heart(cx + 0.5 * s, cy + 0.02 * s, 0.24 * s, K.PINK, OUT, 2.5),
    ])


def bin_icon(cx, cy, s, fill=K.WHITE):
    """A rubbish bin about 1.3 s wide and 1.7 s tall, centred on (cx, cy)."""
    return "\n".join([
        K.rect(cx - 0.22 * s, cy - 0.92 * s, 0.44 * s, 0.2 * s, 0.08 * s, fill, OUT, 3.5),
        K.path(f"M{K.fmt(cx - 0.55 * s)},{K.fmt(cy - 0.5 * s)} L{K.fmt(cx + 0.55 * s)},"
               f"{K.fmt(cy - 0.5 * s)} L{K.fmt(cx + 0.44 * s)},{K.fmt(cy + 0.8 * s)} "
               f"L{K.fmt(cx - 0.44 * s)},{K.fmt(cy + 0.8 * s)} Z", fill, OUT, 4),
        K.rect(cx - 0.68 * s, cy - 0.76 * s, 1.36 * s, 0.26 * s, 0.1 * s, fill, OUT, 4),
        K.path(f"M{K.fmt(cx - 0.22 * s)},{K.fmt(cy - 0.26 * s)} L{K.fmt(cx - 0.18 * s)},"
               f"{K.fmt(cy + 0.56 * s)} M{K.fmt(cx)},{K.fmt(cy - 0.26 * s)} L{K.fmt(cx)},"
               f"{K.fmt(cy + 0.56 * s)} M{K.fmt(cx + 0.22 * s)},{K.fmt(cy - 0.26 * s)} "
               f"L{K.fmt(cx + 0.18 * s)},{K.fmt(cy + 0.56 * s)}", None, OUT, 3.5),
    ])


# --------------------------------------------------------------------------- buttons
def gallery_button():
    w = h = 130
    inner = framed_picture(33, 38, 64, 54, 9) + K.heart(92, 40, 13, K.PINK, OUT, 3.5)
    return w, h, round_button(w, h, K.PINK, inner)


def camera_button():
    w = h = 120
    return w, h, round_button(w, h, K.BLUE, camera(60, 62, 24) + sparkle(94, 34, 11))


def again_button():
    w = h = 110
    inner = again_arrow(55, 57, 27, sw=8) + K.star(55, 58, 13, fill=K.YELLOW, stroke=OUT, sw=3)
    return w, h, round_button(w, h, K.ORANGE, inner)


def book_button():
    w = h = 110
    return w, h, round_button(w, h, K.PURPLE, open_book(55, 56, 30))


def photo_remove():
    w = h = 100
    return w, h, round_button(w, h, "#e8707c", bin_icon(50, 52, 26))


def photo_export():
    w = h = 100
    inner = framed_picture(24, 40, 42, 36, 6)
    inner += K.path("M58,54 L72,40", None, OUT, 14) + K.path("M58,54 L72,40", None, K.WHITE, 7)
    inner += K.path("M64,30 L82,30 L82,48 Z", K.WHITE, OUT, 3.5)
    return w, h, round_button(w, h, K.TEAL, inner)


def photo_remove_confirm():
    """The remove button asking again: the same bin, with a tick to tap once more."""
    w = h = 100
    badge = K.circle(72, 72, 20, K.GREEN, OUT, 4) + tick([(62, 72), (70, 80), (84, 63)], 6)
    return w, h, round_button(w, h, "#e8707c", bin_icon(44, 48, 24) + badge)


def photo_restore():
    """Bring the removed photo back: a little picture rising out of the bin."""
    w = h = 100
    inner = bin_icon(50, 66, 18) + framed_picture(34, 16, 32, 26, 5)
    inner += K.path("M22,50 L22,30 M14,38 L22,28 L30,38", None, OUT, 10)
    inner += K.path("M22,50 L22,30 M14,38 L22,28 L30,38", None, K.WHITE, 5)
    return w, h, round_button(w, h, K.GREEN, inner)


def export_folder():
    """The folder a photo taken out flies into."""
    w, h = 120, 96
    back = K.path("M10,22 L10,86 L110,86 L110,30 L54,30 L46,18 L16,18 Z", K.ORANGE, OUT, 4)
    front = K.path("M10,40 L110,40 L104,86 L16,86 Z", K.YELLOW, OUT, 4)
    return w, h, back + framed_picture(30, 8, 56, 40, 6) + front


def export_failed():
    """On the folder when a photo could not be taken out."""
    w = h = 64
    return w, h, K.circle(32, 32, 27, K.RED, OUT, 4) + cross(32, 32, 11, 7)


add("Gallery_Button.png", gallery_button)
add("Camera_Button.png", camera_button)
add("Again_Button.png", again_button)
add("Book_Button.png", book_button)
add("Photo_Remove.png", photo_remove)
add("Photo_Export.png", photo_export)
add("Photo_Remove_Confirm.png", photo_remove_confirm)
add("Photo_Restore.png", photo_restore)
add("Export_Folder.png", export_folder)
add("Export_Failed.png", export_failed)


# ---------------------------------------------------------------------------- frames
FRAME_SMALL = (288, 224, 16)    # outer width, outer height, border: a 256 x 192 window
FRAME_LARGE = (816, 624, 24)    # a 768 x 576 window


def frame_border(w, h, b, fill_window=None):
    """A wooden frame whose window (b, b)-(w - b, h - b) is left clear unless fill_window is
    given; the border, inner line included, stays outside the window so none of it covers the
    picture shown there."""
    r = b * 0.7
    ring = (f"M{K.fmt(2)},{K.fmt(2 + r)} a{K.fmt(r)},{K.fmt(r)} 0 0 1 {K.fmt(r)},{K.fmt(-r)} "
            f"H{K.fmt(w - 2 - r)} a{K.fmt(r)},{K.fmt(r)} 0 0 1 {K.fmt(r)},{K.fmt(r)} "
            f"V{K.fmt(h - 2 - r)} a{K.fmt(r)},{K.fmt(r)} 0 0 1 {K.fmt(-r)},{K.fmt(r)} "
            f"H{K.fmt(2 + r)} a{K.fmt(r)},{K.fmt(r)} 0 0 1 {K.fmt(-r)},{K.fmt(-r)} Z "
            f"M{b},{b} V{h - b} H{w - b} V{b} Z")
    line = max(2, b // 8)
    bevel = max(3, b // 4)
    s = []
    if fill_window:
        s.append(K.rect(b, b, w - 2 * b, h - 2 * b, 0, fill_window, None))
    s += [
        K.path(ring, K.WOOD, None, extra='fill-rule="evenodd"'),
        # a lighter top and left, a darker bottom and right: the moulding catches the light
        K.path(f"M{line + 3},{line + 3} H{w - line - 3} L{w - b},{b} H{b} V{h - b} "
               f"L{line + 3},{h - line - 3} Z", "#e4ab74", None),
        K.path(f"M{w - line - 3},{h - line - 3} H{line + 3} L{b},{h - b} H{w - b} V{b} "
               f"L{w - line - 3},{line + 3} Z", K.WOOD_DARK, None, extra='opacity="0.55"'),
        # the inner lip, just outside the window
        K.path(f"M{b - bevel},{b - bevel} H{w - b + bevel} V{h - b + bevel} H{b - bevel} Z "
               f"M{b},{b} V{h - b} H{w - b} V{b} Z", K.WOOD_DARK, None,
               extra='fill-rule="evenodd"'),
        K.path(f"M{b - line},{b - line} H{w - b + line} V{h - b + line} H{b - line} Z "
               f"M{b},{b} V{h - b} H{w - b} V{b} Z", OUT, None, extra='fill-rule="evenodd"'),
        K.path(ring.split(" M")[0], None, OUT, 4),
    ]
    s.append(K.heart(w / 2, b * 0.5, b * 0.36, K.PINK, OUT, max(1.5, b / 9)))
    return "\n".join(s)


def photo_frame(size):
    w, h, b = size
    return w, h, frame_border(w, h, b)


add("Photo_Frame.png", lambda: photo_frame(FRAME_SMALL))
add("Photo_Frame_Large.png", lambda: photo_frame(FRAME_LARGE))


def gallery_empty():
    # The small frame's look at 420 x 330, filled with cream: a camera and sparkles that say
    # "your pictures will come here".
    w, h, b = 420, 330, 20
    s = [frame_border(w, h, b, fill_window=K.CREAM),
         K.rect(b + 16, b + 16, w - 2 * b - 32, h - 2 * b - 32, 18, None, K.PURPLE_LIGHT, 5,
                extra='stroke-dasharray="16 12"'),
         K.ellipse(w / 2, 244, 104, 14, "#f1e2c4", None),
         camera(w / 2, 162, 54),
         sparkle(310, 92, 20), sparkle(112, 108, 14, K.PINK), sparkle(322, 232, 11, K.BLUE),
         K.heart(104, 232, 14, K.PINK, OUT, 3)]
    return w, h, "\n".join(s)


add("Gallery_Empty.png", gallery_empty)


def photo_broken():
    # A photo that cannot be read: its little landscape torn in two, the halves drifted apart and
    # faded, on the cream of an empty frame. 4:3 like a photo, so the gallery frames it as one.
    w, h = 512, 384
    x0, y0, x1, y1 = 56, 52, 456, 332
    crack = [(262, y0), (236, 104), (284, 160), (232, 214), (278, 268), (248, y1)]
    left = [(x0, y0)] + crack + [(x0, y1)]
    right = [(x1, y0)] + crack + [(x1, y1)]

    def scene(clip):
        iw, ih = x1 - x0, y1 - y0
        return K.group("\n".join([
            K.rect(x0, y0, iw, ih, 0, "#d5e3ee", None),
            K.circle(x0 + iw * 0.26, y0 + ih * 0.3, ih * 0.13, "#f3e2a6", None),
            K.path(f"M{x0 - 2},{K.fmt(y0 + ih * 0.78)} C{K.fmt(x0 + iw * 0.3)},"
                   f"{K.fmt(y0 + ih * 0.45)} {K.fmt(x0 + iw * 0.6)},{K.fmt(y0 + ih * 0.5)} "
                   f"{x1 + 2},{K.fmt(y0 + ih * 0.62)} L{x1 + 2},{y1 + 2} L{x0 - 2},{y1 + 2} Z",
                   "#b8d8bf", None)]), extra=f'clip-path="url(#{clip})"')

    def piece(points, clip, turn, dx):
        d = K.poly_d(points)
        body = "\n".join([f'<defs><clipPath id="{clip}"><path d="{d}"/></clipPath></defs>',
                          scene(clip), K.path(d, None, K.OUT_SOFT, 6)])
        cx, cy = sum(p[0] for p in points) / len(points), (y0 + y1) / 2
        return K.group(body, f"translate({dx},0) rotate({turn} {K.fmt(cx)} {K.fmt(cy)})")

    s = [K.rect(0, 0, w, h, 0, K.CREAM, None),
         K.ellipse(w / 2, 352, 196, 14, "#f1e2c4", None),
         piece(left, "brokenLeft", -5, -14),
         piece(right, "brokenRight", 5, 14)]
    return w, h, "\n".join(s)


add("Photo_Broken.png", photo_broken)
add("Camera_Flash.png", lambda: (32, 32, '<rect width="32" height="32" fill="#ffffff"/>'))


# ----------------------------------------------------------------------- the gallery wall
def gallery_bg():
    s = [K.lin_grad("wall", [(0, "#fff0e6"), (1, "#ffe4ef")]),
         '<rect width="1024" height="768" fill="url(#wall)"/>']
    # a faint diamond lattice, quiet enough for the thumbnails in the middle
    for y in range(150, 600, 56):
        for x in range((y // 56) % 2 * 48, 1072, 96):
            s.append(K.path(f"M{x},{y - 9} L{x + 7},{y} L{x},{y + 9} L{x - 7},{y} Z", "#ffd9e6",
                            None))
    # the picture rail, with bunting hung from it
    s.append(K.rect(-10, 92, 1044, 18, 0, K.WOOD, OUT, 4))
    s.append(K.path("M-10,100 H1034", None, "#e4ab74", 4))
    # two swags of bunting, each flag hanging square to its string
    colours = [K.PINK, K.YELLOW, K.BLUE, K.GREEN, K.PURPLE, K.ORANGE]
    sag, top = 30, 14
    s.append(K.path(f"M-4,{top} Q256,{top + 2 * sag} 512,{top} Q768,{top + 2 * sag} 1028,{top}",
                    None, K.OUT_SOFT, 3))
    for i in range(14):
        x = 37 + i * 73.4
        u = (x % 512) / 512
        y = top + 4 * sag * u * (1 - u)                    # the quadratic swag at x
        slope = math.degrees(math.atan(4 * sag * (1 - 2 * u) / 512))
        flag = K.path("M-24,0 L24,0 L0,40 Z", colours[i % 6], OUT, 3)
        s.append(K.group(flag, f"translate({K.fmt(x)},{K.fmt(y)}) rotate({K.fmt(slope)})"))
    # wainscot, dado rail and floor
    s.append(f'<rect x="0" y="612" width="1024" height="156" fill="#d9c8ff"/>')
    for x in range(24, 1024, 170):
        s.append(K.rect(x, 640, 140, 66, 12, None, "#c4adf5", 4))
    s.append(K.rect(-10, 600, 1044, 16, 0, "#fff6e3", OUT, 4))
    s.append(f'<rect x="0" y="722" width="1024" height="46" fill="#e9b888"/>')
    s.append(K.path("M-10,722 H1034", None, OUT, 4))
    for x in range(60, 1024, 150):
        s.append(K.path(f"M{x},726 L{x - 20},768", None, "#d9a473", 4))
    return 1024, 768, "\n".join(s)


add("Gallery_Bg.png", gallery_bg)
