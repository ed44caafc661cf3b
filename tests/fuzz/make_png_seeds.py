#!/usr/bin/env python3
"""Writes the PNG seed corpus: tiny pictures of every colour type and bit depth the decoder
reads, with and without transparency and interlacing, so the fuzzer starts from each path."""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, depth, colour, rows, interlace=0, extra=b""):
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    raw = b"".join(b"\x00" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def main(out):
    os.makedirs(out, exist_ok=True)
    seeds = {
        "grey1.png": png(8, 2, 1, 0, [b"\xaa", b"\x55"]),
        "grey8_trns.png": png(2, 2, 8, 0, [b"\x00\xff", b"\x80\x40"],
                              extra=chunk(b"tRNS", b"\x00\x80")),
        "grey16.png": png(2, 1, 16, 0, [b"\x12\x34\xff\xff"]),
        "rgb8.png": png(2, 2, 8, 2, [b"\xff\x00\x00\x00\xff\x00", b"\x00\x00\xff\xff\xff\xff"]),
        "rgb16.png": png(1, 1, 16, 2, [b"\x01\x02\x03\x04\x05\x06"]),
        "palette4_trns.png": png(4, 1, 4, 3, [b"\x01\x23"],
                                 extra=chunk(b"PLTE", bytes(range(12))) +
                                 chunk(b"tRNS", b"\x00\xff")),
        "grey_alpha8.png": png(1, 2, 8, 4, [b"\x80\xff", b"\x10\x00"]),
        "rgba8.png": png(2, 1, 8, 6, [b"\xff\x00\x00\x80\x00\xff\x00\xff"]),
        "rgba8_interlaced.png": png(1, 1, 8, 6, [b"\x10\x20\x30\x40"], interlace=1),
        "rgba16.png": png(1, 1, 16, 6, [b"\xff\xff\x00\x00\x00\x00\x80\x00"]),
        # IHDR must come first: one back end once read past a private chunk ahead of it.
        "chunk_before_ihdr.png": b"\x89PNG\r\n\x1a\n" + chunk(b"abCD", b"\x01\x02\x03") +
                                 png(1, 1, 8, 6, [b"\x10\x20\x30\x40"])[8:],
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "png"))
