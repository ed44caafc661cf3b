"""Plane geometry for the tattoo designs: regions that can be painted, and the fit that lays a
design onto the skin so that its regions sit where the game centres the part pictures.

Coordinates are design units with y up, as the game places sprites.
"""

import math

from designs import PARTS, STROKES


def bbox(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def centre_of(polys):
    x0, y0, x1, y1 = bbox([p for poly in polys for p in poly])
    return (x0 + x1) / 2, (y0 + y1) / 2


def clip_half_plane(poly, nx, ny, c):
    """Keeps the part of poly where nx*x + ny*y <= c (Sutherland-Hodgman, one edge)."""
    out = []
    n = len(poly)
    for i in range(n):
        a = poly[i]
        b = poly[(i + 1) % n]
        da = nx * a[0] + ny * a[1] - c
        db = nx * b[0] + ny * b[1] - c
        if da <= 0:
            out.append(a)
        if (da < 0 < db) or (db < 0 < da):
            t = da / (da - db)
            out.append((a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])))
    return out


def principal_axis(poly):
    cx = sum(p[0] for p in poly) / len(poly)
    cy = sum(p[1] for p in poly) / len(poly)
    sxx = sum((p[0] - cx) ** 2 for p in poly)
    syy = sum((p[1] - cy) ** 2 for p in poly)
    sxy = sum((p[0] - cx) * (p[1] - cy) for p in poly)
    ang = 0.5 * math.atan2(2 * sxy, sxx - syy)
    return math.cos(ang), math.sin(ang)


def slice_polygon(poly, count):
    """Cuts poly into count slabs across its long axis; returns (slabs, cut segments)."""
    ax, ay = principal_axis(poly)
    proj = [ax * p[0] + ay * p[1] for p in poly]
    lo, hi = min(proj), max(proj)
    slabs, cuts = [], []
    for i in range(count):
        a = lo + (hi - lo) * i / count
        b = lo + (hi - lo) * (i + 1) / count
        piece = clip_half_plane(poly, ax, ay, b)
        piece = clip_half_plane(piece, -ax, -ay, -a)
        if len(piece) >= 3:
            slabs.append(piece)
        if i > 0:
            # The cut line, clipped to the polygon's extent along the other axis.
            pts = [p for p in piece if abs(ax * p[0] + ay * p[1] - a) < 1e-6]
            if len(pts) >= 2:
                pts.sort(key=lambda p: -ay * p[0] + ax * p[1])
                cuts.append((pts[0], pts[-1]))
    return slabs, cuts


def band(stroke_a, stroke_b):
    """The area between two roughly parallel open strokes."""
    return list(stroke_a) + list(reversed(stroke_b))


def thick_line(points, half_width):
    """A ribbon of the given half width around an open polyline (mitred joins)."""
    left, right = [], []
    n = len(points)
    for i in range(n):
        p = points[i]
        if i == 0:
            dx, dy = points[1][0] - p[0], points[1][1] - p[1]
        elif i == n - 1:
            dx, dy = p[0] - points[i - 1][0], p[1] - points[i - 1][1]
        else:
            dx = points[i + 1][0] - points[i - 1][0]
            dy = points[i + 1][1] - points[i - 1][1]
        ln = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / ln, dx / ln
        left.append((p[0] + nx * half_width, p[1] + ny * half_width))
        right.append((p[0] - nx * half_width, p[1] - ny * half_width))
    return left + list(reversed(right))


def design_regions(k):
    """The paintable regions of design k, as lists of polygons, and the extra separator
    lines (pairs of points) that the skin outline draws between touching regions.

    Each entry is (polygons, fixed_part) where fixed_part, when not None, forces which
    part number (from 1) the region becomes."""
    s = [dots for closed, dots in STROKES[k]]
    regions, extra = [], []
    if k == 1:
        body = s[2]
        trunk = [body[1], body[2], body[3], body[4], body[7]]
        left_antenna = [body[4], body[5], body[6], body[7]]
        right_antenna = [body[7], body[8], body[0], body[1]]
        for poly in (s[0], s[1], s[3], s[4], trunk, left_antenna, right_antenna):
            regions.append(([poly], None))
        extra += [(body[4], body[7]), (body[7], body[1])]
    elif k == 2:
        for idx in (3, 4, 5):
            regions.append(([s[idx]], None))
        regions.append(([s[0], s[1]], None))
        extra += [(s[0][-1], s[0][0]), (s[1][-1], s[1][0])]
    elif k == 3:
        for a, b in ((0, 1), (2, 3), (4, 5)):
            regions.append(([band(s[a], s[b])], None))
            extra += [(s[a][0], s[b][0]), (s[a][-1], s[b][-1])]
        regions.append(([band(s[6], s[7])], 1))
        regions.append(([band(s[8], s[9])], 2))
        for a, b in ((6, 7), (8, 9)):
            extra += [(s[a][0], s[b][0]), (s[a][-1], s[b][-1])]
    elif k == 4:
        for idx in (1, 3, 5):
            regions.append(([s[idx]], None))
            extra.append((s[idx][-1], s[idx][0]))
    elif k == 5:
        for idx, count in ((0, 2), (1, 2), (2, 3), (3, 4)):
            slabs, cuts = slice_polygon(s[idx], count)
            for slab in slabs:
                regions.append(([slab], None))
            extra += cuts
        for idx in range(4, 11):
            regions.append(([thick_line(s[idx], 7.0)], None))
    elif k == 6:
        for poly in s:
            regions.append(([poly], None))
    assert len(regions) == len(PARTS[k]), (k, len(regions), len(PARTS[k]))
    return regions, extra


