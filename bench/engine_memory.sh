#!/usr/bin/env bash
# Peak resident memory of a long document through the PNG engine, with each
# page output in the NewPage that closes it (flat in the number of pages)
# and, for contrast, with every page held until EndDoc.
#
#   bench/engine_memory.sh [BUILD_DIR]     (default: build-bench; configure
#   it with -DTOLVANE_BUILD_BENCH=ON and build the engine_memory target)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-bench}
prog=$build/bench/engine_memory
[[ -x $prog ]] || { echo "engine_memory: build $prog first" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "engine_memory: needs GNU time (apt-get install time)" >&2; exit 1; }
run() {
  /usr/bin/time -v "$prog" "$@" 2>"$build/engine_memory.time"
  awk -F': ' '/Maximum resident set size|Elapsed \(wall clock\)/ { printf "    %s: %s\n", $1, $2 }' \
    "$build/engine_memory.time" | sed 's/^ *\t*/    /'
}
for pages in 50 500; do
  echo "ProcessAfterEachPage, $pages pages:"; run --pages "$pages"
done
echo "ProcessAfterEachPage, 100 pages at 300 dpi:"; run --pages 100 --scale 3.125
for pages in 50 200; do
  echo "all pages held until EndDoc, $pages pages:"; run --pages "$pages" --hold
done
