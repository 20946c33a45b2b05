#!/usr/bin/env python3
"""Compares our other picture outputs with our PNG of the same pages.

    compare_outputs.py --tolvane BUILD/tolvane [--pages N] [--keep DIR]
                       PDF-OR-FOLDER...

Every file (folders: their *.pdf files) is converted at 96 dpi to png, bmp,
tif, gif and svg, its first N pages (default 5). Per file:

    bmp, tif  pages whose pixels equal the PNG's, "equal/all"
    gif       pages whose pixels equal the PNG's, and the mean absolute
              error per channel (0-255) over all pages: a page of at most
              256 colours must be equal, a richer one differs by its palette
    svg       the SVG drawn by rsvg-convert at the page's size, laid on
              white, against the PNG: the mean SSIM (grey, 7x7 windows)
              over the pages; 1 for the same picture

and the mean SVG SSIM over the files at the end.

Needs python3-numpy, python3-pil and rsvg-convert (librsvg2-bin).
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageSequence

TYPES = ("png", "bmp", "tif", "gif", "svg")
WINDOW = 7


def pdf_files(paths):
    files = []
    for path in paths:
        files += sorted(glob.glob(os.path.join(path, "*.pdf"))) if os.path.isdir(path) else [path]
    return files


def convert(tolvane, pdf, kind, pages, folder):
    base = os.path.join(folder, kind, "p")
    os.makedirs(os.path.dirname(base), exist_ok=True)
    result = subprocess.run([tolvane, "convert", pdf, "--to", kind, "--pages", f"1-{pages}",
                             "--output", base, "--quiet"], capture_output=True, text=True)
    return base if result.returncode == 0 else None


def page_files(base, ext, count):
    return [f"{base}{n}.{ext}" for n in range(1, count + 1) if os.path.exists(f"{base}{n}.{ext}")]


def rgb(image):
    """Pixels as an RGB array, transparent parts laid on white."""
    image = image.convert("RGBA")
    white = Image.new("RGBA", image.size, (255, 255, 255, 255))
    return np.asarray(Image.alpha_composite(white, image).convert("RGB"), dtype=np.int16)


def box_mean(a, n):
    """Mean over the n x n windows lying fully inside a (valid positions)."""
    c = np.pad(a.cumsum(0).cumsum(1), ((1, 0), (1, 0)))
    return (c[n:, n:] - c[:-n, n:] - c[n:, :-n] + c[:-n, :-n]) / (n * n)


def ssim(a, b):
    """Mean SSIM of two grey pictures of equal size, uniform windows."""
    a = a.astype(np.float64)
    b = b.astype(np.float64)
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    ma, mb = box_mean(a, WINDOW), box_mean(b, WINDOW)
    va = box_mean(a * a, WINDOW) - ma * ma
    vb = box_mean(b * b, WINDOW) - mb * mb
    cov = box_mean(a * b, WINDOW) - ma * mb
    s = ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2))
    return float(s.mean())


def grey(pixels):
    return pixels @ np.array([0.299, 0.587, 0.114])


def render_svg(svg, size, folder):
    out = os.path.join(folder, os.path.basename(svg) + ".png")
    subprocess.run(["rsvg-convert", "-w", str(size[0]), "-h", str(size[1]), "-o", out, svg],
                   check=True, capture_output=True, cwd=os.path.dirname(svg))
    return rgb(Image.open(out))


def compare_file(tolvane, pdf, pages, folder):
    bases = {kind: convert(tolvane, pdf, kind, pages, folder) for kind in TYPES}
    if bases["png"] is None:
        return None
    pngs = [rgb(Image.open(f)) for f in page_files(bases["png"], "png", pages)]
    row = {"pages": len(pngs)}
    for kind in ("bmp", "gif"):
        files = page_files(bases[kind], kind, pages) if bases[kind] else []
        others = [rgb(Image.open(f)) for f in files]
        row[kind] = [o.shape == p.shape and int(np.abs(o - p).max()) == 0 for o, p in zip(others, pngs)]
        if kind == "gif":
            row["gif_error"] = np.mean([np.abs(o - p).mean() for o, p in zip(others, pngs)
                                        if o.shape == p.shape] or [float("nan")])
    tif = bases["tif"] + ".tif" if bases["tif"] else None
    tifs = [rgb(frame.copy()) for frame in ImageSequence.Iterator(Image.open(tif))] if tif and os.path.exists(tif) else []
    row["tif"] = [o.shape == p.shape and int(np.abs(o - p).max()) == 0 for o, p in zip(tifs, pngs)]
    svgs = page_files(bases["svg"], "svg", pages) if bases["svg"] else []
    row["svg"] = [ssim(grey(render_svg(s, (p.shape[1], p.shape[0]), folder)), grey(p))
                  for s, p in zip(svgs, pngs)]
    return row


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tolvane", required=True)
    parser.add_argument("--pages", type=int, default=5)
    parser.add_argument("--keep")
    parser.add_argument("paths", nargs="+")
    args = parser.parse_args()
    tolvane = os.path.abspath(args.tolvane)
    folder = args.keep or tempfile.mkdtemp(prefix="tolvane-outputs-")
    means = []
    print(f"{'file':44} {'pages':>5} {'bmp':>6} {'tif':>6} {'gif':>6} {'gif err':>8} {'svg ssim':>9}")
    for pdf in pdf_files(args.paths):
        work = os.path.join(folder, os.path.splitext(os.path.basename(pdf))[0])
        row = compare_file(tolvane, pdf, args.pages, work)
        name = os.path.basename(pdf)[:44]
        if row is None:
            print(f"{name:44} (not converted)")
            continue
        count = row["pages"]
        cells = [f"{sum(row[k])}/{count}" for k in ("bmp", "tif", "gif")]
        svg = float(np.mean(row["svg"])) if row["svg"] else float("nan")
        if row["svg"]:
            means.append(svg)
        print(f"{name:44} {count:5} {cells[0]:>6} {cells[1]:>6} {cells[2]:>6} "
              f"{row['gif_error']:8.3f} {svg:9.3f}")
    if means:
        print(f"mean SVG SSIM over {len(means)} files: {np.mean(means):.3f}")
    if not args.keep:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
