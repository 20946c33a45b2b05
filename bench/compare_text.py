#!/usr/bin/env python3
"""Compares the TEXT output of `tolvane convert --to text` with `pdftotext -layout`.

    compare_text.py --tolvane BUILD/tolvane [--pdftotext pdftotext] [--runs N]
                    [--synthetic N] [--show-words K] FILE.pdf...

For every file both tools write their text; the words of each (runs of
non-blank characters) are compared as multisets:

    recall     share of pdftotext's words that we produce too
    precision  share of our words that pdftotext produces too

per file and in total over all files (the words of every file counted
together). The Latin ligatures U+FB00 to U+FB06 count as their letters on
both sides (pdftotext keeps some of them, we spell them out).

Files whose figures fall below the target (0.95) are listed with the words
only one side has, which shows where the layout rules split or join words
differently (blanks from TJ numbers, strings shown without positioning in
between, the 7-point column grid...).

Time: each tool runs once per file (or N times with --runs, the best run
counting); the report gives the total wall time and CPU time (user +
system of the child processes) of each tool and their ratio, ours divided
by pdftotext's.

Both programs pay a start-up cost per file (ours: mostly loading the Qt
libraries the program links, though the text path itself makes no Qt
application object and asks for no font); it is measured on an empty one-page file (best of
five runs) and the ratio is also given without it, which is what the
extraction itself costs.

--synthetic N adds a generated page with N strings, shown in a shuffled
order over a grid of lines (so that ordering them is real work; with
--synthetic-in-order line by line), and reports its extraction time on its
own. pdftotext -layout needs minutes for 50,000 shuffled strings.

Passwords: for a file with a MANIFEST.tsv beside it whose features column
has user-password=PW, both tools get that password.

Standard library only; needs pdftotext (poppler-utils).
"""
import argparse
import collections
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

from bench_files import manifest_passwords

TARGET = 0.95


def timed(command):
    """Runs a command; returns (completed process, wall seconds, child CPU seconds)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return done, wall, cpu


def best_of(runs, command):
    """The last run's result with the least wall and the least CPU time of all runs."""
    done, best_wall, best_cpu = None, float("inf"), float("inf")
    for _ in range(runs):
        done, wall, cpu = timed(command)
        best_wall, best_cpu = min(best_wall, wall), min(best_cpu, cpu)
    return done, best_wall, best_cpu


# The Latin ligatures are letters to a reader: pdftotext keeps some as
# U+FB01 and so on, we spell them out; both sides are compared spelled out.
LIGATURES = str.maketrans({"\ufb00": "ff", "\ufb01": "fi", "\ufb02": "fl", "\ufb03": "ffi", "\ufb04": "ffl",
                           "\ufb05": "\u017ft", "\ufb06": "st"})


