#!/usr/bin/env python3
"""How other programs show our vector files: EMF and WMF read by LibreOffice,
SVG by rsvg-convert, each against our PNG of the same page.

    compare_readers.py --tolvane BUILD/tolvane [--page N] [--keep DIR]
                       PDF-OR-FOLDER...

Page N (default 1) of every file (folders: their *.pdf files) is converted
to png, emf, wmf and svg. LibreOffice turns the EMF and WMF files into PNG,
rsvg-convert the SVG. Each picture and our PNG are cut to their ink
(anything not near white), the reader's scaled onto ours, and compared by
SSIM (grey, 7x7 windows): 1 for the same picture. A reader that draws
nothing scores 0. The means and the lowest score of each type close the
table.

Needs python3-numpy, python3-pil, LibreOffice (soffice) and rsvg-convert.
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

from compare_outputs import grey, pdf_files, rgb, ssim

TYPES = ("emf", "wmf", "svg")


def convert(tolvane, pdf, kind, page, base):
    result = subprocess.run([tolvane, "convert", pdf, "--to", kind, "--pages", str(page),
                             "--output", base, "--quiet"], capture_output=True)
    path = f"{base}{page}.{kind}"
    return path if result.returncode == 0 and os.path.exists(path) else None


def office_to_png(files, folder, kind):
    """LibreOffice's PNG of each file, {file: png}; one run for all files of a kind."""
    if not files:
        return {}
    out = os.path.join(folder, "office-" + kind)
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(folder, "profile"),
                    "--headless", "--convert-to", "png", "--outdir", out, *files],
                   capture_output=True, timeout=600)
    pngs = {}
    for f in files:
        png = os.path.join(out, os.path.splitext(os.path.basename(f))[0] + ".png")
        if os.path.exists(png):
            pngs[f] = png
    return pngs


def rsvg_to_png(svg):
    png = svg + ".png"
    result = subprocess.run(["rsvg-convert", "-b", "white", "-o", png, svg], capture_output=True,
                            cwd=os.path.dirname(svg))
    return png if result.returncode == 0 else None


def ink_crop(pixels):
    inked = np.nonzero(grey(pixels) < 240)
    if len(inked[0]) == 0:
        return None
    return pixels[inked[0].min():inked[0].max() + 1, inked[1].min():inked[1].max() + 1]


def score(ours, png):
    if png is None:
        return 0.0
    theirs = ink_crop(rgb(Image.open(png)))
    if theirs is None:
        return 0.0
    size = (ours.shape[1], ours.shape[0])
    scaled = np.asarray(Image.fromarray(theirs.astype(np.uint8)).resize(size, Image.BICUBIC), dtype=np.int16)
    return ssim(grey(scaled), grey(ours))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tolvane", required=True)
    parser.add_argument("--page", type=int, default=1)
    parser.add_argument("--keep")
    parser.add_argument("paths", nargs="+")
    args = parser.parse_args()
    tolvane = os.path.abspath(args.tolvane)
    folder = os.path.abspath(args.keep or tempfile.mkdtemp(prefix="tolvane-readers-"))
    os.makedirs(folder, exist_ok=True)
    rows = []
    for n, pdf in enumerate(pdf_files(args.paths)):
        base = os.path.join(folder, f"f{n}_")
        png = convert(tolvane, pdf, "png", args.page, base)
        files = {kind: convert(tolvane, pdf, kind, args.page, base) for kind in TYPES}
        rows.append((pdf, png, files))
    office = {}
    for kind in ("emf", "wmf"):
        office.update(office_to_png([f[kind] for _, _, f in rows if f[kind]], folder, kind))
    scores = {kind: [] for kind in TYPES}
    print(f"{'file':44} {'emf':>6} {'wmf':>6} {'svg':>6}")
    for pdf, png, files in rows:
        ours = ink_crop(rgb(Image.open(png))) if png else None
        name = os.path.basename(pdf)[:44]
        if ours is None:
            print(f"{name:44} (no picture of ours)")
            continue
        cells = []
        for kind in TYPES:
            drawn = None
            if files[kind]:
                drawn = rsvg_to_png(files[kind]) if kind == "svg" else office.get(files[kind])
            value = score(ours, drawn)
            scores[kind].append(value)
            cells.append(f"{value:6.3f}")
        print(f"{name:44} {' '.join(cells)}", flush=True)
    for kind in TYPES:
        if scores[kind]:
            print(f"{kind}: mean {np.mean(scores[kind]):.3f}, lowest {min(scores[kind]):.3f} over {len(scores[kind])} files")
    if not args.keep:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
