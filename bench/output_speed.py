#!/usr/bin/env python3
"""Pages per second of every output type, and TIFF and SVG against pdftocairo.

    output_speed.py --tolvane BUILD/tolvane [--dpi 96,300] [--runs 3]
                    [--memory-pages 100] PDF

Converts all pages of PDF to each of the nine output types at each
resolution (the best of --runs runs) and prints pages per second. TIFF and
SVG are also made by `pdftocairo -tiff` / `pdftocairo -svg` in the same run;
the ratio column is the peer's time over ours (above 1: we are faster).

With --memory-pages N the page is repeated into N- and N/10-page documents
(qpdf) and the peak resident memory of a multi-page TIFF at 300 dpi is
printed for both: only the current page's picture is held, so both peaks
should be about the same.

Needs pdftocairo (poppler-utils), qpdf and GNU time (/usr/bin/time).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

TYPES = ("text", "png", "bmp", "jpeg", "gif", "tif", "svg", "emf", "wmf")
PEERS = {"tif": ["-tiff"], "svg": ["-svg"]}


def page_count(pdf):
    out = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    return next(int(line.split()[1]) for line in out.splitlines() if line.startswith("Pages:"))


def best_time(command, runs, folder):
    best = float("inf")
    for _ in range(runs):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        start = time.perf_counter()
        subprocess.run(command, check=True, capture_output=True, cwd=folder)
        best = min(best, time.perf_counter() - start)
    return best


def ours(tolvane, pdf, kind, dpi, folder):
    return [tolvane, "convert", pdf, "--to", kind, "--dpi", str(dpi), "--quiet",
            "--output", os.path.join(folder, "p")]


def peer(pdf, kind, dpi, folder):
    # pdftocairo writes SVG as one file of all pages; its resolution only
    # applies to rasters
    target = os.path.join(folder, "p.svg" if kind == "svg" else "p")
    return ["pdftocairo", *PEERS[kind], *([] if kind == "svg" else ["-r", str(dpi)]), pdf, target]


def speed_table(tolvane, pdf, dpis, runs, work):
    pages = page_count(pdf)
    print(f"{os.path.basename(pdf)}: {pages} pages; pages per second (best of {runs})")
    print(f"{'type':6} {'dpi':>4} {'tolvane':>9} {'pdftocairo':>11} {'ratio':>6}")
    for dpi in dpis:
        for kind in TYPES:
            mine = best_time(ours(tolvane, pdf, kind, dpi, work), runs, work)
            line = f"{kind:6} {dpi:4} {pages / mine:9.1f}"
            if kind in PEERS:
                theirs = best_time(peer(pdf, kind, dpi, work), runs, work)
                line += f" {pages / theirs:11.1f} {theirs / mine:6.2f}"
            print(line, flush=True)


def peak_memory_kib(command, folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    result = subprocess.run(["/usr/bin/time", "-f", "%M", *command], check=True,
                            capture_output=True, text=True, cwd=folder)
    return int(result.stderr.strip().splitlines()[-1])


def memory_table(tolvane, pdf, pages, work):
    print(f"peak memory of a multi-page TIFF at 300 dpi, first page of "
          f"{os.path.basename(pdf)} repeated")
    for count in (max(1, pages // 10), pages):
        doc = os.path.join(work, f"repeat{count}.pdf")
        subprocess.run(["qpdf", "--empty", "--pages", *([pdf, "1"] * count), "--", doc],
                       check=True, capture_output=True)
        kib = peak_memory_kib(ours(tolvane, doc, "tif", 300, os.path.join(work, "mem")),
                              os.path.join(work, "mem"))
        size = os.path.getsize(os.path.join(work, "mem", "p.tif"))
        print(f"  {count:4} pages: peak {kib / 1024:7.1f} MiB, TIFF {size / 2**20:7.1f} MiB")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tolvane", required=True)
    parser.add_argument("--dpi", default="96,300")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--memory-pages", type=int, default=0)
    parser.add_argument("pdf")
    args = parser.parse_args()
    tolvane = os.path.abspath(args.tolvane)
    pdf = os.path.abspath(args.pdf)
    work = tempfile.mkdtemp(prefix="tolvane-speed-")
    try:
        speed_table(tolvane, pdf, [int(d) for d in args.dpi.split(",")], args.runs,
                    os.path.join(work, "out"))
        if args.memory_pages:
            memory_table(tolvane, pdf, args.memory_pages, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
