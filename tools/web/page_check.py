#!/usr/bin/env python3
"""Checks the page scripts (platform/web/page/*.js) against the host, before any browser runs:
each file parses (node --check), every page function the host calls (PageScript.cpp) is defined
by a page script, and every entry point a page script calls (Module._ts_web_*, ccall's
"ts_web_*") is declared in WebEntryPoints.h and defined in WebHost.cpp. A name changed on one
side only would otherwise be found by the browser test at the one tap that reaches it.

    tools/web/page_check.py [--web platform/web]
"""
import argparse
import re
import subprocess
import sys
from pathlib import Path

ap = argparse.ArgumentParser()
ap.add_argument("--web", default=Path(__file__).resolve().parents[2] / "platform" / "web",
                type=Path)
web = ap.parse_args().web
scripts = sorted((web / "page").glob("*.js"))
faults = []

for js in scripts:
    run = subprocess.run(["node", "--check", str(js)], capture_output=True, text=True)
    if run.returncode != 0:
        faults.append(f"{js.name} does not parse:\n{run.stderr.strip()}")

texts = {js.name: js.read_text() for js in scripts}
# Module.tsX = ... at the start of a line: the page's objects and functions, by file.
defined = {}
for name, text in texts.items():
    for m in re.finditer(r"^Module\.(ts\w+)\s*=", text, re.M):
        defined[m.group(1)] = name

host_calls = (web / "PageScript.cpp").read_text()
for m in sorted(set(re.findall(r"Module\.(ts\w+)(?:\.(\w+))?\s*\(", host_calls))):
    obj, member = m
    if obj not in defined:
        faults.append(f"PageScript.cpp calls Module.{obj}, which no page script defines")
    elif member and not re.search(rf"^\s*{member}\s*:", texts[defined[obj]], re.M):
        faults.append(f"PageScript.cpp calls Module.{obj}.{member}, which {defined[obj]} "
                      "does not offer")

declared = set(re.findall(r"\b(ts_web_\w+)\s*\(", (web / "WebEntryPoints.h").read_text()))
kept = set(re.findall(r"EMSCRIPTEN_KEEPALIVE\s+[\w\s\*]+?\b(ts_web_\w+)\s*\(",
                      (web / "WebHost.cpp").read_text()))
called = set()
for name, text in list(texts.items()) + [("PageScript.cpp", host_calls)]:
    for entry in re.findall(r"Module\._(ts_web_\w+)|ccall\(\s*\"(ts_web_\w+)\"", text):
        called.add((name, entry[0] or entry[1]))
for name, entry in sorted(called):
    if entry not in declared:
        faults.append(f"{name} calls {entry}, which WebEntryPoints.h does not declare")
for entry in sorted(declared - kept):
    faults.append(f"WebEntryPoints.h declares {entry}, which WebHost.cpp does not define "
                  "as EMSCRIPTEN_KEEPALIVE")

if faults:
    print("page scripts: " + "\n".join(faults), file=sys.stderr)
    sys.exit(1)
print(f"page scripts: {len(scripts)} files parse; {len(defined)} page functions, "
      f"{len(declared)} entry points agree with the host")
