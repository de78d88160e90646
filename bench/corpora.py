#!/usr/bin/env python3
"""Writes the four corpora that the programs are timed on against their
idealised loops, each of a given size, from what a Debian machine holds:

    c      the C headers under /usr/include, in sorted order
    log    log lines with a timestamp prefix: the messages of dpkg's, apt's
           and the alternatives' logs and the packages' descriptions, with
           a clock, a host and the package names as services
    text   the packages' changelogs (/usr/share/doc/*/changelog*.gz), with
           CR LF line ends and trailing blanks on some lines, as a DOS
           editor leaves them
    mixed  runs of 1 to 200 lines of the three, interleaved

    python3 bench/corpora.py WORK_DIR [--size MIB]

A source smaller than the size is repeated; a Ctrl-Z, which would end
the programs' input, is left out. Everything is drawn from a
fixed seed, so that the same machine always gives the same bytes. Files
already there are kept.
"""
import argparse
import gzip
import pathlib
import random
import sys

KINDS = ("c", "log", "text", "mixed")


def repeat_to(path, size, pieces):
    """Writes the byte strings of `pieces()` to `path` again and again up to `size` bytes."""
    written = 0
    with open(path, "wb") as out:
        while written < size:
            before = written
            for piece in pieces():
                # A Ctrl-Z would end the input there.
                piece = piece.replace(b"\x1a", b"")[:size - written]
                out.write(piece)
                written += len(piece)
                if written >= size:
                    break
            if written == before:
                raise SystemExit(f"{path.name}: no source text on this machine")


def headers():
    for path in sorted(pathlib.Path("/usr/include").rglob("*.h")):
        if path.is_file() and not path.is_symlink():
            try:
                yield path.read_bytes()
            except OSError:
                pass


def changelogs():
    for path in sorted(pathlib.Path("/usr/share/doc").glob("*/changelog*.gz")):
        try:
            with gzip.open(path) as f:
                yield f.read()
        except (OSError, EOFError):
            pass


def text_lines():
    """The changelogs' lines as a DOS editor would save them."""
    rng = random.Random(1)
    for log in changelogs():
        lines = log.replace(b"\r", b"").split(b"\n")
        out = []
        for line in lines:
            if rng.random() < 0.15:
                line += rng.choice([b" ", b"  ", b"\t", b" \t", b"    "])
            out.append(line + b"\r\n")
        yield b"".join(out)


def log_messages():
    messages = []
    for name in ("/var/log/dpkg.log", "/var/log/alternatives.log", "/var/log/apt/history.log",
                 "/var/log/apt/term.log"):
        try:
            for line in pathlib.Path(name).read_bytes().splitlines():
                # dpkg's own stamp (date and time) is left for ours.
                parts = line.split(b" ", 2)
                if len(parts) == 3 and parts[0][:2] == b"20" and b":" in parts[1]:
                    line = parts[2]
                if line.strip():
                    messages.append(line)
        except OSError:
            pass
    packages = []
    try:
        for line in pathlib.Path("/var/lib/dpkg/status").read_bytes().splitlines():
            if line.startswith(b"Package: "):
                packages.append(line[9:])
            elif line.startswith(b"Description: "):
                messages.append(line[13:])
            elif line.startswith(b" ") and line.strip() != b".":
                messages.append(line.strip())
    except OSError:
        pass
    return messages, packages or [b"kernel"]


def log_lines():
    messages, services = log_messages()
    rng = random.Random(2)
    hosts = [b"build01", b"ci-runner-7", b"nas", b"db2"]
    second = 1_766_000_000
    while True:
        out = []
        for _ in range(10000):
            second += rng.choice((0, 0, 0, 1, 1, 2, 7))
            day, rest = divmod(second, 86400)
            stamp = (f"2026-{(day // 28) % 12 + 1:02}-{day % 28 + 1:02} {rest // 3600:02}:"
                     f"{rest // 60 % 60:02}:{rest % 60:02}.{rng.randrange(1000):03} ").encode()
            service = rng.choice(services)
            out.append(stamp + rng.choice(hosts) + b" " + service + f"[{rng.randint(200, 99999)}]: ".encode() +
                       rng.choice(messages) + b"\n")
        yield b"".join(out)


def mixed(work, size):
    rng = random.Random(3)
    sources = [open(work / f"{kind}-{size >> 20}MiB.txt", "rb") for kind in KINDS[:3]]
    try:
        def pieces():
            while True:
                source = rng.choice(sources)
                lines = [source.readline() for _ in range(rng.randint(1, 200))]
                if not lines[-1]:
                    source.seek(0)
                yield b"".join(lines)
        repeat_to(work / f"mixed-{size >> 20}MiB.txt", size, pieces)
    finally:
        for source in sources:
            source.close()


def make(work, size_mib):
    """The four corpora of `size_mib` MiB in `work`, made if missing; returns {kind: path}."""
    work = pathlib.Path(work)
    work.mkdir(parents=True, exist_ok=True)
    size = size_mib << 20
    paths = {kind: work / f"{kind}-{size_mib}MiB.txt" for kind in KINDS}
    makers = {"c": headers, "log": log_lines, "text": text_lines}
    for kind in KINDS:
        if paths[kind].exists() and paths[kind].stat().st_size == size:
            continue
        print(f"writing {paths[kind]}", file=sys.stderr, flush=True)
        if kind == "mixed":
            mixed(work, size)
        else:
            repeat_to(paths[kind], size, makers[kind])
    return paths


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("work")
    parser.add_argument("--size", type=int, default=256, help="MiB a corpus")
    args = parser.parse_args()
    for path in make(args.work, args.size).values():
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
