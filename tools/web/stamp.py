#!/usr/bin/env python3
"""Makes a web build folder a site: copies the page's own files (web/: the manifest, the icons)
next to the program and the asset packages, and writes the build's id into the page
(index.html) and the service worker (sw.js), which names its cache after it (docs/web.md).

    python3 tools/web/stamp.py --web web --build BUILD [--privacy docs/PRIVACY.md] [--salt TEXT]

The id is a hash of everything the site serves, so a new build of any file is a new id, and the
same files give the same id. --salt makes another id from the same files (the browser test's
second build). The page gets the packages to stream and what each screen needs (BUILD/gen/
packages.json, from packages.py); the service worker gets every file with its SHA-256, so it
keeps only files of its own build. BUILD/gen/site-files.txt lists the site's files, those a
static host serves. --privacy writes the privacy statement as the site's privacy.html
(privacy.py), served and cached with the rest.
"""

import argparse
import hashlib
import json
import os
import shutil
import sys

import privacy

PLACEHOLDER = "/*BUILD*/null"
PROGRAM = ["tattoo-studio.js", "tattoo-studio.wasm"]
# The page's own files, copied from web/.
COPIED = ["manifest.webmanifest", "icons/icon-192.png", "icons/icon-512.png", "icons/turn-me.svg"]


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def as_script(value):
    # JSON inside a <script>: nothing in it may close the element.
    return json.dumps(value, ensure_ascii=False, separators=(",", ":")).replace("<", "\\u003c")


def fill(template_path, value):
    with open(template_path, encoding="utf-8") as f:
        text = f.read()
    if text.count(PLACEHOLDER) != 1:
        sys.exit(f"tools/web/stamp.py: {template_path} needs exactly one {PLACEHOLDER}")
    return text.replace(PLACEHOLDER, as_script(value))


def write(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--web", required=True, help="the page's sources (web/ of the tree)")
    ap.add_argument("--build", required=True, help="the web build folder")
    ap.add_argument("--salt", default="", help="text that makes a different id")
    ap.add_argument("--privacy", help="the privacy statement (docs/PRIVACY.md)")
    args = ap.parse_args()
    build = args.build
    pages = []
    if args.privacy:
        with open(args.privacy, encoding="utf-8") as f:
            write(os.path.join(build, "privacy.html"), privacy.page(f.read()))
        pages.append("privacy.html")

    for name in COPIED:
        os.makedirs(os.path.dirname(os.path.join(build, name)), exist_ok=True)
        shutil.copyfile(os.path.join(args.web, name), os.path.join(build, name))
    with open(os.path.join(build, "gen", "packages.json"), encoding="utf-8") as f:
        table = json.load(f)
    packs = [p["url"] for p in table["packages"]]
    for name in PROGRAM + packs:
        if not os.path.isfile(os.path.join(build, name)):
            sys.exit(f"tools/web/stamp.py: {name} is missing in {build}")

    # Every input of the site, the templates included: any change is a new id.
    inputs = [(n, os.path.join(build, n)) for n in PROGRAM + COPIED + pages + packs]
    inputs += [("template:" + n, os.path.join(args.web, n)) for n in ("index.html", "sw.js")]
    h = hashlib.sha256(args.salt.encode("utf-8"))
    for name, path in inputs:
        h.update(f"{name}\0{sha256(path)}\n".encode("utf-8"))
    build_id = h.hexdigest()[:16]

    page = {
        "id": build_id,
        "program": {"url": "tattoo-studio.wasm",
                    "bytes": os.path.getsize(os.path.join(build, "tattoo-studio.wasm"))},
        # The page checks each package against its SHA-256 before it mounts it.
        "packages": [dict({k: p[k] for k in ("name", "url", "bytes")},
                          sha256=sha256(os.path.join(build, p["url"])))
                     for p in table["packages"]],
        "screens": table["screens"],
        "parts": table["parts"],
        "near": table["near"],
    }
    write(os.path.join(build, "index.html"), fill(os.path.join(args.web, "index.html"), page))

    served = ["index.html"] + PROGRAM + COPIED + pages + packs
    worker = {"id": build_id,
              "files": [{"url": n, "sha256": sha256(os.path.join(build, n)),
                         "bytes": os.path.getsize(os.path.join(build, n))} for n in served]}
    write(os.path.join(build, "sw.js"), fill(os.path.join(args.web, "sw.js"), worker))
    # The site's files, one a line: what a static host gets (the web build's dist target).
    write(os.path.join(build, "gen", "site-files.txt"), "\n".join(served + ["sw.js"]) + "\n")
    print(f"web build {build_id}: {len(served)} files, "
          f"{sum(f['bytes'] for f in worker['files'])} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
