#!/usr/bin/env bash
# Times `tolvane convert --to png` against `pdftoppm -png` and `mutool draw`
# on text-heavy pages made by pdfTeX: a letter page of about 2,500 glyphs
# of an embedded Type 1 font (Computer Modern, ten-point justified text),
# and a page of about 2,000 glyphs of Type 3 bitmap fonts (METAFONT's logo
# font, each glyph a procedure painting an image mask), at 96 and 300 dpi.
#
#   bench/bench_text_glyphs.sh [-t TOLVANE] [-r RUNS] [-o DIR]
#
#   -t  the tolvane binary (default: $TOLVANE, else build/tolvane here)
#   -r  timed runs per command (default 5, after one warm-up); the median
#       is reported
#   -o  where the generated pages and pictures go (default
#       $TMPDIR/tolvane-bench-text)
#
# Ratios are tolvane's time divided by the peer's: below 1 means tolvane
# is faster. Needs pdftex (texlive-base), pdftoppm and mutool.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tolvane=${TOLVANE:-$(dirname "$here")/build/tolvane}
runs=5
outdir=${TMPDIR:-/tmp}/tolvane-bench-text
while getopts "t:r:o:" opt; do
  case $opt in
    t) tolvane=$OPTARG ;;
    r) runs=$OPTARG ;;
    o) outdir=$OPTARG ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;;
  esac
done
mkdir -p "$outdir"
cd "$outdir"

# A paragraph repeated to fill the page; the same words at every size
# keep the glyphs repeating, as real text does.
paragraph='The quick brown fox jumps over the lazy dog while five boxing wizards
jump quickly; sphinx of black quartz, judge my vow, and pack my box with
five dozen liquor jugs before the vexed jumbo jets fly by quickly.'
{
  echo '\pdfpagewidth=8.5in \pdfpageheight=11in \hsize=7in \vsize=10in'
  echo '\hoffset=-0.25in \voffset=-0.5in \parindent=0pt \nopagenumbers'
  for _ in $(seq 1 14); do echo "$paragraph"; echo; done
  echo '\bye'
} > text_type1.tex
{
  echo '\pdfpagewidth=8.5in \pdfpageheight=11in \hsize=7in \vsize=10in'
  echo '\hoffset=-0.25in \voffset=-0.5in \parindent=0pt \nopagenumbers'
  echo '\font\logo=logo10 \logo \baselineskip=12pt'
  for _ in $(seq 1 55); do echo 'METAFONT META FONT AT A TEMPO MEAT FOAM NOTE'; echo; done
  echo '\bye'
} > text_type3.tex
for name in text_type1 text_type3; do
  pdftex -interaction=nonstopmode "$name.tex" > /dev/null
done

median() { python3 "$here/median_time.py" "$runs" "$@"; }

printf '%-12s %4s %9s %9s %9s %10s %10s\n' file dpi tolvane pdftoppm mutool "/pdftoppm" "/mutool"
for file in text_type1 text_type3; do
  for dpi in 96 300; do
    pdf=$outdir/$file.pdf
    ours=$(median "$tolvane" convert "$pdf" --to png --dpi "$dpi" --output "$outdir/ours" --quiet)
    poppler=$(median pdftoppm -png -r "$dpi" "$pdf" "$outdir/poppler")
    mupdf=$(median mutool draw -q -r "$dpi" -o "$outdir/mutool%d.png" "$pdf")
    printf '%-12s %4s %8.3fs %8.3fs %8.3fs %10.2f %10.2f\n' "$file" "$dpi" "$ours" "$poppler" "$mupdf" \
      "$(python3 -c "print($ours / $poppler)")" "$(python3 -c "print($ours / $mupdf)")"
  done
done
