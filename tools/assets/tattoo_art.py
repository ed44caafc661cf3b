"""Pictures whose geometry the tracing and transfer depend on: outline pieces, complete
outlines, green guides, book pages, outline sheets and the paintable part pictures.

All design geometry is kept in design units (y up) and mapped into each picture by one SVG
matrix, so every line passes exactly through the tracing dots of its stroke."""

import math

import geometry as geo
import svgkit as K
from designs import DESIGNS, PARTS, PIECES, STROKES

BOARD_CENTRE = (341.28, 311.12)          # complete outline and green guide
SHEET_CENTRE = {k: (796.53, 323.10 - 25) for k in DESIGNS}
SHEET_CENTRE[6] = (776.57, 261.20)
PAPER_CENTRE = {1: (792.54, 303.13 - 25), 2: (792.54, 303.13 + 25), 3: (792.54, 303.13 - 25),
                4: (792.54, 303.13 + 25), 5: (792.54 + 30, 303.13 + 30), 6: (792.54, 303.13 - 25)}

LINE = 7.0          # outline line width on the board, pixels
SKIN_LINE = 3.2     # outline line width on the skin, pixels

# Which strokes are drawn as smooth curves (through every dot) and which as straight lines.
STRAIGHT = {1: {2}, 2: set(), 3: set(), 4: set(), 5: set(range(11)), 6: set(range(5))}

# Colours that the book pages use for each design's regions (from the in-game palette).
PAGE_COLOURS = [(225, 173, 0), (212, 43, 160), (37, 146, 231), (62, 210, 126), (132, 86, 219),
                (56, 198, 200), (160, 165, 15), (32, 89, 230), (16, 110, 16)]


def _segments(points, closed, straight):
    """Cubic segments [(c1, c2, p)] of a stroke, starting at points[0]."""
    n = len(points)
    segs = []
    count = n if closed else n - 1
    for i in range(count):
        p1, p2 = points[i], points[(i + 1) % n]
        if straight or n < 3:
            segs.append((p1, p2, p2))
            continue
        p0 = points[(i - 1) % n] if (closed or i > 0) else points[0]
        p3 = points[(i + 2) % n] if (closed or i + 2 < n) else points[-1]
        t = 0.5 / 3.0
        c1 = (p1[0] + (p2[0] - p0[0]) * t, p1[1] + (p2[1] - p0[1]) * t)
        c2 = (p2[0] - (p3[0] - p1[0]) * t, p2[1] - (p3[1] - p1[1]) * t)
        segs.append((c1, c2, p2))
    return segs


def _seg_d(start, segs, move=True):
    d = f"M{K.fmt(start[0])},{K.fmt(start[1])}" if move else f" L{K.fmt(start[0])},{K.fmt(start[1])}"
    for c1, c2, p in segs:
        d += (f" C{K.fmt(c1[0])},{K.fmt(c1[1])} {K.fmt(c2[0])},{K.fmt(c2[1])} "
              f"{K.fmt(p[0])},{K.fmt(p[1])}")
    return d


def stroke_d(k, j):
    closed, pts = STROKES[k][j]
    segs = _segments(pts, closed, j in STRAIGHT[k])
    return _seg_d(pts[0], segs) + (" Z" if closed else ""), [pts[0]] + [q for s in segs for q in s]


def _open_d(k, j, reverse=False, move=True):
    closed, pts = STROKES[k][j]
    pts = list(reversed(pts)) if reverse else list(pts)
    segs = _segments(pts, False, j in STRAIGHT[k])
    return _seg_d(pts[0], segs, move)


