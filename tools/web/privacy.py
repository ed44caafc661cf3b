#!/usr/bin/env python3
"""The privacy statement as the site's page: docs/PRIVACY.md made into privacy.html, plain HTML
that reads on a phone (one column, the device's width, large type, no script, nothing fetched).

    python3 tools/web/privacy.py docs/PRIVACY.md BUILD/privacy.html

Only what PRIVACY.md uses is understood: # and ## headings, paragraphs, "- " lists (a line
indented under an item goes on with it), **bold** and `code`. stamp.py calls page() for the web
build."""

import html
import re
import sys

STYLE = """body{margin:0 auto;max-width:40em;padding:1em 1.2em 3em;font:1.1rem/1.55 system-ui,
sans-serif;color:#2a2238;background:#fff6e3}h1{font-size:1.6rem;line-height:1.25}
h2{font-size:1.25rem;margin-top:1.6em}code{font-size:.95em;background:#f0e6d2;padding:0 .2em;
border-radius:3px;overflow-wrap:anywhere}li{margin:.3em 0}"""


def inline(text):
    out = html.escape(text, quote=False)
    out = re.sub(r"`([^`]+)`", r"<code>\1</code>", out)
    return re.sub(r"\*\*([^*]+)\*\*", r"<strong>\1</strong>", out)


def page(markdown):
    body, paragraph, items = [], [], []
    title = "Privacy"

    def flush():
        if paragraph:
            body.append("<p>" + inline(" ".join(paragraph)) + "</p>")
            paragraph.clear()
        if items:
            body.append("<ul>" + "".join(f"<li>{inline(i)}</li>" for i in items) + "</ul>")
            items.clear()

    for line in markdown.splitlines():
        stripped = line.strip()
        if not stripped:
            flush()
        elif line.startswith("## "):
            flush()
            body.append(f"<h2>{inline(line[3:].strip())}</h2>")
        elif line.startswith("# "):
            flush()
            title = line[2:].strip()
            body.append(f"<h1>{inline(title)}</h1>")
        elif line.startswith("- "):
            if paragraph:
                flush()
            items.append(stripped[2:])
        elif items and line.startswith("  "):
            items[-1] += " " + stripped
        else:
            paragraph.append(stripped)
    flush()
    return ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            f"<title>{html.escape(title)}</title>\n<style>{STYLE}</style>\n</head>\n<body>\n"
            + "\n".join(body) + "\n</body>\n</html>\n")


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    with open(argv[1], encoding="utf-8") as f:
        text = page(f.read())
    with open(argv[2], "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
