#!/usr/bin/env python3
"""Compares the colours of pages as tolvane, pdftoppm and mutool draw them.

    compare_colour.py --tolvane BUILD/tolvane [--dpi 96] [--page 1]
                      [--tolerance 24] PDF...

Each file's page is drawn by the three tools at the same resolution and
compared pixel by pixel in colour, with mutool's picture as the reference:

    agree   pixels whose largest channel difference from mutool's is at most
            the tolerance (default 24 of 255), in per cent; anti-aliased
            edges and gradient steps fall within it, a missing or wrongly
            coloured area does not
    mae     mean absolute channel difference from mutool's (0 to 255)

for tolvane and for pdftoppm, so that tolvane's agreement can be set against
poppler's on the same file. Pages of different sizes are compared over
their common part. Standard library only; needs poppler-utils and
mupdf-tools.
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(path + ": only binary 8-bit PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:pos + 1 + width * height * 3]


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    if bits != 24:
        raise ValueError(path + ": only 24-bit BMP")
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(abs(height)):
        src = height - 1 - y if height > 0 else y
        row = data[offset + src * stride:offset + src * stride + width * 3]
        swapped = bytearray(row)
        swapped[0::3], swapped[2::3] = row[2::3], row[0::3]
        rows.append(bytes(swapped))
    return width, abs(height), b"".join(rows)


def compare(a, b, tolerance):
    wa, ha, pa = a
    wb, hb, pb = b
    width, height = min(wa, wb), min(ha, hb)
    agree, total, error = 0, 0, 0
    for y in range(height):
        ra = pa[y * wa * 3:(y * wa + width) * 3]
        rb = pb[y * wb * 3:(y * wb + width) * 3]
        for x in range(0, width * 3, 3):
            d = max(abs(ra[x] - rb[x]), abs(ra[x + 1] - rb[x + 1]), abs(ra[x + 2] - rb[x + 2]))
            error += abs(ra[x] - rb[x]) + abs(ra[x + 1] - rb[x + 1]) + abs(ra[x + 2] - rb[x + 2])
            agree += d <= tolerance
            total += 1
    return 100.0 * agree / max(total, 1), error / max(3 * total, 1)


def draw(args, pdf, work):
    page = str(args.page)
    ours = os.path.join(work, "ours")
    subprocess.run([args.tolvane, "convert", pdf, "--to", "bmp", "--dpi", str(args.dpi), "--pages", page,
                    "--output", ours, "--quiet"], check=True)
    subprocess.run(["pdftoppm", "-r", str(args.dpi), "-f", page, "-l", page, "-singlefile", "-cropbox", pdf,
                    os.path.join(work, "poppler")], check=True)
    subprocess.run(["mutool", "draw", "-q", "-r", str(args.dpi), "-o", os.path.join(work, "mutool.ppm"), pdf, page],
                   check=True)
    return (read_bmp(ours + page + ".bmp"), read_ppm(os.path.join(work, "poppler.ppm")),
            read_ppm(os.path.join(work, "mutool.ppm")))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tolvane", required=True)
    parser.add_argument("--dpi", type=int, default=96)
    parser.add_argument("--page", type=int, default=1)
    parser.add_argument("--tolerance", type=int, default=24)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    print(f"{'file':32} {'tolvane agree':>14} {'mae':>6} {'pdftoppm agree':>15} {'mae':>6}")
    worse = 0
    for pdf in args.files:
        with tempfile.TemporaryDirectory() as work:
            try:
                ours, poppler, mutool = draw(args, pdf, work)
            except (subprocess.CalledProcessError, ValueError, OSError) as error:
                print(f"{os.path.basename(pdf):32} failed: {error}")
                worse += 1
                continue
        a_ours, e_ours = compare(ours, mutool, args.tolerance)
        a_pop, e_pop = compare(poppler, mutool, args.tolerance)
        worse += a_ours < a_pop
        print(f"{os.path.basename(pdf):32} {a_ours:13.2f}% {e_ours:6.2f} {a_pop:14.2f}% {e_pop:6.2f}")
    return 1 if worse else 0


if __name__ == "__main__":
    sys.exit(main())
