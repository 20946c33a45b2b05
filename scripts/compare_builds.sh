#!/bin/sh
# Converts the same PDF files with two builds of tolvane and compares every
# file they write, byte for byte: the check that a change of structure left
# the output alone.
#
#   scripts/compare_builds.sh BEFORE AFTER [FILE.pdf | FOLDER]...
#
# BEFORE and AFTER are tolvane binaries. Without files it takes the fixtures
# under tests/fixtures. Every file goes through every output type both builds
# write; a file one build cannot open must fail the same way in the other.
# Prints one line per file and type and exits 1 when anything differs.
set -eu
if [ $# -lt 2 ]; then
    echo "usage: $0 BEFORE AFTER [FILE.pdf | FOLDER]..." >&2
    exit 2
fi
before=$(realpath "$1")
after=$(realpath "$2")
shift 2
here=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- "$here/tests/fixtures"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

list="$work/files"
for arg in "$@"; do
    if [ -d "$arg" ]; then
        find "$(realpath "$arg")" -name '*.pdf' -type f | sort
    else
        realpath "$arg"
    fi
done >"$list"

types="${TYPES:-png text emf wmf bmp jpeg}"
dpi="${DPI:-96}"
same=0
differ=0
while IFS= read -r pdf; do
    name=$(basename "$pdf" .pdf)
    for type in $types; do
        for side in before after; do
            dir="$work/$side"
            rm -rf "$dir"
            mkdir -p "$dir"
            if [ "$side" = before ]; then bin=$before; else bin=$after; fi
            status=0
            # Both builds write under the same relative name, so their
            # messages match too.
            (cd "$dir" && exec "$bin" convert "$pdf" --to "$type" --dpi "$dpi" --output "$name" --quiet) \
                >"$work/$side.out" 2>"$work/$side.err" </dev/null || status=$?
            echo "exit $status" >>"$work/$side.err"
        done
        if cmp -s "$work/before.err" "$work/after.err" &&
            diff -r "$work/before" "$work/after" >/dev/null 2>&1; then
            same=$((same + 1))
        else
            differ=$((differ + 1))
            echo "DIFFER  $type  $pdf"
        fi
    done
done <"$list"
echo "same: $same  differ: $differ"
[ "$differ" -eq 0 ]
