#!/usr/bin/env python3
"""Times trimtail, cutlead and uncomment, and prints Markdown tables:

    ideal  against the idealised loop of each job (bench/ideal.cpp), on the
           four corpora of bench/corpora.py (C headers, a log, CR LF prose,
           the three mixed), from a file to /dev/null, from a file to a
           file, and through pipes (cat corpus | program | cat); the
           figure is program time / loop time. The outputs are checked
           equal first.
    shape  trimtail against the loop of its own shape (bench/shape.cpp),
           and that loop against the idealised one, the same way
    peers  against cat and the tools a user would pick instead, on a
           generated corpus and on the headers; the figure is peer / ours.

    python3 bench/run.py                 # both, 256 MiB corpora
    python3 bench/run.py ideal --pairs 9
    python3 bench/run.py shape --size 64
    python3 bench/run.py peers --size 64 --pairs 5

Runs alternate, ours then the other, and each ratio is taken within a pair,
so that a slow spell of the machine hits both sides alike; the table gives
the median of the ratios. Throughput is the median over the runs, in MiB/s
of input.
"""
import argparse
import hashlib
import os
import pathlib
import platform
import shlex
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "bench"))
import corpora  # noqa: E402

PEERS = {
    "trimtail": [
        ("mawk", "mawk '{s=substr($0,1,998); sub(/[ \\t]+$/,\"\",s); if (s!=\"\") print s}'"),
        ("perl", "perl -lne '$_=substr($_,0,998); s/[ \\t]+$//; print if length'"),
        ("sed", "sed -e 's/[ \\t]*$//' -e '/^$/d'"),
    ],
    "cutlead": [
        ("cut", "cut -c18-"),
        ("colrm", "colrm 1 17"),
        ("mawk", "mawk '{print substr($0,18)}'"),
    ],
    "uncomment": [
        ("perl", "perl -0777 -pe 's{/\\*.*?\\*/}{}gs'"),
        ("gawk", "LC_ALL=C gawk -v RS='[*]/' '{i=index($0,\"/*\"); if (i) printf \"%s\", substr($0,1,i-1); "
                 "else printf \"%s%s\", $0, RT}'"),
    ],
}
PROGRAMS = list(PEERS)


def run_seconds(command, corpus):
    """Wall time of one shell command with the corpus on standard input."""
    with open(corpus, "rb") as source:
        start = time.perf_counter()
        subprocess.run(command, shell=True, stdin=source, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=False)
        return time.perf_counter() - start


def pairs(ours, peer, corpus, count):
    """Alternating runs; returns our times, the peer's times, and peer/ours per pair."""
    mine, theirs, ratios = [], [], []
    for _ in range(count):
        a = run_seconds(ours, corpus)
        b = run_seconds(peer, corpus)
        mine.append(a)
        theirs.append(b)
        ratios.append(b / a)
    return mine, theirs, ratios


def peak_rss_kib(command, corpus):
    with open(corpus, "rb") as source:
        result = subprocess.run(["/usr/bin/time", "-f", "%M", "sh", "-c", command + " > /dev/null"],
                                stdin=source, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True, check=True)
    return int(result.stderr.strip().splitlines()[-1])


def make_corpora(build, work, size_mib):
    work.mkdir(parents=True, exist_ok=True)
    synthetic = work / f"synthetic-{size_mib}MiB.txt"
    if not synthetic.exists():
        with open(synthetic, "wb") as out:
            subprocess.run([str(build / "bench" / "make_corpus"), str(size_mib << 20)], stdout=out, check=True)
    small = work / "synthetic-1MiB.txt"
    if not small.exists():
        with open(small, "wb") as out:
            subprocess.run([str(build / "bench" / "make_corpus"), str(1 << 20)], stdout=out, check=True)
    real = work / "usr-include.txt"
    if not real.exists():
        # Real text nobody here wrote: the system's headers, in a fixed order.
        files = sorted(p for p in pathlib.Path("/usr/include").rglob("*.h") if p.is_file() and not p.is_symlink())
        with open(real, "wb") as out:
            for path in files:
                try:
                    out.write(path.read_bytes())
                except OSError:
                    pass
    return synthetic, small, real


def settle(paths):
    """Leaves each corpus in the page cache as a read brings it there.

    A file just written is read back slower than one read in from the disk
    (here, 256 MiB took some 7 ms more of kernel time in every run, a tenth
    of trimtail's whole run on the prose), and a file written a while ago
    may be either: the ratios moved with it from one day to the next. Each
    file is written out, dropped from the cache and read in once.
    """
    for path in paths:
        fd = os.open(path, os.O_RDONLY)
        try:
            os.fsync(fd)
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            while os.read(fd, 1 << 20):
                pass
        finally:
            os.close(fd)


def mib_per_s(corpus, seconds):
    return os.path.getsize(corpus) / (1 << 20) / seconds


def cpu_name():
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def output_digest(command, corpus):
    """SHA-256 of what a shell command writes with the corpus on standard input."""
    digest = hashlib.sha256()
    with open(corpus, "rb") as source:
        with subprocess.Popen(command, shell=True, stdin=source, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL) as child:
            while chunk := child.stdout.read(1 << 20):
                digest.update(chunk)
    return digest.hexdigest()


