#!/usr/bin/env bash
# Times `tolvane convert --to png` against `pdftoppm -png` and `mutool draw`
# on two generated pages: a full-page radial shading, and a page filled
# with a fine tiling pattern (a 6-point cell), at 96 and 300 dpi.
#
#   bench/bench_shading.sh [-t TOLVANE] [-r RUNS] [-o DIR]
#
#   -t  the tolvane binary (default: $TOLVANE, else build/tolvane here)
#   -r  timed runs per command (default 5, after one warm-up); the median
#       is reported
#   -o  where the generated pages and pictures go (default
#       $TMPDIR/tolvane-bench-shading)
#
# Ratios are tolvane's time divided by the peer's: below 1 means tolvane
# is faster.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tolvane=${TOLVANE:-$(dirname "$here")/build/tolvane}
runs=5
outdir=${TMPDIR:-/tmp}/tolvane-bench-shading
while getopts "t:r:o:" opt; do
  case $opt in
    t) tolvane=$OPTARG ;;
    r) runs=$OPTARG ;;
    o) outdir=$OPTARG ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;;
  esac
done
mkdir -p "$outdir"

# One-page PDFs from a content stream and resources, with a correct xref.
python3 - "$outdir" <<'EOF'
import sys
out = sys.argv[1]

def pdf(name, resources, content, extra=()):
    objs = ["<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents 4 0 R >>" % resources,
            "<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)] + list(extra)
    data, offsets = b"%PDF-1.4\n", []
    for i, body in enumerate(objs, 1):
        offsets.append(len(data))
        data += b"%d 0 obj\n%s\nendobj\n" % (i, body.encode())
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    data += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    data += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    open(out + "/" + name, "wb").write(data)

pdf("full_page_shading.pdf", "<< /Shading << /S 5 0 R >> >>", "/S sh",
    ["<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [200 500 20 306 396 500] /Extend [true true] "
     "/Function << /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
     "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 0.8] /C1 [0.9 0.2 0.1] /N 1 >> "
     "<< /FunctionType 2 /Domain [0 1] /C0 [0.9 0.2 0.1] /C1 [0.1 0.1 0.5] /N 1 >>] >> >>"])
cell = "0 0.3 0.6 rg 0 0 3 3 re f 0.8 0.2 0.2 rg 4 4 1.5 1.5 re f"
pdf("fine_tiling_pattern.pdf", "<< /Pattern << /P 5 0 R >> >>", "/Pattern cs /P scn 0 0 612 792 re f",
    ["<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 6 6] /XStep 6 /YStep 6 /Resources << >> "
     "/Length %d >>\nstream\n%s\nendstream" % (len(cell), cell)])
EOF

# The median of $runs timed runs of the command, in seconds.
median() { python3 "$here/median_time.py" "$runs" "$@"; }

printf '%-26s %4s %9s %9s %9s %10s %10s\n' file dpi tolvane pdftoppm mutool "/pdftoppm" "/mutool"
for file in full_page_shading fine_tiling_pattern; do
  for dpi in 96 300; do
    pdf=$outdir/$file.pdf
    ours=$(median "$tolvane" convert "$pdf" --to png --dpi "$dpi" --output "$outdir/ours" --quiet)
    poppler=$(median pdftoppm -png -r "$dpi" "$pdf" "$outdir/poppler")
    mupdf=$(median mutool draw -q -r "$dpi" -o "$outdir/mutool%d.png" "$pdf")
    printf '%-26s %4s %8.3fs %8.3fs %8.3fs %10.2f %10.2f\n' "$file" "$dpi" "$ours" "$poppler" "$mupdf" \
      "$(python3 -c "print($ours / $poppler)")" "$(python3 -c "print($ours / $mupdf)")"
  done
done