def words(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().translate(LIGATURES).split()


def empty_pdf(path):
    synthetic_pdf(path, 0)


def synthetic_pdf(path, count, seed=7, shuffled=True):
    """One page with `count` strings on a grid of lines, in shuffled content order."""
    per_line = 40
    lines = max(1, (count + per_line - 1) // per_line)
    width, height = 72 + per_line * 60 + 72, 72 + lines * 10 + 72
    cells = [(i % per_line, i // per_line) for i in range(count)]
    if shuffled:
        random.Random(seed).shuffle(cells)
    parts = ["BT /F1 8 Tf"]
    for column, row in cells:
        x, y = 72 + column * 60, height - 72 - row * 10
        parts.append("1 0 0 1 %d %d Tm (w%dr%d) Tj" % (x, y, column, row))
    parts.append("ET")
    content = zlib.compress("\n".join(parts).encode("ascii"))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources << /Font << /F1 5 0 R >> >> "
         "/Contents 4 0 R >>" % (width, height)).encode("ascii"),
        b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tolvane", required=True)
    parser.add_argument("--pdftotext", default="pdftotext")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--synthetic", type=int, default=0, metavar="N")
    parser.add_argument("--synthetic-in-order", action="store_true",
                        help="show the synthetic strings line by line instead of shuffled")
    parser.add_argument("--show-words", type=int, default=8, metavar="K")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    if shutil.which(args.pdftotext) is None:
        sys.exit("compare_text: %s not found" % args.pdftotext)

    work = tempfile.mkdtemp(prefix="compare_text_")
    try:
        files = list(args.files)
        synthetic = None
        if args.synthetic > 0:
            synthetic = os.path.join(work, "synthetic_%d.pdf" % args.synthetic)
            synthetic_pdf(synthetic, args.synthetic, shuffled=not args.synthetic_in_order)
            files.append(synthetic)
        passwords = manifest_passwords(files)

        totals = {"ours_wall": 0.0, "ours_cpu": 0.0, "ref_wall": 0.0, "ref_cpu": 0.0, "files": 0,
                  "common": 0, "ours_words": 0, "ref_words": 0}
        # The start-up cost, measured between the files under the same load.
        empty = os.path.join(work, "empty.pdf")
        empty_pdf(empty)
        startup = {"ours_wall": float("inf"), "ours_cpu": float("inf"), "ref_wall": float("inf"),
                   "ref_cpu": float("inf"), "runs": 0}

        def measure_startup():
            _, wall, cpu = timed([args.tolvane, "convert", empty, "--to", "text", "--output",
                                  os.path.join(work, "empty_ours"), "--quiet"])
            startup["ours_wall"], startup["ours_cpu"] = min(startup["ours_wall"], wall), min(startup["ours_cpu"], cpu)
            _, wall, cpu = timed([args.pdftotext, "-layout", empty, os.path.join(work, "empty_ref.txt")])
            startup["ref_wall"], startup["ref_cpu"] = min(startup["ref_wall"], wall), min(startup["ref_cpu"], cpu)
            startup["runs"] += 1

        print("%-34s %7s %9s %6s %6s %8s %8s" % ("file", "words", "precision", "recall", "", "ours s", "pdftotext s"))
        below = []
        for index, path in enumerate(files):
            measure_startup()
            name = os.path.basename(path)
            ours_base = os.path.join(work, "ours%d" % index)
            ref_txt = os.path.join(work, "ref%d.txt" % index)
            password = passwords.get(os.path.abspath(path))
            ours_cmd = [args.tolvane, "convert", path, "--to", "text", "--output", ours_base, "--quiet"]
            ref_cmd = [args.pdftotext, "-layout", "-enc", "UTF-8", path, ref_txt]
            if password is not None:
                ours_cmd += ["--password", password]
                ref_cmd[1:1] = ["-upw", password]
            ours, ours_wall, ours_cpu = best_of(args.runs, ours_cmd)
            ref, ref_wall, ref_cpu = best_of(args.runs, ref_cmd)
            if ours.returncode != 0 or ref.returncode != 0:
                print("%-34s failed: ours %d %s / pdftotext %d %s" % (
                    name, ours.returncode, ours.stderr.decode(errors="replace").strip(),
                    ref.returncode, ref.stderr.decode(errors="replace").strip()))
                continue
            if path != synthetic:  # reported on its own below
                totals["ours_wall"] += ours_wall
                totals["ours_cpu"] += ours_cpu
                totals["ref_wall"] += ref_wall
                totals["ref_cpu"] += ref_cpu
                totals["files"] += 1
            ours_words = collections.Counter(words(ours_base + ".txt"))
            ref_words = collections.Counter(words(ref_txt))
            common = sum((ours_words & ref_words).values())
            n_ours, n_ref = sum(ours_words.values()), sum(ref_words.values())
            if path != synthetic:
                totals["common"] += common
                totals["ours_words"] += n_ours
                totals["ref_words"] += n_ref
            precision = common / n_ours if n_ours else (1.0 if n_ref == 0 else 0.0)
            recall = common / n_ref if n_ref else (1.0 if n_ours == 0 else 0.0)
            flag = "" if precision >= TARGET and recall >= TARGET else "<"
            if n_ref == 0 and n_ours == 0:
                flag = "no text"
            print("%-34s %7d %9.3f %6.3f %6s %8.3f %8.3f" % (name, n_ref, precision, recall, flag, ours_wall, ref_wall))
            if flag == "<" or (args.show_words and (ours_words - ref_words or ref_words - ours_words) and flag != "no text"):
                below.append((name, ours_words - ref_words, ref_words - ours_words))
            if path == synthetic:
                print("  synthetic page of %d strings: ours %.3f s wall (%.3f s CPU), pdftotext %.3f s wall" % (
                    args.synthetic, ours_wall, ours_cpu, ref_wall))

        print()
        print("total words (%d files, the synthetic page apart): pdftotext %d, ours %d, in common %d: "
              "precision %.3f recall %.3f" % (
                  totals["files"], totals["ref_words"], totals["ours_words"], totals["common"],
                  totals["common"] / max(totals["ours_words"], 1), totals["common"] / max(totals["ref_words"], 1)))
        print("start-up (empty page, least of %d runs between the files): ours %.3f s wall %.3f s CPU, "
              "pdftotext %.3f s wall %.3f s CPU" % (startup["runs"], startup["ours_wall"], startup["ours_cpu"],
                                                   startup["ref_wall"], startup["ref_cpu"]))
        measured = totals["files"]
        net_ours = max(totals["ours_cpu"] - measured * startup["ours_cpu"], 0.0)
        net_ref = max(totals["ref_cpu"] - measured * startup["ref_cpu"], 1e-9)
        print("total CPU without start-up: ours %.3f s, pdftotext %.3f s, ratio %.2f" % (net_ours, net_ref,
                                                                                       net_ours / net_ref))
        print("total wall (%d files, the synthetic page apart): ours %.3f s, pdftotext %.3f s, ratio %.2f" % (
            totals["files"],
            totals["ours_wall"], totals["ref_wall"], totals["ours_wall"] / max(totals["ref_wall"], 1e-9)))
        print("total CPU:  ours %.3f s, pdftotext %.3f s, ratio %.2f" % (
            totals["ours_cpu"], totals["ref_cpu"], totals["ours_cpu"] / max(totals["ref_cpu"], 1e-9)))
        if below and args.show_words:
            print()
            print("words only one side has (most frequent first):")
            for name, only_ours, only_ref in below:
                print("  %s" % name)
                print("    only ours:      %s" % " ".join(w for w, _ in only_ours.most_common(args.show_words)))
                print("    only pdftotext: %s" % " ".join(w for w, _ in only_ref.most_common(args.show_words)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
