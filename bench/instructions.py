#!/usr/bin/env python3
"""Guards against speed regressions with instruction counts, which unlike
times repeat exactly: runs each program under callgrind on a fixed 16 MiB
generated corpus, as it is and with every line ended by CR LF, and
compares instructions per input byte with the figures stored in
bench/instructions.json.

    python3 bench/instructions.py            # fails when one rose by more than 5%
    python3 bench/instructions.py --update   # stores the current figures
    python3 bench/instructions.py --ideal    # and, not guarded, each program
                                             # beside its idealised loop, and
                                             # trimtail's own shape, on 16 MiB
                                             # of each corpus of
                                             # bench/corpora.py

The counts depend on the compiler, the C library and the CPU features that
valgrind reports, so they are stored for the project's CI machine kind,
with the features that choose the code paths (the scanning module's AVX2
form, the C library's AVX-512 memchr). On a machine whose features differ
the figures are shown but not held against it.

    python3 bench/instructions.py --aarch64 build/aarch64

counts the aarch64 build the same way under qemu-aarch64, with the TCG
plugin of bench/aarch64/icount.cpp (built with the host's benchmarks as
libqemu_icount.so), after checking the plugin on a loop of known length
(bench/aarch64/loop.S). Those figures depend on no CPU feature, and are
always held.

    python3 bench/instructions.py --aarch64 build/aarch64 --corpora

also counts, not guarded, each program on 2 MiB of each corpus of
bench/corpora.py in both builds, and gives aarch64's instructions a byte
over x86-64's.
"""
import argparse
import json
import pathlib
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
STORE = ROOT / "bench" / "instructions.json"
CORPUS_BYTES = 16 << 20
TOLERANCE = 0.05
PROGRAMS = [line.strip() for line in (ROOT / "programs.list").read_text().splitlines()
            if line.strip() and not line.startswith("#")]
# The CPU features that change which code runs, and so the counts.
PATH_FEATURES = ("avx2", "avx512bw")


def cpu_features():
    try:
        flags = set(pathlib.Path("/proc/cpuinfo").read_text().split())
    except OSError:
        flags = set()
    return [feature for feature in PATH_FEATURES if feature in flags]


def instructions(binary, corpus, scratch):
    out = scratch / "callgrind.out"
    with open(corpus, "rb") as source:
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", str(binary)],
                       stdin=source, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    for line in out.read_text().splitlines():
        if line.startswith("summary:") or line.startswith("totals:"):
            return int(line.split()[1])
    raise RuntimeError("no instruction total in callgrind output")


