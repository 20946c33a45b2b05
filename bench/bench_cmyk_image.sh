#!/usr/bin/env bash
# Times `tolvane convert --to png` against `pdftoppm -png` and `mutool draw`
# on a generated letter page filled by one large CMYK image (2400 x 3000
# samples, Flate, drawn through the CMYK profile), at 96 and 300 dpi.
#
#   bench/bench_cmyk_image.sh [-t TOLVANE] [-r RUNS] [-o DIR]
#
#   -t  the tolvane binary (default: $TOLVANE, else build/tolvane here)
#   -r  timed runs per command (default 5, after one warm-up); the median
#       is reported
#   -o  where the generated page and pictures go (default
#       $TMPDIR/tolvane-bench-cmyk)
#
# Ratios are tolvane's time divided by the peer's: below 1 means tolvane
# is faster. (Debian's mutool draws CMYK without a profile; pdftoppm and
# tolvane convert every sample.)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tolvane=${TOLVANE:-$(dirname "$here")/build/tolvane}
runs=5
outdir=${TMPDIR:-/tmp}/tolvane-bench-cmyk
while getopts "t:r:o:" opt; do
  case $opt in
    t) tolvane=$OPTARG ;;
    r) runs=$OPTARG ;;
    o) outdir=$OPTARG ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;;
  esac
done
mkdir -p "$outdir"

# The page: a photograph-like CMYK image (smooth gradients and noise, so
# that the conversion meets many distinct colours).
python3 - "$outdir" <<'EOF'
import random, sys, zlib
out = sys.argv[1]
w, h = 2400, 3000
random.seed(7)
rows = bytearray()
noise = bytes(random.randrange(24) for _ in range(4 * w + 97))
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
content = b"q 612 0 0 792 0 0 cm /Im0 Do Q"
objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceCMYK /BitsPerComponent 8"
        b" /Filter /FlateDecode /Length %d >>\nstream\n" % (w, h, len(image)) + image + b"\nendstream"]
data, offsets = b"%PDF-1.4\n", []
for i, body in enumerate(objs, 1):
    offsets.append(len(data))
    data += b"%d 0 obj\n" % i + body + b"\nendobj\n"
xref = len(data)
data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
data += b"".join(b"%010d 00000 n \n" % o for o in offsets)
data += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
open(out + "/cmyk_image.pdf", "wb").write(data)
EOF

# The median of $runs timed runs of the command, in seconds.
median() { python3 "$here/median_time.py" "$runs" "$@"; }

printf '%-16s %4s %9s %9s %9s %10s %10s\n' file dpi tolvane pdftoppm mutool "/pdftoppm" "/mutool"
pdf=$outdir/cmyk_image.pdf
for dpi in 96 300; do
  ours=$(median "$tolvane" convert "$pdf" --to png --dpi "$dpi" --output "$outdir/ours" --quiet)
  poppler=$(median pdftoppm -png -r "$dpi" "$pdf" "$outdir/poppler")
  mupdf=$(median mutool draw -q -r "$dpi" -o "$outdir/mutool%d.png" "$pdf")
  printf '%-16s %4s %8.3fs %8.3fs %8.3fs %10.2f %10.2f\n' cmyk_image "$dpi" "$ours" "$poppler" "$mupdf" \
    "$(python3 -c "print($ours / $poppler)")" "$(python3 -c "print($ours / $mupdf)")"
done
