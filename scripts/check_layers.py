#!/usr/bin/env python3
"""Fails when a source file includes a header against the layers.

Each folder may include its own headers and those of the layers below it
(ARCHITECTURE.md draws the arrows); Qt's headers belong to platform/ and
the window's files in app/gui/. Run from anywhere:

    scripts/check_layers.py [SOURCE_ROOT]

Prints every offending include as FILE:LINE: text and exits 1 if there is one.
"""
import pathlib
import re
import sys

# The folders each folder may include from (its own included).
ALLOWED = {
    "base": set(),
    "pdf": {"base"},
    "resources": {"base", "pdf"},
    "platform": {"base"},
    "render": {"base", "pdf", "resources", "platform"},
    "engine": {"base", "platform"},
    "writers": {"base", "platform", "engine"},
    "app": {"base", "pdf", "platform", "render", "engine", "writers"},
    "cli": {"base", "pdf", "platform", "render", "engine", "writers", "app"},
}
# Where Qt may be included, as paths under the source root.
QT_HOMES = ("platform/", "app/gui/")

STRING_LITERAL = re.compile(r'"(?:[^"\\]|\\.)*"')
PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/')
QT_INCLUDE = re.compile(r"^\s*#\s*include\s+<(Q[A-Za-z]*|qt[a-z]*)[>/]")
# Qt's classes and namespace used by name (headers of platform/ may bring
# them in without an include of Qt's own).
QT_NAME = re.compile(r"\b(Q[A-Z][A-Za-z]+|Qt::\w+|q(?:Round|Bound|Install\w+|Fuzzy\w+))\b")


def check(root: pathlib.Path) -> list[str]:
    faults = []
    for folder, allowed in ALLOWED.items():
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            relative = path.relative_to(root).as_posix()
            qt_allowed = relative.startswith(QT_HOMES)
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, 1):
                match = PROJECT_INCLUDE.match(line)
                if match:
                    target = match.group(1)
                    if target != folder and target in ALLOWED and target not in allowed:
                        faults.append(f"{relative}:{number}: {folder}/ may not include {target}/: {line.strip()}")
                    continue
                if qt_allowed:
                    continue
                code = STRING_LITERAL.sub('""', line).split("//", 1)[0]
                if QT_INCLUDE.match(code) or QT_NAME.search(code):
                    faults.append(f"{relative}:{number}: Qt belongs to platform/: {line.strip()}")
    return faults


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    missing = [folder for folder in ALLOWED if not (root / folder).is_dir()]
    if missing:
        print(f"check_layers: no folder {', '.join(missing)} under {root}", file=sys.stderr)
        return 2
    faults = check(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
