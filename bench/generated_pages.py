#!/usr/bin/env python3
"""Writes the generated one-page PDFs the speed benchmarks time where real
files rarely isolate one cost:

    generated_pages.py OUTDIR

  full_page_shading.pdf    a letter page filled by one radial shading
                           (stitched exponential functions, extended)
  fine_tiling_pattern.pdf  a letter page filled by a tiling pattern of a
                           6-point cell (thousands of cells)
  cmyk_image.pdf           a letter page filled by one 2400 x 3000 CMYK
                           image (Flate; smooth gradients and noise, so that
                           the conversion meets many distinct colours)

Time them against the peers with compare_speed.py:
    python3 bench/generated_pages.py /tmp/pages
    python3 bench/compare_speed.py --tolvane build/tolvane /tmp/pages/*.pdf
"""
import os
import random
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures"))
from fixture_pdf import pdf_file  # noqa: E402


def stream(data, entries=b""):
    return b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def page(resources, content, extra):
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources + b" /Contents 4 0 R >>",
        4: stream(content),
    }
    objects.update(extra)
    return pdf_file(objects)


def full_page_shading():
    return page(b"<< /Shading << /S 5 0 R >> >>", b"/S sh", {5: (
        b"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [200 500 20 306 396 500] /Extend [true true] "
        b"/Function << /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
        b"<< /FunctionType 2 /Domain [0 1] /C0 [1 1 0.8] /C1 [0.9 0.2 0.1] /N 1 >> "
        b"<< /FunctionType 2 /Domain [0 1] /C0 [0.9 0.2 0.1] /C1 [0.1 0.1 0.5] /N 1 >>] >> >>")})


def fine_tiling_pattern():
    cell = b"0 0.3 0.6 rg 0 0 3 3 re f 0.8 0.2 0.2 rg 4 4 1.5 1.5 re f"
    return page(b"<< /Pattern << /P 5 0 R >> >>", b"/Pattern cs /P scn 0 0 612 792 re f", {5: stream(
        cell, b"/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 6 6] /XStep 6 /YStep 6 /Resources << >>")})


def cmyk_image():
    w, h = 2400, 3000
    rng = random.Random(7)
    noise = bytes(rng.randrange(24) for _ in range(4 * w + 97))
    rows = bytearray()
    for y in range(h):
        row = bytearray(4 * w)
        for x in range(w):
            n = noise[(4 * x + y) % len(noise)]
            row[4 * x] = (x * 255 // w + n) & 0xFF
            row[4 * x + 1] = (y * 255 // h + n) & 0xFF
            row[4 * x + 2] = ((x + y) * 127 // (w + h) + n) & 0xFF
            row[4 * x + 3] = (n * 3) & 0xFF
        rows += row
    image = zlib.compress(bytes(rows), 6)
    return page(b"<< /XObject << /Im0 5 0 R >> >>", b"q 612 0 0 792 0 0 cm /Im0 Do Q", {5: stream(
        image, b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceCMYK /BitsPerComponent 8"
        b" /Filter /FlateDecode" % (w, h))})


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in (("full_page_shading", full_page_shading), ("fine_tiling_pattern", fine_tiling_pattern),
                       ("cmyk_image", cmyk_image)):
        with open(os.path.join(out, name + ".pdf"), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
