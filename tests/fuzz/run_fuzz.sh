#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz (or $FUZZ_BUILD) and runs each one for a while.
#   tests/fuzz/run_fuzz.sh [SECONDS] [TARGET...]
# SECONDS (default 120, or $FUZZ_SECONDS) is the run time of each target;
# $FUZZ_SEED, when set, fixes libFuzzer's random seed so that a run repeats;
# the targets default to every tests/fuzz/fuzz_*.cpp. Inputs that crash, hang or
# allocate too much are copied to tests/fuzz/findings/, and the script then
# exits with status 1.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="${FUZZ_BUILD:-$root/build-fuzz}"
seconds=${1:-${FUZZ_SECONDS:-120}}
[[ $# -gt 0 ]] && shift
findings="$here/findings"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DTOLVANE_FUZZ=ON >/dev/null
fi
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for source in "$here"/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

mkdir -p "$findings"
status=0
for target in "${targets[@]}"; do
  corpus="$here/corpus-$target"      # grows between runs; gitignored
  artifacts="$build/fuzz/artifacts-$target"
  rm -rf "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  # Whole files seed the parser and document targets: the hand-written
  # seeds and the real files of the fixtures. Another target takes the
  # seeds-<name> folder when there is one.
  seeds=()
  dict=()
  case $target in
    fuzz_parser|fuzz_document)
      fixtures="$build/fuzz/fixture-seeds"
      mkdir -p "$fixtures"
      cp "$root"/tests/fixtures/*.pdf "$fixtures/" 2>/dev/null || true
      seeds=("$here/seeds" "$fixtures")
      dict=(-dict="$here/pdf.dict")
      ;;
    *)
      [[ -d "$here/seeds-${target#fuzz_}" ]] && seeds=("$here/seeds-${target#fuzz_}")
      ;;
  esac
  echo "== $target for ${seconds}s"
  set +e
  "$build/fuzz/$target" "$corpus" ${seeds[@]+"${seeds[@]}"} ${dict[@]+"${dict[@]}"} \
    -max_total_time="$seconds" ${FUZZ_SEED:+-seed="$FUZZ_SEED"} -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    >"$build/fuzz/$target.log" 2>&1
  rc=$?
  set -e
  tail -n 15 "$build/fuzz/$target.log"
  found=$(find "$artifacts" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) || true)
  if [[ $rc -ne 0 || -n $found ]]; then
    echo "!! $target found a problem (exit $rc); see $build/fuzz/$target.log"
    for f in $found; do cp "$f" "$findings/$target-$(basename "$f")"; done
    status=1
  fi
done
exit $status