def region_paths(k):
    """Paths (in design units) of design k's regions, index-matched to geometry.design_regions,
    drawn along the same curves as the outline so fills meet the lines."""
    regions, _ = geo.design_regions(k)
    s = STROKES[k]
    out = []
    if k == 1:
        out = [stroke_d(1, 0)[0], stroke_d(1, 1)[0], stroke_d(1, 3)[0], stroke_d(1, 4)[0]]
        for polys, _ in regions[4:]:
            out.append(K.poly_d(polys[0]))
    elif k == 2:
        out = [stroke_d(2, 3)[0], stroke_d(2, 4)[0], stroke_d(2, 5)[0],
               _open_d(2, 0) + " Z " + _open_d(2, 1) + " Z"]
    elif k == 3:
        for a, b in ((0, 1), (2, 3), (4, 5), (6, 7), (8, 9)):
            out.append(_open_d(3, a) + _open_d(3, b, reverse=True, move=False) + " Z")
    elif k == 4:
        out = [_open_d(4, 1) + " Z", _open_d(4, 3) + " Z", _open_d(4, 5) + " Z"]
    elif k in (5, 6):
        for polys, _ in regions:
            out.append(" ".join(K.poly_d(p) for p in polys))
    assert len(out) == len(regions)
    return out


def _extent(points):
    return geo.bbox(points)


def design_control_points(k):
    pts = []
    for j in range(len(STROKES[k])):
        pts += stroke_d(k, j)[1]
    return pts


def _frame_around(centre, points, margin):
    """Picture size whose centre is `centre` and that holds every point with a margin."""
    hx = max(abs(p[0] - centre[0]) for p in points) + margin
    hy = max(abs(p[1] - centre[1]) for p in points) + margin
    w = 2 * math.ceil(hx)
    h = 2 * math.ceil(hy)
    return w, h


def _board_matrix(centre, w, h):
    # design (x, y) -> pixel (x - cx + w/2, cy - y + h/2)
    return f"matrix(1,0,0,-1,{K.fmt(w / 2 - centre[0])},{K.fmt(centre[1] + h / 2)})"


def outline_lines(k, strokes, colour, width, extra_lines=(), extra_width=None):
    body = []
    for j in strokes:
        d, _ = stroke_d(k, j)
        body.append(f'<path d="{d}" fill="none" stroke="{colour}" stroke-width="{K.fmt(width)}" '
                    f'stroke-linecap="round" stroke-linejoin="round"/>')
    for a, b in extra_lines:
        body.append(f'<path d="M{K.fmt(a[0])},{K.fmt(a[1])} L{K.fmt(b[0])},{K.fmt(b[1])}" '
                    f'fill="none" stroke="{colour}" stroke-width="{K.fmt(extra_width or width)}" '
                    f'stroke-linecap="round"/>')
    return "\n".join(body)


def outline_piece(k, j):
    centre = PIECES[k][j]
    pts = stroke_d(k, j)[1]
    w, h = _frame_around(centre, pts, LINE + 6)
    body = K.group(outline_lines(k, [j], K.INK, LINE), _board_matrix(centre, w, h))
    return w, h, body


def _all_board_points():
    pts = []
    for k in DESIGNS:
        pts += design_control_points(k)
    return pts


def complete_outline(k):
    pts = design_control_points(k)
    w, h = _frame_around(BOARD_CENTRE, pts, LINE + 6)
    body = K.group(outline_lines(k, range(len(STROKES[k])), K.INK, LINE),
                   _board_matrix(BOARD_CENTRE, w, h))
    return w, h, body


def green_guide(k):
    pts = design_control_points(k)
    w, h = _frame_around(BOARD_CENTRE, pts, 20)
    n = range(len(STROKES[k]))
    body = (outline_lines(k, n, "#8fe3a8", 22) + "\n" + outline_lines(k, n, "#3cc46e", 10) + "\n" +
            outline_lines(k, n, "#e9ffe9", 3))
    return w, h, K.group(body, _board_matrix(BOARD_CENTRE, w, h))


# ---------------------------------------------------------------- the tattoo on the skin

_FIT = {}


def skin_fit(k):
    if k not in _FIT:
        _FIT[k] = geo.fit_design(k)
    return _FIT[k]


def skin_point(k, p):
    (m, sc, dc), _ = skin_fit(k)
    return geo.apply(m, sc, dc, p)


