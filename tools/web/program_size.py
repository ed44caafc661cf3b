#!/usr/bin/env python3
"""Prints the size of the web program as a browser downloads it from a host that compresses:
each file's bytes and its gzip -9 bytes, and the two together.

    tools/web/program_size.py tattoo-studio.wasm tattoo-studio.js
"""
import gzip
import sys
from pathlib import Path

total = zipped = 0
for name in sys.argv[1:]:
    body = Path(name).read_bytes()
    z = len(gzip.compress(body, compresslevel=9, mtime=0))
    total += len(body)
    zipped += z
    print(f"program size: {Path(name).name} {len(body)} bytes, {z} gzip -9")
print(f"program size: together {total} bytes, {zipped} gzip -9")
