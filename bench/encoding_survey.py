#!/usr/bin/env python3
"""Measures the encoding check against real files: what a built program
refuses as UTF-16 or UTF-32 text.

    python3 bench/encoding_survey.py [--build build/release] [--root /usr]

- Every regular file under ROOT, as its first 64 bytes (all the check
  looks at): the count refused, and each refused file with what the
  program said. 8-bit text must never be among them.
- Every manual page under ROOT/share/man/LANG, decoded from UTF-8 and
  written as UTF-16LE, UTF-16BE, UTF-32LE and UTF-32BE without a mark: how
  many of each language are refused. Each should be.
"""
import argparse
import concurrent.futures
import gzip
import os
import pathlib
import subprocess
import sys

LOOK = 64


def refused(program, head):
    """What the program says of input that begins with `head`, if it refuses it."""
    run = subprocess.run([program], input=head, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    said = run.stderr.decode(errors="replace")
    return said.strip() if run.returncode == 1 and "input is UTF-" in said else None


def files_under(root):
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path):
                yield path


def head_of(path):
    try:
        with open(path, "rb") as source:
            return source.read(LOOK)
    except OSError:
        return None


def pages(root):
    """(language, text) of every manual page of another language than English."""
    base = pathlib.Path(root) / "share" / "man"
    for language in sorted(p.name for p in base.iterdir() if p.is_dir() and not p.name.startswith("man")):
        for path in sorted((base / language).rglob("*")):
            if not path.is_file():
                continue
            try:
                raw = gzip.open(path).read() if path.suffix == ".gz" else path.read_bytes()
                yield language, raw.decode("utf-8")
            except (OSError, UnicodeDecodeError, EOFError, gzip.BadGzipFile):
                continue


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--root", default="/usr")
    args = parser.parse_args()
    program = str(pathlib.Path(args.build) / "trimtail" / "trimtail")
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        paths = [p for p in files_under(args.root)]
        heads = list(pool.map(head_of, paths))
        checked = [(p, h) for p, h in zip(paths, heads) if h is not None]
        said = list(pool.map(lambda item: refused(program, item[1]), checked))
        hits = [(p, s) for (p, _), s in zip(checked, said) if s]
        print(f"### Files under {args.root}: {len(hits)} of {len(checked)} refused\n")
        for path, line in hits:
            print(f"- `{path}`: {line.split(': ', 1)[1].split(';')[0]}")
        print()

        codecs = ("utf-16-le", "utf-16-be", "utf-32-le", "utf-32-be")
        texts = list(pages(args.root))
        runs = [(language, codec, text.encode(codec)[:LOOK]) for language, text in texts for codec in codecs]
        said = list(pool.map(lambda run: refused(program, run[2]), runs))
    table = {}
    for (language, codec, _), line in zip(runs, said):
        row = table.setdefault(language, {c: [0, 0] for c in codecs})
        row[codec][0] += 1 if line else 0
        row[codec][1] += 1
    print(f"### Manual pages under {args.root}/share/man, without a mark: refused of all\n")
    print("| language | " + " | ".join(codecs) + " |")
    print("|---|" + "---:|" * len(codecs))
    totals = {c: [0, 0] for c in codecs}
    for language, row in table.items():
        print(f"| {language} | " + " | ".join(f"{row[c][0]} of {row[c][1]}" for c in codecs) + " |")
        for c in codecs:
            totals[c][0] += row[c][0]
            totals[c][1] += row[c][1]
    print("| all | " + " | ".join(f"{totals[c][0]} of {totals[c][1]}" for c in codecs) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
