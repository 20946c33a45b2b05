#!/usr/bin/env bash
# Times `tolvane info` against `pdfinfo -f 1 -l N` (which also prints every
# page's size) and `mutool info` on the same files, side by side, and
# reports the peak resident memory of each.
#
#   bench/bench_info.sh [options] [[--password PW] FILE.pdf ...]
#
#   -t, --tolvane PATH   the tolvane binary (default: $TOLVANE, else
#                        build/tolvane in this repository)
#   -o, --out DIR        where generated files go (default:
#                        $TMPDIR/tolvane-bench); they are never committed
#   -r, --runs N         timed runs per command (default 5, after 1 warm-up)
#   --no-generate        only the files named on the command line
#   --password PW        password for the files that follow it ('' resets)
#
# The generated set (bench/gen_large_pdf.py, remade when missing or older
# than the generator): 20,000 pages with a classic table and with object
# streams, about 500,000 objects both ways, and 5,000 pages carrying about
# 100,000 annotations.  Uses hyperfine when installed (apt-get install
# hyperfine), else a timing loop in python3.  Ratios are tolvane's time
# divided by the peer's: below 1 means tolvane is faster.  A full run with
# the generated set takes a few minutes.
# Example: bench/bench_info.sh /work/shared/corpus/*.pdf
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
tolvane=${TOLVANE:-$repo/build/tolvane}
outdir=${TMPDIR:-/tmp}/tolvane-bench
runs=5
generate=1
files=()
passwords=()
password=

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit "${1:-0}"; }
while [[ $# -gt 0 ]]; do
  case $1 in
    -t | --tolvane) tolvane=$2; shift 2 ;;
    -o | --out) outdir=$2; shift 2 ;;
    -r | --runs) runs=$2; shift 2 ;;
    --no-generate) generate=0; shift ;;
    --password) password=$2; shift 2 ;;
    -h | --help) usage 0 ;;
    -*) echo "bench_info: unknown option $1" >&2; usage 2 ;;
    *) files+=("$1"); passwords+=("$password"); shift ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "bench_info: --runs needs a positive number" >&2; exit 2; }
if [[ ! -x $tolvane ]]; then
  echo "bench_info: no tolvane binary at $tolvane (build it or pass --tolvane)" >&2
  exit 1
