#!/usr/bin/env python3
"""Writes the particle definition fixtures of tests/engine/scene/particle_test.cpp.

    python3 tests/data/particles/make_fixtures.py

Standard library only; the output is the same bytes on every run.
"""

import base64
import gzip
import os
import plistlib
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(w, h, rgba=(255, 255, 255, 255)):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = b"".join(b"\0" + bytes(rgba) * w for _ in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def gz(data):
    return gzip.compress(data, mtime=0)


def b64(data, wrap=None):
    text = base64.b64encode(data).decode()
    if wrap:
        text = "\n".join(text[i:i + wrap] for i in range(0, len(text), wrap))
    return text


# A still emitter: every particle sits on the emitter for a second, 10 units wide, white.
STILL = {
    "maxParticles": ("integer", "5"), "duration": ("real", "-1"), "emitterType": ("integer", "0"),
    "particleLifespan": ("real", "1"), "speed": ("real", "0"), "angle": ("real", "90"),
    "startParticleSize": ("real", "10"), "finishParticleSize": ("real", "-1"),
    "startColorRed": ("real", "1"), "startColorGreen": ("real", "1"), "startColorBlue": ("real", "1"),
    "startColorAlpha": ("real", "1"), "finishColorRed": ("real", "1"),
    "finishColorGreen": ("real", "1"), "finishColorBlue": ("real", "1"),
    "finishColorAlpha": ("real", "1"), "emissionRate": ("real", "5"),
    "blendFuncSource": ("integer", "1"), "blendFuncDestination": ("integer", "771"),
    "textureFileName": ("string", "fixture_dot.png"),
}


def plist(entries):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
           '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           '<plist version="1.0">', "<dict>"]
    for key, (kind, value) in entries.items():
        out.append(f"\t<key>{key}</key>")
        out.append(f"\t<{kind}/>" if kind in ("true", "false") else f"\t<{kind}>{value}</{kind}>")
    out += ["</dict>", "</plist>", ""]
    return "\n".join(out).encode()


def variant(**changes):
    e = dict(STILL)
    for k, v in changes.items():
        if v is None:
            e.pop(k, None)
        else:
            e[k] = v
    return plist(e)


def deep_xml(levels):
    """The still definition with an array nested `levels` deep under a key of its own."""
    nested = "<array>" * levels + "</array>" * levels
    return plist(dict(STILL, nested=("array", nested[len("<array>"):-len("</array>")])))


def binary_plist(objects, top=0):
    """A binary property list of ready-made objects (bytes each); 2-byte offsets and references."""
    body = b"bplist00"
    offsets = []
    for o in objects:
        offsets.append(len(body))
        body += o
    table = len(body)
    body += b"".join(struct.pack(">H", at) for at in offsets)
    return body + bytes(6) + bytes([2, 2]) + struct.pack(">QQQ", len(objects), top, table)


def binary_array(refs):
    count = bytes([0xA0 | len(refs)]) if len(refs) < 15 else bytes([0xAF, 0x11]) + struct.pack(">H", len(refs))
    return count + b"".join(struct.pack(">H", r) for r in refs)


def deep_binary(levels):
    """Arrays nested `levels` deep, each holding the next, the innermost empty."""
    return binary_plist([binary_array([i + 1]) for i in range(levels - 1)] + [binary_array([])])


def binary_still():
    values = {k: int(v) if kind == "integer" else float(v) if kind == "real" else v
              for k, (kind, v) in STILL.items()}
    return plistlib.dumps(values, fmt=plistlib.FMT_BINARY, sort_keys=True)


DOT = png(4, 4)
FILES = {
    "fixture_dot.png": DOT,
    # Valid ones.
    "still.plist": plist(STILL),
    "embedded_gzip.plist": variant(textureFileName=("string", "embedded_gzip.png"),
                                   textureImageData=("string", b64(gz(DOT), wrap=40))),
    "embedded_zlib_data.plist": variant(textureFileName=None,
                                        textureImageData=("data", b64(zlib.compress(DOT)))),
    # Numbers as strings, a radius emitter circling between 50 and 10 units, no emission rate.
    "radius_strings.plist": variant(
        maxParticles=("string", " 20 "), emitterType=("string", "1"), emissionRate=None,
        particleLifespan=("string", "2.0"), maxRadius=("string", "50"), minRadius=("integer", "10"),
        rotatePerSecond=("real", "90"), angleVariance=("real", "180"),
        autoRemoveOnFinish=("string", "true"), duration=("integer", "1")),
    # The still definition as a binary property list.
    "binary_still.plist": binary_still(),
    # Malformed ones: each must give a system that emits nothing.
    "not_a_plist.plist": b'<?xml version="1.0"?>\n<html><body>particles</body></html>\n',
    "not_xml.plist": b"maxParticles = 50; textureFileName = dot.png\n",
    "garbage.plist": bytes((i * 73 + 41) % 256 for i in range(600)),
    "binary_garbage.plist": b"bplist00" + bytes((i * 151 + 7) % 256 for i in range(300)),
    "truncated.plist": plist(STILL)[:300],
    "root_array.plist": b'<?xml version="1.0"?>\n<plist version="1.0"><array><integer>5</integer>'
                        b"</array></plist>\n",
    "missing_max.plist": variant(maxParticles=None),
    "max_not_number.plist": variant(maxParticles=("string", "lots")),
    "absurd_max.plist": variant(maxParticles=("integer", "4000000000")),
    "zero_max.plist": variant(maxParticles=("integer", "0")),
    "bad_emitter_type.plist": variant(emitterType=("integer", "7")),
    "no_texture.plist": variant(textureFileName=None),
    "bad_base64.plist": variant(textureImageData=("string", "H4sI!!not*base64%%")),
    "bad_gzip.plist": variant(textureImageData=("string", b64(b"\x1f\x8b\x08\x00" + bytes(range(40))))),
    "truncated_gzip.plist": variant(textureImageData=("string", b64(gz(DOT)[:30]))),
    "gzip_not_png.plist": variant(textureImageData=("string", b64(gz(b"this is no picture" * 8)))),
    "missing_texture_file.plist": variant(textureFileName=("string", "no_such_picture.png")),
    # Nested far deeper than any definition needs (the readers build and free trees recursively).
    "deep_xml.plist": deep_xml(2000),
    "deep_binary.plist": deep_binary(2000),
}


def main():
    for name, data in FILES.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
