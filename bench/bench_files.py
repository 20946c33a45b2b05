"""What the bench scripts share about their input files."""
import os


def manifest_passwords(paths):
    """User passwords of the given files, from a MANIFEST.tsv beside them
    whose features column says user-password=PW; {path: password}."""
    passwords = {}
    for folder in {os.path.dirname(os.path.abspath(p)) for p in paths}:
        manifest = os.path.join(folder, "MANIFEST.tsv")
        if not os.path.exists(manifest):
            continue
        with open(manifest, encoding="utf-8") as f:
            header = f.readline().rstrip("\n").split("\t")
            for line in f:
                row = dict(zip(header, line.rstrip("\n").split("\t")))
                for feature in row.get("features", "").split(","):
                    if feature.startswith("user-password="):
                        passwords[os.path.join(folder, row["file"])] = feature.split("=", 1)[1]
    return passwords
