#!/usr/bin/env python3
"""Picture outputs against the peers, side by side in one run.

    compare_speed.py --tolvane BUILD/tolvane [--to png] [--dpi 96,300]
                     [--runs 3] [--single] PDF...

Converts all pages of each PDF at each resolution with tolvane and with the
peers that write the same format: `mutool draw` and `pdftoppm` for PNG,
`pdftoppm -jpeg` for JPEG, `pdftocairo -tiff` for TIFF (BMP and GIF have no
peer here). Each time is the best of --runs runs, wall clock; the ratio
columns are our time over the peer's (below 1: we are faster). --single adds
a column with `--jobs 1`, the conversion on one core. The last rows sum the
times over the files per resolution.

Needs mupdf-tools and poppler-utils.
"""
import argparse
import os
import sys
import tempfile

from output_speed import best_time


def peers(kind, pdf, dpi, folder):
    out = os.path.join(folder, "p")
    if kind == "png":
        return {"mutool": ["mutool", "draw", "-q", "-r", str(dpi), "-o", out + "%d.png", pdf],
                "pdftoppm": ["pdftoppm", "-png", "-r", str(dpi), pdf, out]}
    if kind == "jpeg":
        return {"pdftoppm": ["pdftoppm", "-jpeg", "-r", str(dpi), pdf, out]}
    if kind == "tif":
        return {"pdftocairo": ["pdftocairo", "-tiff", "-r", str(dpi), pdf, out]}
    return {}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tolvane", required=True)
    parser.add_argument("--to", default="png", choices=["png", "jpeg", "bmp", "gif", "tif"])
    parser.add_argument("--dpi", default="96,300")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--single", action="store_true")
    parser.add_argument("pdfs", nargs="+")
    args = parser.parse_args()
    tolvane = os.path.abspath(args.tolvane)
    dpis = [int(d) for d in args.dpi.split(",")]
    names = list(peers(args.to, "", 96, "").keys())
    columns = ["ours"] + (["ours-1"] if args.single else []) + names
    header = f"{'file':28} {'dpi':>4} " + " ".join(f"{c:>9}" for c in columns) + " " + \
        " ".join(f"{'/' + n:>10}" for n in names)
    print(header)
    totals = {dpi: {c: 0.0 for c in columns} for dpi in dpis}
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "out")
        for pdf in args.pdfs:
            pdf = os.path.abspath(pdf)
            for dpi in dpis:
                ours = [tolvane, "convert", pdf, "--to", args.to, "--dpi", str(dpi), "--quiet",
                        "--output", os.path.join(folder, "p")]
                times = {"ours": best_time(ours, args.runs, folder)}
                if args.single:
                    times["ours-1"] = best_time(ours + ["--jobs", "1"], args.runs, folder)
                for name, command in peers(args.to, pdf, dpi, folder).items():
                    times[name] = best_time(command, args.runs, folder)
                for c in columns:
                    totals[dpi][c] += times[c]
                print(f"{os.path.basename(pdf)[:28]:28} {dpi:>4} " +
                      " ".join(f"{times[c]:9.2f}" for c in columns) + " " +
                      " ".join(f"{times['ours'] / times[n]:10.2f}" for n in names), flush=True)
    for dpi in dpis:
        t = totals[dpi]
        print(f"{'TOTAL':28} {dpi:>4} " + " ".join(f"{t[c]:9.2f}" for c in columns) + " " +
              " ".join(f"{t['ours'] / t[n]:10.2f}" for n in names))
    return 0


if __name__ == "__main__":
    sys.exit(main())
