#!/usr/bin/env python3
"""Compares the pages `tolvane convert --to png` draws with `mutool draw`.

    compare_render.py --tolvane BUILD/tolvane [--mutool mutool] [--dpi 96]
                      [--keep DIR] [--pages N] PDF-OR-FOLDER...
    compare_render.py --poppler ...   (pdftoppm's pictures in place of ours)

Every page of every PDF (folders: their *.pdf files) is drawn by both tools
at the same resolution, both turned to gray the same way (the darkest
channel of a pixel) and measured:

    ink       dark pixels (below 160) of ours / of mutool's, in per cent:
              far below 100 means text is missing or too light, far above
              means too bold or too large
    diff      share of the inked 4x4-pixel cells (a small blur) whose mean
              darkness differs by more than 48 of 255, in per cent of the
              cells inked in either picture: 0 for the same picture; text
              drawn in the right place with a slightly different face stays
              low, text shifted by a few pixels or missing gives high values
    lines     the text lines of mutool's picture (bands of inked rows) found
              again in ours: "found/all"
    dy        mean absolute vertical shift in pixels (0 to 4) that lays our
              ink rows best over each line's, over the lines found
    dx        mean absolute error in pixels of the lines' left and right ends
              (measured over the line's rows after that shift)
    width     mean ratio of our line widths to mutool's (size of the text
              along the line), in per cent

A line counts as found when our picture has ink within 4 pixels of its band.
The figures of a file are the means over its pages. Pages of different
sizes are compared over their common part.

Passwords: for a file with a MANIFEST.tsv beside it whose features column
has user-password=PW, both tools get that password.

Standard library only; needs mutool (mupdf-tools).
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

from bench_files import manifest_passwords

INK = 160          # a pixel darker than this is ink
CELL = 4           # side of the blur cells
CELL_DIFF = 48     # mean darkness difference of a differing cell
CELL_INKED = 16    # mean darkness of an inked cell
BAND_SLACK = 4     # rows around a line where ours may have its ink

DARK = bytes(1 if v < INK else 0 for v in range(256))


# ---- pictures ----

class Gray:
    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def row(self, y):
        return self.data[y * self.width:(y + 1) * self.width]


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height, bpp):
    stride = width * bpp
    out = bytearray(stride * height)
    prev = bytearray(stride)
    pos = 0
    for y in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prev))
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                upleft = prev[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + paeth(left, prev[i], upleft)) & 255
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return bytes(out)


def darkest(data, channels):
    if channels == 1:
        return data
    return bytes(map(min, data[0::channels], data[1::channels], data[2::channels]))


def read_png(path):
    with open(path, "rb") as f:
        d = f.read()
    if d[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG file")
    pos, idat, header = 8, [], None
    while pos + 8 <= len(d):
        n, kind = struct.unpack(">I4s", d[pos:pos + 8])
        body = d[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + n
    width, height, depth, ctype, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(ctype)
    if depth != 8 or channels is None or interlace:
        raise ValueError(path + ": only 8-bit gray or RGB(A) PNG without interlacing")
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    if all(raw[y * (stride + 1)] == 0 for y in range(height)):
        pixels = b"".join(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)] for y in range(height))
    else:
        pixels = unfilter(raw, width, height, channels)
    return Gray(width, height, darkest(pixels, channels))


def read_pnm(path):
    with open(path, "rb") as f:
        d = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while d[pos:pos + 1].isspace():
            pos += 1
        if d[pos:pos + 1] == b"#":
            pos = d.index(b"\n", pos) + 1
            continue
        start = pos
        while not d[pos:pos + 1].isspace():
            pos += 1
        fields.append(d[start:pos])
    magic, width, height = fields[0], int(fields[1]), int(fields[2])
    pixels = d[pos + 1:]
    channels = 1 if magic == b"P5" else 3
    return Gray(width, height, darkest(pixels[:width * height * channels], channels))


# ---- measures ----

def ink_rows(picture, width):
    return [picture.data[y * picture.width:y * picture.width + width].translate(DARK).count(1)
            for y in range(picture.height)]


def cells(picture, width, height):
    """Mean darkness of each CELL x CELL cell, row by row."""
    out = []
    for cy in range(0, height - CELL + 1, CELL):
        rows = [picture.data[(cy + k) * picture.width:(cy + k) * picture.width + width] for k in range(CELL)]
        line = []
        for cx in range(0, width - CELL + 1, CELL):
            total = sum(sum(r[cx:cx + CELL]) for r in rows)
            line.append(255 - total // (CELL * CELL))
        out.append(line)
    return out


def bands(rows):
    """Runs of inked rows (gaps of one row joined), at least 3 rows high."""
    found, start, gap = [], None, 0
    for y, count in enumerate(rows + [0, 0]):
        if count:
            if start is None:
                start = y
            gap = 0
        elif start is not None:
            gap += 1
            if gap > 1:
                end = y - gap
                if end - start + 1 >= 3:
                    found.append((start, end))
                start, gap = None, 0
    return found


def extent(picture, y0, y1, width):
    """First and last inked rows and columns within rows y0..y1, or None."""
    top = bottom = None
    left, right = width, -1
    for y in range(max(0, y0), min(picture.height, y1 + 1)):
        row = picture.data[y * picture.width:y * picture.width + width].translate(DARK)
        first = row.find(1)
        if first < 0:
            continue
        if top is None:
            top = y
        bottom = y
        left = min(left, first)
        right = max(right, row.rfind(1))
    if top is None:
        return None
    return top, bottom, left, right


def compare(ours, ref):
    width, height = min(ours.width, ref.width), min(ours.height, ref.height)
    ink_ours = sum(ink_rows(ours, width)[:height])
    ref_rows = ink_rows(ref, width)[:height]
    ink_ref = sum(ref_rows)

    a, b = cells(ours, width, height), cells(ref, width, height)
    inked = differing = 0
    for la, lb in zip(a, b):
        for va, vb in zip(la, lb):
            if va > CELL_INKED or vb > CELL_INKED:
                inked += 1
                if abs(va - vb) > CELL_DIFF:
                    differing += 1

    lines = bands(ref_rows)
    our_rows = ink_rows(ours, width)[:height]
    found, dy, dx, ratio = 0, 0.0, 0.0, 0.0
    for y0, y1 in lines:
        # The vertical shift that lays our ink rows best over the line's.
        best, shift = 0, None
        for d in range(-BAND_SLACK, BAND_SLACK + 1):
            overlap = sum(min(ref_rows[y], our_rows[y + d]) for y in range(y0, y1 + 1) if 0 <= y + d < height)
            if overlap > best or (overlap == best and shift is not None and abs(d) < abs(shift)):
                best, shift = overlap, d
        r = extent(ref, y0, y1, width)
        o = extent(ours, y0 + shift, y1 + shift, width) if shift is not None else None
        if r is None or o is None:
            continue
        found += 1
        dy += abs(shift)
        dx += (abs(o[2] - r[2]) + abs(o[3] - r[3])) / 2
        ratio += (o[3] - o[2] + 1) / (r[3] - r[2] + 1)
    return {
        "ink": 100.0 * ink_ours / ink_ref if ink_ref else (100.0 if not ink_ours else float("inf")),
        "diff": 100.0 * differing / inked if inked else 0.0,
        "found": found,
        "lines": len(lines),
        "dy": dy / found if found else float("nan"),
        "dx": dx / found if found else float("nan"),
        "width": 100.0 * ratio / found if found else float("nan"),
    }


# ---- drawing ----

def numbered(folder, prefix, suffix):
    """Files prefix<N>suffix of a folder by page number N."""
    out = {}
    for name in os.listdir(folder):
        if name.startswith(prefix) and name.endswith(suffix):
            number = name[len(prefix):len(name) - len(suffix)]
            out[int(number) if number.isdigit() else 1] = os.path.join(folder, name)
    return out


def draw(args, pdf, password, work):
    ours_dir, ref_dir = os.path.join(work, "ours"), os.path.join(work, "ref")
    os.makedirs(ours_dir)
    os.makedirs(ref_dir)
    if args.poppler:
        # pdftoppm in our place: the agreement a peer reaches with mutool.
        command = ["pdftoppm", "-r", str(args.dpi), "-png"]
        if args.pages:
            command += ["-l", str(args.pages)]
        if password:
            command += ["-upw", password]
        command += [pdf, os.path.join(ours_dir, "p")]
    else:
        command = [args.tolvane, "convert", pdf, "--to", "png", "--dpi", str(args.dpi),
                   "--output", os.path.join(ours_dir, "p"), "--quiet"]
        if args.pages:
            command += ["--pages", "1-%d" % args.pages]
        if password:
            command += ["--password", password]
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    command = [args.mutool, "draw", "-q", "-r", str(args.dpi), "-c", "rgb", "-o", os.path.join(ref_dir, "p%d.ppm")]
    if password:
        command += ["-p", password]
    command.append(pdf)
    if args.pages:
        command.append("1-%d" % args.pages)
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return numbered(ours_dir, "p-" if args.poppler else "p", ".png"), numbered(ref_dir, "p", ".ppm")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tolvane")
    parser.add_argument("--poppler", action="store_true", help="measure pdftoppm's pictures instead of ours")
    parser.add_argument("--mutool", default="mutool")
    parser.add_argument("--dpi", type=int, default=96)
    parser.add_argument("--pages", type=int, default=0, help="only the first N pages of each file")
    parser.add_argument("--keep", help="keep the pictures in this folder")
    parser.add_argument("--per-page", action="store_true", help="a line per page as well")
    parser.add_argument("inputs", nargs="+")
    args = parser.parse_args()
    if not args.tolvane and not args.poppler:
        parser.error("--tolvane or --poppler is needed")
    if shutil.which(args.mutool) is None:
        sys.exit("mutool not found (apt-get install mupdf-tools)")

    files = []
    for item in args.inputs:
        if os.path.isdir(item):
            files += sorted(os.path.join(item, n) for n in os.listdir(item) if n.lower().endswith(".pdf"))
        else:
            files.append(item)
    passwords = manifest_passwords(files)

    print("%-34s %5s %7s %6s %9s %6s %6s %6s" % ("file", "pages", "ink%", "diff%", "lines", "dy", "dx", "width%"))
    work_root = args.keep or tempfile.mkdtemp(prefix="compare_render_")
    try:
        for pdf in files:
            work = os.path.join(work_root, os.path.splitext(os.path.basename(pdf))[0])
            if os.path.exists(work):
                shutil.rmtree(work)
            ours, ref = draw(args, pdf, passwords.get(os.path.abspath(pdf)), work)
            results = []
            for page in sorted(ref):
                if page not in ours:
                    results.append((page, None))
                    continue
                picture = read_png(ours[page])
                results.append((page, compare(picture, read_pnm(ref[page]))))
            measured = [r for _, r in results if r]

            def mean(key):
                values = [r[key] for r in measured if r[key] == r[key]]
                return sum(values) / len(values) if values else float("nan")

            name = os.path.basename(pdf)
            if not measured:
                print("%-34s %5d   (no page drawn by tolvane)" % (name[:34], len(ref)))
                continue
            print("%-34s %5d %7.1f %6.1f %4d/%-4d %6.2f %6.2f %6.1f" % (
                name[:34], len(ref), mean("ink"), mean("diff"), sum(r["found"] for r in measured),
                sum(r["lines"] for r in measured), mean("dy"), mean("dx"), mean("width")))
            if args.per_page:
                for page, r in results:
                    if r is None:
                        print("    page %-3d missing" % page)
                    else:
                        print("    page %-3d %13.1f %6.1f %4d/%-4d %6.2f %6.2f %6.1f" % (
                            page, r["ink"], r["diff"], r["found"], r["lines"], r["dy"], r["dx"], r["width"]))
    finally:
        if not args.keep:
            shutil.rmtree(work_root, ignore_errors=True)


if __name__ == "__main__":
    main()
