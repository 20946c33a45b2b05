#!/usr/bin/env python3
"""Makes samples/sample.pdf, the page the README converts first: text in an
embedded font, vector art and a picture, so that the first PNG shows what
the program does. Run by hand after a change (needs rsvg-convert from
librsvg2-bin, which embeds the fonts it draws with):

    samples/make_sample.py
"""
import base64
import pathlib
import struct
import subprocess
import zlib

HERE = pathlib.Path(__file__).resolve().parent


def png(width: int, height: int, pixel) -> bytes:
    """An RGB PNG file of the given pixels, pixel(x, y) -> (r, g, b)."""
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))

    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def landscape(x: int, y: int):
    """A small sunset: sky, sun, hills."""
    if (x - 80) ** 2 + (y - 45) ** 2 < 18 ** 2:
        return (250, 200, 60)
    if y > 70 + 12 * ((x / 20.0) % 2 - 1) ** 2:
        return (40, 110 + y // 4, 60)
    return (240 - y, 120 + y, 200)


def svg(picture: bytes) -> str:
    image = base64.b64encode(picture).decode("ascii")
    star = " ".join(f"{x},{y}" for x, y in [(430, 130), (445, 175), (492, 175), (454, 203), (468, 248),
                                            (430, 220), (392, 248), (406, 203), (368, 175), (415, 175)])
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="595pt" height="842pt" viewBox="0 0 595 842">
  <rect width="595" height="842" fill="#ffffff"/>
  <rect x="0" y="0" width="595" height="70" fill="#1f4e79"/>
  <text x="40" y="46" font-family="DejaVu Sans" font-weight="bold" font-size="28" fill="#ffffff">Tolvane sample page</text>
  <text font-family="DejaVu Serif" font-size="13" fill="#1f2d3a">
    <tspan x="40" y="110">This page carries text in an embedded font,</tspan>
    <tspan x="40" y="128">vector drawing (paths, curves, dashed strokes)</tspan>
    <tspan x="40" y="146">and a picture. Convert it to any output type:</tspan>
    <tspan x="40" y="170" font-family="DejaVu Sans Mono" font-size="11">tolvane convert sample.pdf --to png</tspan>
  </text>
  <polygon points="{star}" fill="#e07a1f" stroke="#7a3d08" stroke-width="3" stroke-linejoin="round"/>
  <circle cx="150" cy="330" r="80" fill="#3b74a8" stroke="#173b5c" stroke-width="4"/>
  <rect x="250" y="270" width="140" height="120" rx="16" fill="#9fc55a" stroke="#4d6b1f" stroke-width="4"/>
  <path d="M40 470 C 140 380, 240 560, 340 470 S 540 380, 555 470" fill="none" stroke="#b03060"
        stroke-width="5" stroke-dasharray="18 8"/>
  <path d="M40 520 H555" stroke="#8a9bab" stroke-width="1.5" stroke-dasharray="4 4"/>
  <image x="40" y="550" width="240" height="180" href="data:image/png;base64,{image}"/>
  <text x="300" y="600" font-family="DejaVu Sans" font-size="14" fill="#1f2d3a">A picture inside the page,</text>
  <text x="300" y="620" font-family="DejaVu Sans" font-size="14" fill="#1f2d3a">drawn at the page's resolution.</text>
  <text x="40" y="800" font-family="DejaVu Sans" font-style="italic" font-size="10" fill="#5a6b7b">samples/make_sample.py made this file</text>
</svg>
"""


def main() -> None:
    source = HERE / "sample.svg"
    source.write_text(svg(png(120, 90, landscape)), encoding="utf-8")
    try:
        subprocess.run(["rsvg-convert", "-f", "pdf", "-o", str(HERE / "sample.pdf"), str(source)], check=True)
    finally:
        source.unlink()


if __name__ == "__main__":
    main()