def _skin_matrix(k, centre, w, h):
    (m, sc, dc), _ = skin_fit(k)
    a, b = m.real, m.imag
    e = -a * sc.real + b * sc.imag + dc.real - centre[0] + w / 2
    f = b * sc.real + a * sc.imag - dc.imag + centre[1] + h / 2
    return f"matrix({K.fmt(a)},{K.fmt(-b)},{K.fmt(-b)},{K.fmt(-a)},{K.fmt(e)},{K.fmt(f)})"


def skin_scale(k):
    return abs(skin_fit(k)[0][0])


def skin_control_points(k):
    return [skin_point(k, p) for p in design_control_points(k)]


def skin_extent(k):
    return _extent(skin_control_points(k))


def outline_sheet(k, faint):
    centre = SHEET_CENTRE[k]
    pts = skin_control_points(k)
    w, h = _frame_around(centre, pts, 14)
    s = skin_scale(k)
    _, extra = geo.design_regions(k)
    colour = K.INK if faint else "#4a3fc9"
    lines = outline_lines(k, range(len(STROKES[k])), colour, SKIN_LINE / s, extra, SKIN_LINE * 0.7 / s)
    body = K.group(lines, _skin_matrix(k, centre, w, h))
    if not faint:
        # Stencil ink bleeds a little: a soft halo makes the sheet read as a transfer.
        halo = outline_lines(k, range(len(STROKES[k])), "#b9b2ff", SKIN_LINE * 2.6 / s)
        body = K.group(halo, _skin_matrix(k, centre, w, h), opacity=0.55) + "\n" + body
    return w, h, body


def part_picture(k, j):
    """Part j (0-based) of design k: a white shape centred at its part position."""
    regions, _ = geo.design_regions(k)
    _, region_for_part = skin_fit(k)
    ri = region_for_part[j]
    centre = PARTS[k][j]
    polys = regions[ri][0]
    # The curve's control points bound the filled shape.
    pts = [skin_point(k, p) for poly in polys for p in poly]
    if k in (2, 3, 4) or (k == 1 and ri < 4):
        pts = skin_region_control_points(k, ri)
    w, h = _frame_around(centre, pts, 3)
    d = region_paths(k)[ri]
    s = skin_scale(k)
    body = (f'<path d="{d}" fill="#fbfbfb" stroke="#d9d6df" stroke-width="{K.fmt(1.4 / s)}" '
            f'stroke-linejoin="round" fill-rule="nonzero"/>')
    return w, h, K.group(body, _skin_matrix(k, centre, w, h))


def skin_region_control_points(k, ri):
    if k == 1:
        j = [0, 1, 3, 4][ri]
        return [skin_point(k, p) for p in stroke_d(k, j)[1]]
    if k == 2:
        js = [[3], [4], [5], [0, 1]][ri]
    elif k == 3:
        js = [[0, 1], [2, 3], [4, 5], [6, 7], [8, 9]][ri]
    else:
        js = [[1], [3], [5]][ri]
    return [skin_point(k, p) for j in js for p in stroke_d(k, j)[1]]


def tattoo_coloured(k, box_w, box_h, line_w=4.0):
    """Design k coloured in, fitted into a box (used by the book pages). Returns SVG body."""
    pts = design_control_points(k)
    x0, y0, x1, y1 = _extent(pts)
    s = min((box_w - 20) / (x1 - x0), (box_h - 20) / (y1 - y0))
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    mat = (f"matrix({K.fmt(s)},0,0,{K.fmt(-s)},{K.fmt(box_w / 2 - s * cx)},"
           f"{K.fmt(box_h / 2 + s * cy)})")
    fills = []
    for i, d in enumerate(region_paths(k)):
        r, g, b = PAGE_COLOURS[(i * 3 + k) % len(PAGE_COLOURS)]
        fills.append(f'<path d="{d}" fill="rgb({r},{g},{b})" stroke="none"/>')
    _, extra = geo.design_regions(k)
    lines = outline_lines(k, range(len(STROKES[k])), K.INK, line_w / s, extra, line_w * 0.7 / s)
    return K.group("\n".join(fills) + "\n" + lines, mat)


def board_extent():
    pts = _all_board_points()
    return _extent(pts)
