#!/usr/bin/env python3
"""Decodes every shipped praise with an open speech recogniser (pocketsphinx, US English model,
open vocabulary) and fails when fewer than MIN_WORDS of the praise's words are heard. It prints
each phrase as heard: a synthetic voice that a recogniser cannot follow is one a small child
struggles with too, and the printout says which phrase to work on.

Exit status: 0 when enough words are heard, 1 when not, 77 when pocketsphinx, its en-us model or
sox is missing (the test is then skipped, with the reason printed)."""

import argparse
import collections
import concurrent.futures as cf
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import names as N  # noqa: E402

MIN_WORDS = 22
MODEL = "/usr/share/pocketsphinx/model/en-us"
SKIP = 77


def words(text):
    return re.findall(r"[a-z']+", text.lower())


def heard(mp3, tmp, music=None):
    # The recogniser's model is trained on 16 kHz mono speech. Half a second of silence around
    # the sound lets its noise estimate settle before the first word, as it would in a room.
    wav = os.path.join(tmp, os.path.basename(mp3) + ".wav")
    if music:
        # As the game plays it: the praise at full volume over the music at its volume while a
        # praise sounds; sox -m sums the inputs at the given volumes.
        path, volume = music
        mixed = wav + ".mix.wav"
        subprocess.run(["sox", "-R", "-m", "-v", "1", mp3, "-v", f"{volume:.4f}", path, mixed,
                        "trim", "0", str(float(subprocess.run(["soxi", "-D", mp3], check=True,
                                                              capture_output=True, text=True).stdout))],
                       check=True, capture_output=True)
        mp3 = mixed
    subprocess.run(["sox", "-R", mp3, "-r", "16000", "-c", "1", "-b", "16", wav, "pad", "0.5", "0.5"],
                   check=True, capture_output=True)
    out = subprocess.run(["pocketsphinx_continuous", "-infile", wav, "-logfn", "/dev/null"],
                         check=True, capture_output=True, text=True).stdout
    return " ".join(line.strip() for line in out.splitlines() if line.strip())


def recognised(expected, got):
    """How many of the expected words were heard, each heard word counted once."""
    left = collections.Counter(words(got))
    n = 0
    for w in words(expected):
        if left[w] > 0:
            left[w] -= 1
            n += 1
    return n


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--assets", default=os.path.join(HERE, "..", "..", "assets"))
    ap.add_argument("-j", "--jobs", type=int, default=min(4, os.cpu_count() or 2))
    ap.add_argument("--over-music", type=float, metavar="VOLUME",
                    help="decode each praise mixed over the music at this volume (the game's 0.4, "
                         "ducked by 11 dB, is 0.113) and report without failing")
    a = ap.parse_args()
    missing = [t for t in ("pocketsphinx_continuous", "sox") if shutil.which(t) is None]
    if not os.path.isdir(MODEL):
        missing.append(f"the en-us model ({MODEL}, Debian's pocketsphinx-en-us)")
    if missing:
        print("skipped: the praise recogniser test needs " + ", ".join(missing) +
              " (tools/install-deps.sh installs them)")
        return SKIP
    tmp = tempfile.mkdtemp(prefix="ts-praise-")
    try:
        files = sorted(N.PRAISE)
        with cf.ThreadPoolExecutor(a.jobs) as ex:
            music = (os.path.join(a.assets, N.MUSIC), a.over_music) if a.over_music else None
            results = list(ex.map(lambda f: heard(os.path.join(a.assets, f), tmp, music), files))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    total = got = 0
    for f, h in zip(files, results):
        text = N.PRAISE[f]
        n = recognised(text, h)
        total += len(words(text))
        got += n
        print(f"{n}/{len(words(text))}  {text!r:28} heard as {h!r}  ({f})")
    print(f"recognised {got} of {total} words (at least {MIN_WORDS} needed)")
    if a.over_music:
        return 0
    return 0 if got >= MIN_WORDS else 1


if __name__ == "__main__":
    sys.exit(main())
