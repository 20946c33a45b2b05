#!/bin/sh
# Takes a picture of the window as it shows on an X display, for the README:
#   scripts/screenshot_window.sh [BUILD_DIR] [OUTPUT.png]
# Runs build/tolvane-gui on the bundled sample under a virtual X server
# (xvfb-run) and grabs its window with xwd. Needs xvfb, xauth, x11-apps and
# netpbm (apt-get install xvfb xauth x11-apps netpbm).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
output=${2:-$root/docs/window.png}
for tool in xvfb-run xwd xwdtopnm pnmtopng; do
    command -v "$tool" >/dev/null || { echo "screenshot_window.sh: $tool is missing" >&2; exit 1; }
done
mkdir -p "$(dirname "$output")"
# The sample under a plain folder name, as a user's file would show.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/Documents"
cp "$root/samples/sample.pdf" "$work/Documents/report.pdf"
# The inner script runs on the virtual display: start the window, wait until
# it is mapped, grab it, end it.
xvfb-run -a -s "-screen 0 640x360x24" sh -c '
    "$1" "$2" & pid=$!
    for _ in $(seq 50); do
        xwd -silent -name "Tolvane - https://tolvane.example.org" >"$3.xwd" 2>/dev/null && break
        sleep 0.2
    done
    sleep 1
    xwd -silent -name "Tolvane - https://tolvane.example.org" >"$3.xwd"
    kill "$pid"
    xwdtopnm "$3.xwd" 2>/dev/null | pnmtopng >"$3"
    rm -f "$3.xwd"
' sh "$build/tolvane-gui" "$work/Documents/report.pdf" "$output"
echo "$output"