def procrustes(src, dst):
    """Similarity (scale, angle, translation) that best maps src points onto dst."""
    n = len(src)
    sc = complex(sum(p[0] for p in src) / n, sum(p[1] for p in src) / n)
    dc = complex(sum(p[0] for p in dst) / n, sum(p[1] for p in dst) / n)
    num = 0j
    den = 0.0
    for a, b in zip(src, dst):
        za = complex(*a) - sc
        zb = complex(*b) - dc
        num += zb * za.conjugate()
        den += abs(za) ** 2
    m = num / den
    return m, sc, dc


def apply(m, sc, dc, p):
    z = m * (complex(*p) - sc) + dc
    return (z.real, z.imag)


def assign(src, dst, fixed):
    """Cheap assignment: greedy, then pairwise swaps until no swap helps."""
    n = len(src)
    order = list(range(n))
    cost = lambda i, j: (src[i][0] - dst[j][0]) ** 2 + (src[i][1] - dst[j][1]) ** 2
    taken = {}
    free_parts = set(range(n))
    for i, f in enumerate(fixed):
        if f is not None:
            taken[i] = f - 1
            free_parts.discard(f - 1)
    pairs = sorted((cost(i, j), i, j) for i in range(n) if i not in taken for j in free_parts)
    for c, i, j in pairs:
        if i not in taken and j in free_parts:
            taken[i] = j
            free_parts.discard(j)
    order = [taken[i] for i in range(n)]
    improved = True
    while improved:
        improved = False
        for a in range(n):
            for b in range(a + 1, n):
                if fixed[a] is not None or fixed[b] is not None:
                    continue
                before = cost(a, order[a]) + cost(b, order[b])
                after = cost(a, order[b]) + cost(b, order[a])
                if after < before - 1e-9:
                    order[a], order[b] = order[b], order[a]
                    improved = True
    return order


def fit_design(k):
    """Returns (transform, region_for_part): transform maps traced design coordinates onto the
    skin; region_for_part[j] is the index of the region that becomes part j + 1."""
    regions, _ = design_regions(k)
    centres = [centre_of(polys) for polys, _ in regions]
    fixed = [f for _, f in regions]
    parts = PARTS[k]
    best = None
    pc = centre_of([parts])
    dc = centre_of([centres])
    x0, y0, x1, y1 = bbox(centres)
    px0, py0, px1, py1 = bbox(parts)
    scale0 = max(px1 - px0, py1 - py0) / max(x1 - x0, y1 - y0)
    for deg in range(-60, 61, 10):
        m = scale0 * complex(math.cos(math.radians(deg)), math.sin(math.radians(deg)))
        sc, dcc = complex(*dc), complex(*pc)
        for _ in range(30):
            moved = [apply(m, sc, dcc, c) for c in centres]
            order = assign(moved, parts, fixed)
            m, sc, dcc = procrustes(centres, [parts[o] for o in order])
            # Keep the tattoo upright-ish: a child compares it with the book page.
            ang = math.degrees(math.atan2(m.imag, m.real))
            if abs(ang) > 35:
                m = abs(m) * complex(math.cos(math.radians(math.copysign(35, ang))),
                                     math.sin(math.radians(math.copysign(35, ang))))
        moved = [apply(m, sc, dcc, c) for c in centres]
        order = assign(moved, parts, fixed)
        err = sum((moved[i][0] - parts[order[i]][0]) ** 2 + (moved[i][1] - parts[order[i]][1]) ** 2
                  for i in range(len(order)))
        key = (round(err, 6), deg)
        if best is None or key < best[0]:
            best = (key, (m, sc, dcc), order)
    _, transform, order = best
    region_for_part = [None] * len(order)
    for region_index, part_index in enumerate(order):
        region_for_part[part_index] = region_index
    return transform, region_for_part
