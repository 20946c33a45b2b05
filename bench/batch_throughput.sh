#!/usr/bin/env bash
# Files per minute of a batch: the PDFs converted one after another (each
# with its own pages in flight, --jobs by default) against GNU parallel
# running one conversion per core (each with --jobs 1).
#   bench/batch_throughput.sh TOLVANE TYPE DPI PDF...
# Needs GNU parallel (Debian package parallel).
set -euo pipefail
tolvane=$(realpath "$1"); type=$2; dpi=$3; shift 3
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
for pdf in "$@"; do ln -s "$(realpath "$pdf")" "$work/$(basename "$pdf")"; done
mkdir "$work/out"
count=$#
cd "$work"

start=$(date +%s.%N)
for pdf in *.pdf; do "$tolvane" convert "$pdf" --to "$type" --dpi "$dpi" --quiet --output "out/${pdf%.pdf}_"; done
one=$(echo "$(date +%s.%N) - $start" | bc)
rm -rf out/*

start=$(date +%s.%N)
parallel --halt now,fail=1 "$tolvane" convert {} --to "$type" --dpi "$dpi" --quiet --jobs 1 --output 'out/{.}_' ::: *.pdf
many=$(echo "$(date +%s.%N) - $start" | bc)

printf '%d files to %s at %s dpi on %d cores\n' "$count" "$type" "$dpi" "$(nproc)"
printf 'one by one:    %7.2f s  %7.1f files/min\n' "$one" "$(echo "$count * 60 / $one" | bc -l)"
printf 'GNU parallel:  %7.2f s  %7.1f files/min  (%.2fx)\n' "$many" "$(echo "$count * 60 / $many" | bc -l)" "$(echo "$one / $many" | bc -l)"
