"""A small PNG reader and writer (zlib only): size, full decode for checks, and a
deterministic recompression that keeps the pixels exactly."""

import struct
import zlib

SIG = b"\x89PNG\r\n\x1a\n"


def chunks(data):
    if data[:8] != SIG:
        raise ValueError("not a PNG")
    pos = 8
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + n]
        (crc,) = struct.unpack(">I", data[pos + 8 + n:pos + 12 + n])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise ValueError("bad CRC in " + kind.decode("latin1"))
        yield kind, body
        pos += 12 + n
        if kind == b"IEND":
            return
    raise ValueError("no IEND")


def size(path):
    with open(path, "rb") as f:
        data = f.read(33)
    w, h = struct.unpack(">II", data[16:24])
    return w, h


def decode(path):
    """Returns (width, height, channels, rows of bytes). Supports 8-bit RGB/RGBA/grey/palette."""
    with open(path, "rb") as f:
        data = f.read()
    idat = b""
    ihdr = None
    for kind, body in chunks(data):
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    w, h, depth, ctype, _, _, interlace = ihdr
    if depth != 8 or interlace:
        raise ValueError("unsupported PNG layout")
    ch = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    raw = zlib.decompress(idat)
    stride = w * ch
    if len(raw) != h * (stride + 1):
        raise ValueError("wrong image data length")
    rows = []
    prev = bytearray(stride)
    for y in range(h):
        ft = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - ch] if i >= ch else 0
            b = prev[i]
            c = prev[i - ch] if i >= ch else 0
            if ft == 1:
                line[i] = (line[i] + a) & 255
            elif ft == 2:
                line[i] = (line[i] + b) & 255
            elif ft == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif ft == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pr = a if (pa <= pb and pa <= pc) else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 255
            elif ft != 0:
                raise ValueError("bad filter type")
        rows.append(bytes(line))
        prev = line
    return w, h, ch, rows


def drawn_box(w, h, ch, rows):
    """The smallest box (x0, y0, x1, y1), ends exclusive, that holds every pixel whose alpha is
    not zero, from decode()'s result; None for a clear picture. Without alpha, the whole picture."""
    if ch not in (2, 4):
        return 0, 0, w, h
    x0, y0, x1, y1 = w, h, 0, 0
    for y, row in enumerate(rows):
        alpha = row[ch - 1::ch]
        xs = [x for x, a in enumerate(alpha) if a]
        if xs:
            x0, x1 = min(x0, xs[0]), max(x1, xs[-1] + 1)
            y0, y1 = min(y0, y), max(y1, y + 1)
    return (x0, y0, x1, y1) if x1 > x0 else None


def _chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def recompress(src, dst):
    """Re-encodes the IDAT stream at zlib level 9 and drops ancillary chunks, keeping the
    pixels. Output depends only on the pixels."""
    with open(src, "rb") as f:
        data = f.read()
    keep = []
    idat = b""
    for kind, body in chunks(data):
        if kind == b"IDAT":
            idat += body
        elif kind in (b"IHDR", b"PLTE", b"tRNS"):
            keep.append((kind, body))
    raw = zlib.decompress(idat)
    comp = zlib.compress(raw, 9)
    out = SIG + b"".join(_chunk(k, b) for k, b in keep) + _chunk(b"IDAT", comp) + _chunk(b"IEND", b"")
    with open(dst, "wb") as f:
        f.write(out)