fi
have() { command -v "$1" >/dev/null 2>&1; }
have python3 || { echo "bench_info: python3 is needed" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# --- generated files ------------------------------------------------------
if [[ $generate == 1 ]]; then
  mkdir -p "$outdir"
  gen=$here/gen_large_pdf.py
  make_one() {  # NAME GENERATOR-ARGS...
    local name=$1 path=$outdir/$1
    shift
    if [[ ! -f $path || $gen -nt $path ]]; then
      echo "bench_info: generating $path" >&2
      python3 "$gen" "$path.part" "$@" 2>/dev/null && mv "$path.part" "$path"
    fi
    files=("$path" "${files[@]}")
    passwords=("" "${passwords[@]}")
  }
  # Prepended, so list them in reverse order of display.
  make_one annots100k_classic.pdf --pages 5000 --target-objects 100000 --extra annots
  make_one objs500k_stream.pdf --target-objects 500000 --extra props --xref stream
  make_one objs500k_classic.pdf --target-objects 500000 --extra props --xref classic
  make_one pages20k_stream.pdf --pages 20000 --xref stream
  make_one pages20k_classic.pdf --pages 20000 --xref classic
fi
[[ ${#files[@]} -gt 0 ]] || { echo "bench_info: no files to time" >&2; exit 2; }

# --- measuring --------------------------------------------------------------
# Mean wall time in ms of each command (one per line of $1), runs $runs.
time_commands() {
  local list=$1
  if have hyperfine; then
    local -a cmds=()
    while IFS= read -r line; do cmds+=("$line"); done <"$list"
    hyperfine -N --style none --warmup 1 --runs "$runs" \
      --export-json "$tmp/h.json" "${cmds[@]}" >/dev/null 2>&1 || return 1
    python3 -c '
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print("%.1f" % (r["mean"] * 1000))' "$tmp/h.json"
  else
    python3 - "$list" "$runs" <<'EOF'
import shlex, subprocess, sys, time
runs = int(sys.argv[2])
for line in open(sys.argv[1]):
    argv = shlex.split(line)
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    start = time.perf_counter()
    for _ in range(runs):
        subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print("%.1f" % ((time.perf_counter() - start) * 1000 / runs))
EOF
  fi
}

# Peak resident set in MB of one run of the command line in $1.  GNU time
# (apt-get install time) measures from a tiny parent; the python3 fallback
# cannot report less than python's own footprint (about 10 MB), since the
# child's high-water mark is carried across exec.
peak_rss() {
  if [[ -x /usr/bin/time ]]; then
    eval "/usr/bin/time -f %M -o $(quote "$tmp/rss") $1" >/dev/null 2>&1 || true
    python3 -c 'import sys; print("%.1f" % (int(sys.argv[1]) / 1024))' "$(tail -n 1 "$tmp/rss")"
    return
  fi
  python3 - "$1" <<'EOF'
import resource, shlex, subprocess, sys
subprocess.run(shlex.split(sys.argv[1]), stdout=subprocess.DEVNULL,
               stderr=subprocess.DEVNULL)
print("%.1f" % (resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024))
EOF
}

ratio() { python3 -c 'import sys; a, b = float(sys.argv[1]), float(sys.argv[2]); print("%.2f" % (a / b) if b > 0 else "-")' "$1" "$2"; }
human_size() { python3 -c 'import sys; n = int(sys.argv[1]); print("%.1f MB" % (n / 1e6) if n >= 1e6 else "%.1f KB" % (n / 1e3))' "$1"; }
quote() { printf '%q' "$1"; }

printf '%-34s %10s %6s %10s %10s %10s %7s %7s %9s %9s %9s\n' \
  file size pages "tolvane ms" "pdfinfo ms" "mutool ms" "tv/pi" "tv/mu" \
  "tv MB" "pi MB" "mu MB"
for i in "${!files[@]}"; do
  f=${files[$i]}
  pw=${passwords[$i]}
  name=$(basename "$f")
  if [[ ! -r $f ]]; then
    echo "bench_info: cannot read $f" >&2
    continue
  fi
  size=$(human_size "$(stat -c %s "$f")")
  qf=$(quote "$f")

  tv="$(quote "$tolvane") info $qf${pw:+ --password $(quote "$pw")}"
  if ! eval "$tv" >"$tmp/tv.out" 2>"$tmp/tv.err"; then
    printf '%-34s %10s  tolvane failed: %s\n' "$name" "$size" "$(head -c 120 "$tmp/tv.err")"
    continue
  fi
  pages=$(awk '/^Pages: / { print $2; exit }' "$tmp/tv.out")

  # Peers that cannot open the file (or are missing) get a "-" column.
  pi='' mu=''
  if have pdfinfo; then
    for flag in -upw -opw; do
      cand="pdfinfo${pw:+ $flag $(quote "$pw")} -f 1 -l 2147483647 $qf"
      if eval "$cand" >"$tmp/pi.out" 2>/dev/null; then pi=$cand; break; fi
      [[ -z $pw ]] && break
    done
    if [[ -n $pi ]]; then
      pi_pages=$(awk '/^Pages: / { print $2; exit }' "$tmp/pi.out")
      [[ $pi_pages == "$pages" ]] || pages="$pages!=$pi_pages"
    fi
  fi
  if have mutool; then
    cand="mutool info${pw:+ -p $(quote "$pw")} $qf"
    eval "$cand" >/dev/null 2>&1 && mu=$cand
  fi

  printf '%s\n' "$tv" ${pi:+"$pi"} ${mu:+"$mu"} >"$tmp/cmds"
  if ! time_commands "$tmp/cmds" >"$tmp/ms"; then
    printf '%-34s %10s  timing failed\n' "$name" "$size"
    continue
  fi
  mapfile -t ms <"$tmp/ms"
  tv_ms=${ms[0]:--}
  k=1
  pi_ms=- mu_ms=-
  [[ -n $pi ]] && { pi_ms=${ms[$k]:--}; k=$((k + 1)); }
  [[ -n $mu ]] && mu_ms=${ms[$k]:--}
  r_pi=- r_mu=-
  [[ $pi_ms != - && $tv_ms != - ]] && r_pi=$(ratio "$tv_ms" "$pi_ms")
  [[ $mu_ms != - && $tv_ms != - ]] && r_mu=$(ratio "$tv_ms" "$mu_ms")
  tv_mb=$(peak_rss "$tv")
  pi_mb=- mu_mb=-
  [[ -n $pi ]] && pi_mb=$(peak_rss "$pi")
  [[ -n $mu ]] && mu_mb=$(peak_rss "$mu")
  printf '%-34s %10s %6s %10s %10s %10s %7s %7s %9s %9s %9s\n' \
    "$name" "$size" "$pages" "$tv_ms" "$pi_ms" "$mu_ms" "$r_pi" "$r_mu" \
    "$tv_mb" "$pi_mb" "$mu_mb"
done
if have hyperfine; then
  echo "(hyperfine, mean of $runs runs after 1 warm-up; MB = peak RSS of one run)"
else
  echo "(python3 loop, mean of $runs runs after 1 warm-up; MB = peak RSS of one run)"
fi
