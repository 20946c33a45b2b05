#!/usr/bin/env python3
"""Damages PDF files in many ways and converts every damaged copy with
tolvane and with mutool, each under a time and memory limit.

    scripts/damage_corpus.py [--tolvane build/tolvane] [--per-file N] [--jobs 2]
                             [--seed 1] [--keep DIR] [FILE_OR_DIR ...]

Without files it damages the unencrypted fixtures (tests/fixtures). Each
variant is converted to text and to PNG (at 36 dpi) by both programs under
`timeout 20` and `prlimit --as=4G`. Prints, per program, how many variants
opened, how many pages were rendered, and the crashes, hangs and memory
blow-ups (each should be 0 for tolvane), then the variants tolvane opened
fewer pages of than mutool. --keep DIR keeps the failing variants there.
Needs mupdf-tools (mutool) and util-linux (prlimit).
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TIME_LIMIT = 20
MEMORY_LIMIT = 4 << 30
MEMORY_WORDS = re.compile(rb"bad_alloc|out of memory|cannot allocate|malloc", re.I)


# ---- damage ---------------------------------------------------------------

def truncate(data, rng):
    return data[: int(len(data) * rng.uniform(0.05, 0.98))]


def flip_bits(data, rng):
    out = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        i = rng.randrange(len(out))
        out[i] ^= 1 << rng.randrange(8)
    return bytes(out)


def overwrite(data, rng):
    out = bytearray(data)
    i = rng.randrange(len(out))
    n = rng.randint(1, 16)
    out[i : i + n] = bytes(rng.randrange(256) for _ in range(n))
    return bytes(out)


def insert_bytes(data, rng):
    i = rng.randrange(len(data))
    junk = rng.choice([b" ", b"\n", b"%", b"0", b"(", b"<<", b"]", bytes(rng.randrange(256) for _ in range(rng.randint(1, 64)))])
    return data[:i] + junk + data[i:]


def delete_bytes(data, rng):
    i = rng.randrange(len(data))
    return data[:i] + data[i + rng.randint(1, 64) :]


def shift_offsets(data, rng):
    """Bytes inserted after the header: every offset in the file is wrong."""
    at = data.find(b"\n") + 1
    return data[:at] + b"%" + b"x" * rng.randint(1, 300) + b"\n" + data[at:]


OBJECT = re.compile(rb"\d+ \d+ obj.*?endobj", re.S)


def splice_objects(data, rng, donor):
    """An object of another file put in place of (or beside) one of this file."""
    mine = list(OBJECT.finditer(data))
    theirs = list(OBJECT.finditer(donor))
    if not mine or not theirs:
        return overwrite(data, rng)
    target, source = rng.choice(mine), rng.choice(theirs)
    if rng.random() < 0.5:
        return data[: target.start()] + source.group(0) + data[target.end() :]
    return data[: target.end()] + b"\n" + source.group(0) + data[target.end() :]


NUMBER = re.compile(rb"(?<![\w.])\d+(?![\w.])")


def huge_number(data, rng):
    numbers = list(NUMBER.finditer(data))
    if not numbers:
        return overwrite(data, rng)
    m = rng.choice(numbers)
    big = rng.choice([b"99999999999999999999999", b"2147483648", b"-2147483649", b"4294967295", b"1e308"])
    return data[: m.start()] + big + data[m.end() :]


def deep_nesting(data, rng):
    i = data.find(b"<<", rng.randrange(len(data)))
    i = rng.randrange(len(data)) if i < 0 else i
    opener = rng.choice([b"[", b"<< /A ", b"[<<"])
    n = rng.randint(300, 20000)
    return data[:i] + opener * n + data[i:]


def damage_trailer(data, rng):
    kind = rng.randrange(5)
    if kind == 0:  # startxref points past the end
        return re.sub(rb"startxref\s+\d+", b"startxref\n999999999", data)
    if kind == 1:  # no startxref at all
        return data.replace(b"startxref", b"startxrex")
    if kind == 2:  # the trailer keyword broken
        return data.replace(b"trailer", b"trai1er")
    if kind == 3:  # the cross-reference section cut out
        start, end = data.rfind(b"\nxref"), data.rfind(b"trailer")
        if 0 <= start < end:
            return data[: start + 1] + data[end:]
        return truncate(data, rng)
    return re.sub(rb"/Prev\s+\d+", b"/Prev 17", data) if b"/Prev" in data else re.sub(rb"/Root\s+\d+", b"/Root 9999", data)


# (name, function, variants per file out of 60)
DAMAGES = [
    ("truncate", truncate, 8),
    ("flip", flip_bits, 10),
    ("overwrite", overwrite, 6),
    ("insert", insert_bytes, 6),
    ("delete", delete_bytes, 6),
    ("shift", shift_offsets, 4),
    ("splice", splice_objects, 6),
    ("huge", huge_number, 4),
    ("nest", deep_nesting, 4),
    ("trailer", damage_trailer, 6),
]


def variants(files, per_file, seed):
    rng = random.Random(seed)
    blobs = {f: open(f, "rb").read() for f in files}
    total = sum(count for _, _, count in DAMAGES)
    for f, data in blobs.items():
        for name, fn, count in DAMAGES:
            for k in range(max(1, round(count * per_file / total))):
                r = random.Random(rng.random())
                if name == "splice":
                    out = fn(data, r, blobs[r.choice(list(blobs))])
                else:
                    out = fn(data, r)
                yield f"{os.path.splitext(os.path.basename(f))[0]}-{name}{k}", out


# ---- running --------------------------------------------------------------

def limited(cmd, cwd):
    full = ["timeout", str(TIME_LIMIT), "prlimit", f"--as={MEMORY_LIMIT}", "--"] + cmd
    p = subprocess.run(full, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode == 124:
        return "hang"
    if MEMORY_WORDS.search(p.stderr) and (p.returncode >= 128 or p.returncode < 0):
        return "memory"
    if p.returncode >= 128 or p.returncode < 0:
        return "crash"
    return "ok" if p.returncode == 0 else "error"


def count_pngs(folder):
    return sum(1 for f in os.listdir(folder) if f.endswith(".png"))


def run_one(job):
    name, path, tolvane = job
    result = {"name": name}
    for program in ("tolvane", "mutool"):
        work = tempfile.mkdtemp(prefix="dmg-")
        try:
            if program == "tolvane":
                text = limited([tolvane, "convert", path, "--to", "text", "--output", os.path.join(work, "t"), "--quiet"], work)
                png = limited([tolvane, "convert", path, "--to", "png", "--dpi", "36", "--output", os.path.join(work, "p"), "--quiet"], work)
            else:
                text = limited(["mutool", "draw", "-q", "-F", "txt", "-o", os.path.join(work, "t.txt"), path], work)
                png = limited(["mutool", "draw", "-q", "-r", "36", "-o", os.path.join(work, "p%d.png"), path], work)
            pages = count_pngs(work)
            result[program] = {
                "text": text,
                "png": png,
                "pages": pages,
                "opened": pages > 0 or text == "ok",
            }
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return result


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("files", nargs="*")
    ap.add_argument("--tolvane", default=os.path.join(ROOT, "build", "tolvane"))
    ap.add_argument("--per-file", type=int, default=60)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--keep")
    args = ap.parse_args()

    inputs = args.files or [os.path.join(ROOT, "tests", "fixtures")]
    files = []
    for item in inputs:
        if os.path.isdir(item):
            for base, _, names in os.walk(item):
                files += [os.path.join(base, n) for n in sorted(names) if n.endswith(".pdf")]
        else:
            files.append(item)
    # Encrypted files need their passwords; they are left out.
    files = [f for f in sorted(files) if b"/Encrypt" not in open(f, "rb").read()]
    tolvane = os.path.abspath(args.tolvane)

    work = tempfile.mkdtemp(prefix="damaged-")
    jobs = []
    for name, data in variants(files, args.per_file, args.seed):
        path = os.path.join(work, name + ".pdf")
        with open(path, "wb") as f:
            f.write(data)
        jobs.append((name, path, tolvane))
    print(f"{len(jobs)} variants of {len(files)} files in {work}", file=sys.stderr)

    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for i, r in enumerate(pool.map(run_one, jobs), 1):
            results.append(r)
            if i % 100 == 0:
                print(f"  {i}/{len(jobs)}", file=sys.stderr)

    print(f"variants: {len(results)}")
    for program in ("tolvane", "mutool"):
        rs = [r[program] for r in results]
        bad = {k: sum(1 for r in rs for step in ("text", "png") if r[step] == k) for k in ("crash", "hang", "memory")}
        print(f"{program:8} opened {sum(r['opened'] for r in rs):5}  pages {sum(r['pages'] for r in rs):6}  "
              f"crashes {bad['crash']}  hangs {bad['hang']}  memory {bad['memory']}")
    fewer = [r for r in results if r["tolvane"]["pages"] < r["mutool"]["pages"]]
    more = [r for r in results if r["tolvane"]["pages"] > r["mutool"]["pages"]]
    print(f"tolvane renders fewer pages than mutool on {len(fewer)} variants, more on {len(more)}")
    for r in fewer[:40]:
        print(f"  {r['name']}: tolvane {r['tolvane']['pages']} ({r['tolvane']['png']}), mutool {r['mutool']['pages']}")
    failing = [r for r in results if any(r["tolvane"][s] in ("crash", "hang", "memory") for s in ("text", "png"))]
    for r in failing:
        print(f"  FAIL {r['name']}: text {r['tolvane']['text']}, png {r['tolvane']['png']}")
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
        for r in failing + fewer:
            shutil.copy(os.path.join(work, r["name"] + ".pdf"), args.keep)
    shutil.rmtree(work, ignore_errors=True)
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
