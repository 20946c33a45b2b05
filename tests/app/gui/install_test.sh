#!/bin/sh
# Installs a build into a scratch prefix and checks what a desktop needs:
# both programs on the path, a valid desktop entry that opens PDF files with
# the window, and its icon.
#   install_test.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "install_test: $*" >&2; exit 1; }
for program in tolvane tolvane-gui; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
done
entry=$prefix/share/applications/tolvane.desktop
[ -f "$entry" ] || fail "no desktop entry"
grep -qx 'Exec=tolvane-gui %f' "$entry" || fail "the entry does not pass the file to tolvane-gui"
grep -qx 'MimeType=application/pdf;' "$entry" || fail "the entry does not open PDF files"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon $icon"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
fi
if command -v xmllint >/dev/null; then
    xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" || fail "the icon is not well-formed"
fi
"$prefix/bin/tolvane" --version >/dev/null
echo "install_test: ok"