def against_ideal(build, work, size_mib, count):
    paths = corpora.make(work, size_mib)
    settle(paths.values())
    print(f"### Program time / idealised loop time, {size_mib} MiB corpora, median of {count} pairs\n")
    print("| corpus | way | " + " | ".join(PROGRAMS) + " |")
    print("|---|---|" + "---:|" * len(PROGRAMS))
    binary = {name: shlex.quote(str(build / name / name)) for name in PROGRAMS}
    ideal = {name: shlex.quote(str(build / "bench" / f"ideal_{name}")) for name in PROGRAMS}
    for kind, corpus in paths.items():
        for name in PROGRAMS:
            if output_digest(binary[name], corpus) != output_digest(ideal[name], corpus):
                raise SystemExit(f"{name}: the idealised loop's output differs on {corpus}")
        written = shlex.quote(str(work / "written.tmp"))
        for way, shape in (("to /dev/null", "{} > /dev/null"), ("to a file", "{} > " + written),
                           ("pipe", "cat {corpus} | {} | cat > /dev/null")):
            cells = []
            for name in PROGRAMS:
                ours = shape.format(binary[name], corpus=shlex.quote(str(corpus)))
                loop = shape.format(ideal[name], corpus=shlex.quote(str(corpus)))
                _, _, ratios = pairs(ours, loop, corpus, count)
                cells.append(f"{statistics.median(1 / r for r in ratios):.2f}")
            print(f"| {kind} | {way} | " + " | ".join(cells) + " |", flush=True)
    (work / "written.tmp").unlink(missing_ok=True)
    print()


def against_shape(build, work, size_mib, count):
    paths = corpora.make(work, size_mib)
    settle(paths.values())
    print(f"### trimtail in its own shape, {size_mib} MiB corpora, median of {count} pairs\n")
    print("| corpus | way | trimtail / shape loop | shape loop / idealised loop |")
    print("|---|---|---:|---:|")
    program = shlex.quote(str(build / "trimtail" / "trimtail"))
    shape = shlex.quote(str(build / "bench" / "shape_trimtail"))
    ideal = shlex.quote(str(build / "bench" / "ideal_trimtail"))
    for kind, corpus in paths.items():
        if len({output_digest(command, corpus) for command in (program, shape, ideal)}) != 1:
            raise SystemExit(f"trimtail: a loop's output differs on {corpus}")
        written = shlex.quote(str(work / "written.tmp"))
        for way, form in (("to /dev/null", "{} > /dev/null"), ("to a file", "{} > " + written),
                          ("pipe", "cat {corpus} | {} | cat > /dev/null")):
            cells = []
            for ours, theirs in ((program, shape), (shape, ideal)):
                _, _, ratios = pairs(form.format(ours, corpus=shlex.quote(str(corpus))),
                                     form.format(theirs, corpus=shlex.quote(str(corpus))), corpus, count)
                cells.append(f"{statistics.median(1 / r for r in ratios):.2f}")
            print(f"| {kind} | {way} | " + " | ".join(cells) + " |", flush=True)
    (work / "written.tmp").unlink(missing_ok=True)
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("part", nargs="?", choices=("ideal", "shape", "peers"), help="one part only")
    parser.add_argument("--build", default=str(ROOT / "build" / "release"), help="release build folder")
    parser.add_argument("--size", type=int, default=256, help="corpus size in MiB")
    parser.add_argument("--pairs", type=int, default=7, help="alternating pairs per comparison (5 or more)")
    parser.add_argument("--work", default=str(ROOT / "build" / "bench"), help="where the corpora are kept")
    args = parser.parse_args()

    build = pathlib.Path(args.build)
    if not (build / "bench" / "make_corpus").exists():
        subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "release"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    print(f"CPU: {cpu_name()}, {os.cpu_count()} logical CPUs\n")
    if args.part in (None, "ideal"):
        against_ideal(build, pathlib.Path(args.work), args.size, args.pairs)
    if args.part in (None, "shape"):
        against_shape(build, pathlib.Path(args.work), args.size, args.pairs)
    if args.part in ("ideal", "shape"):
        return 0
    synthetic, small, real = make_corpora(build, pathlib.Path(args.work), args.size)
    settle((synthetic, small, real))
    binary = {name: shlex.quote(str(build / name / name)) for name in PROGRAMS}

    print(f"{args.pairs} pairs a comparison\n")
    for corpus, label in ((synthetic, f"generated, {args.size} MiB"), (real, "/usr/include headers, "
                          f"{os.path.getsize(real) >> 20} MiB")):
        print(f"### {label}\n")
        print("| program | peer | ours MiB/s | peer MiB/s | ours / peer (median of pairs) |")
        print("|---|---|---:|---:|---:|")
        for name in PROGRAMS:
            for peer_name, peer in [("cat", "cat")] + PEERS[name]:
                mine, theirs, ratios = pairs(binary[name], peer, corpus, args.pairs)
                print(f"| {name} | {peer_name} | {mib_per_s(corpus, statistics.median(mine)):.0f} | "
                      f"{mib_per_s(corpus, statistics.median(theirs)):.0f} | {statistics.median(ratios):.2f} |",
                      flush=True)
            # Through a pipe, against cat | cat.
            ours = f"{binary[name]} | cat > /dev/null"
            mine, theirs, ratios = pairs(ours, "cat | cat > /dev/null", corpus, args.pairs)
            print(f"| {name} \\| cat | cat \\| cat | {mib_per_s(corpus, statistics.median(mine)):.0f} | "
                  f"{mib_per_s(corpus, statistics.median(theirs)):.0f} | {statistics.median(ratios):.2f} |",
                  flush=True)
        print()

    print("### Peak RSS (KiB, /usr/bin/time -f %M)\n")
    print("| program | 1 MiB input | " + f"{args.size} MiB input |")
    print("|---|---:|---:|")
    for name in PROGRAMS + ["cat"]:
        command = binary.get(name, name)
        print(f"| {name} | {peak_rss_kib(command, small)} | {peak_rss_kib(command, synthetic)} |", flush=True)
    perl = PEERS["uncomment"][0][1]
    print(f"| uncomment's perl peer | {peak_rss_kib(perl, small)} | {peak_rss_kib(perl, synthetic)} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