def aarch64_instructions(plugin, binary, corpus, scratch):
    out = scratch / "qemu-count.txt"
    with open(corpus, "rb") as source:
        subprocess.run(["qemu-aarch64", "-L", "/usr/aarch64-linux-gnu", "-plugin", f"{plugin},out={out}",
                        str(binary)], stdin=source, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
    return int(out.read_text())


def check_plugin(plugin, scratch):
    """The plugin's count of a program of known length: exactly its 4 + 2 * 1,000,000 instructions."""
    loop = scratch / "loop"
    subprocess.run(["aarch64-linux-gnu-gcc", "-nostdlib", "-static", "-o", str(loop),
                    str(ROOT / "bench" / "aarch64" / "loop.S")], check=True)
    counted = aarch64_instructions(plugin, loop, "/dev/null", scratch)
    if counted != 2_000_004:
        raise SystemExit(f"the instruction-count plugin counted {counted} instructions of a loop of 2000004")


def against_ideal(build, scratch):
    sys.path.insert(0, str(ROOT / "bench"))
    import corpora
    paths = corpora.make(ROOT / "build" / "bench", 256)
    print("| corpus | " + " | ".join(f"{name} | ideal {name}" for name in PROGRAMS) + " | shape trimtail |")
    print("|---|" + "---:|---:|" * len(PROGRAMS) + "---:|")
    for kind, path in paths.items():
        piece = scratch / f"{kind}.txt"
        with open(path, "rb") as source:
            piece.write_bytes(source.read(CORPUS_BYTES))
        cells = []
        for name in PROGRAMS:
            for binary in (build / name / name, build / "bench" / f"ideal_{name}"):
                cells.append(f"{instructions(binary, piece, scratch) / CORPUS_BYTES:.3f}")
        # trimtail's own shape (bench/shape.cpp), its yardstick.
        cells.append(f"{instructions(build / 'bench' / 'shape_trimtail', piece, scratch) / CORPUS_BYTES:.3f}")
        print(f"| {kind} | " + " | ".join(cells) + " |", flush=True)
    print()


def x86_beside_aarch64(build, aarch64, plugin, scratch):
    sys.path.insert(0, str(ROOT / "bench"))
    import corpora
    paths = corpora.make(ROOT / "build" / "bench", 256)
    piece_bytes = 2 << 20
    print("| program | corpus | x86-64 | aarch64 | aarch64 / x86-64 |")
    print("|---|---|---:|---:|---:|")
    pieces = {}
    for kind, path in paths.items():
        pieces[kind] = scratch / f"{kind}-2MiB.txt"
        with open(path, "rb") as source:
            pieces[kind].write_bytes(source.read(piece_bytes))
    for name in PROGRAMS:
        for kind, piece in pieces.items():
            x86 = instructions(build / name / name, piece, scratch) / piece_bytes
            arm = aarch64_instructions(plugin, aarch64 / name / name, piece, scratch) / piece_bytes
            print(f"| {name} | {kind} | {x86:.3f} | {arm:.3f} | {arm / x86:.2f} |", flush=True)
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(ROOT / "build" / "release"), help="release build folder")
    parser.add_argument("--update", action="store_true", help="store the current figures")
    parser.add_argument("--ideal", action="store_true", help="also count program and idealised loop per corpus")
    parser.add_argument("--aarch64", help="also count this aarch64 build under qemu-aarch64")
    parser.add_argument("--corpora", action="store_true",
                        help="with --aarch64, also count both builds on 2 MiB of each corpus")
    args = parser.parse_args()
    build = pathlib.Path(args.build)
    plugin = build / "bench" / "libqemu_icount.so"

    current = {}
    with tempfile.TemporaryDirectory() as scratch_name:
        scratch = pathlib.Path(scratch_name)
        corpus = scratch / "corpus.txt"
        with open(corpus, "wb") as out:
            subprocess.run([str(build / "bench" / "make_corpus"), str(CORPUS_BYTES)], stdout=out, check=True)
        crlf = scratch / "corpus-crlf.txt"
        crlf.write_bytes(corpus.read_bytes().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))
        for suffix, text in (("", corpus), (" crlf", crlf)):
            size = text.stat().st_size
            for name in PROGRAMS:
                current[name + suffix] = instructions(build / name / name, text, scratch) / size
        if args.aarch64:
            check_plugin(plugin, scratch)
            for suffix, text in (("", corpus), (" crlf", crlf)):
                size = text.stat().st_size
                for name in PROGRAMS:
                    binary = pathlib.Path(args.aarch64) / name / name
                    current["aarch64 " + name + suffix] = aarch64_instructions(plugin, binary, text, scratch) / size
        if args.ideal:
            against_ideal(build, scratch)
        if args.aarch64 and args.corpora:
            x86_beside_aarch64(build, pathlib.Path(args.aarch64), plugin, scratch)

    features = cpu_features()
    if args.update:
        # The figures of the other part are kept when only one is counted.
        kept = json.loads(STORE.read_text()) if STORE.exists() else {}
        figures = {k: v for k, v in kept.items() if k != "cpu_features" and k not in current}
        figures.update({k: round(v, 4) for k, v in current.items()})
        figures["cpu_features"] = features
        STORE.write_text(json.dumps(figures, indent=2) + "\n")
        print(f"stored {STORE.relative_to(ROOT)}")
    stored = json.loads(STORE.read_text()) if STORE.exists() else {}
    comparable = stored.get("cpu_features") == features
    if not comparable:
        print(f"the figures were stored on a CPU with {stored.get('cpu_features')}, this one has {features}: "
              "shown, not held against it")
    failed = False
    print("| program | instructions / byte | stored | change |")
    print("|---|---:|---:|---:|")
    for name in current:
        before = stored.get(name)
        change = (current[name] / before - 1) if before else 0.0
        mark = ""
        if before and change > TOLERANCE:
            failed = failed or comparable or name.startswith("aarch64 ")
            mark = " (over 5%)"
        print(f"| {name} | {current[name]:.3f} | {before if before else '-'} | {change:+.1%}{mark} |")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
