#!/bin/sh
# The layer check fails on an include against the arrows and on Qt outside
# platform/, and passes a tree that keeps to them.
set -eu
check="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT INT TERM
for folder in base pdf resources platform render engine writers app cli; do mkdir -p "$tree/$folder"; done
mkdir -p "$tree/app/gui"
printf '#include "base/a.h"\n#include "platform/b.h"\n' >"$tree/engine/ok.cpp"
printf '#include <QImage>\nQImage image;\n' >"$tree/platform/qt.cpp"
printf '#include <QWidget>\n' >"$tree/app/gui/window.cpp"
printf '// QImage in a comment\nconst char* s = "QString";\n' >"$tree/writers/words.cpp"
"$check" "$tree" || { echo "a clean tree was refused"; exit 1; }

printf '#include "render/c.h"\n' >"$tree/engine/up.h"
printf '#include "pdf/d.h"\n' >"$tree/platform/sideways.cpp"
printf 'QRegion region;\n' >"$tree/writers/region.cpp"
status=0
out=$("$check" "$tree") || status=$?
[ "$status" -eq 1 ] || { echo "expected exit 1, got $status"; exit 1; }
for fault in "engine/up.h:1:" "platform/sideways.cpp:1:" "writers/region.cpp:1:"; do
    echo "$out" | grep -q "^$fault" || { echo "not reported: $fault"; echo "$out"; exit 1; }
done
[ "$(echo "$out" | wc -l)" -eq 3 ] || { echo "unexpected reports:"; echo "$out"; exit 1; }
