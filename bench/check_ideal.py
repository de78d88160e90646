#!/usr/bin/env python3
"""Checks that each idealised loop, and trimtail's shape loop, gives its
program's output, byte for byte, on random inputs built to hit the corners (CR LF and lone CRs, a CR
at a read's end, Ctrl-Z, NUL, blanks, slashes and stars, lines past 998
bytes and past a 128 KiB read), and on any corpus files given.

    python3 bench/check_ideal.py BUILD [--cases N] [CORPUS...]

Prints the first mismatch, with a hex dump around it, and exits 1; exits 77
(skipped) on a CPU without AVX2, which the loops are built for.
"""
import argparse
import pathlib
import random
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
PROGRAMS = [line.strip() for line in (ROOT / "programs.list").read_text().splitlines()
            if line.strip() and not line.startswith("#")]
READ = 128 * 1024
# Each yardstick loop (bench/ideal.cpp, bench/shape.cpp) and its program.
LOOPS = [(f"ideal_{name}", name) for name in PROGRAMS] + [("shape_trimtail", "trimtail")]


def has_avx2():
    try:
        return any(line.startswith("flags") and " avx2" in line for line in open("/proc/cpuinfo"))
    except OSError:
        return False


def random_line(rng):
    shape = rng.random()
    if shape < 0.02:
        length = rng.randint(990, 3000)  # around trimtail's 998
    elif shape < 0.04:
        length = rng.randint(14, 20)  # around cutlead's 17
    else:
        length = rng.randint(0, 90)
    alphabet = b"abc  \t//**\r\x00"
    body = bytes(rng.choice(alphabet) for _ in range(length))
    if rng.random() < 0.3:
        body += rng.choice([b" ", b"\t", b"  \t", b" \r"])
    end = rng.choice([b"\n", b"\n", b"\r\n", b"\r\n", b"\r\r\n", b"\r"])
    return body + end


def random_input(rng, index):
    lines = [random_line(rng) for _ in range(rng.randint(0, 40))]
    data = b"".join(lines)
    if index % 10 == 0:
        # A long run that crosses reads, with a CR at a read's last byte.
        filler = b"x /* y */ z  " * (READ // 13 + rng.randint(1, 3000))
        cut = READ - len(data) - 1
        if cut > 0:
            filler = filler[:cut] + b"\r\n" + filler[cut:]
        data += filler + b"\r\n" + data
    if index % 7 == 3:
        data = data[:rng.randint(0, len(data))] + b"\x1a" + data
    if index % 11 == 5:
        data = data.rstrip(b"\n")  # no line feed at the end
    if data[:2] in (b"\xff\xfe", b"\xfe\xff"):
        data = b"." + data  # the programs refuse UTF-16 input; the loops do not look
    return data


def output(path, data):
    return subprocess.run([str(path)], input=data, stdout=subprocess.PIPE, check=True).stdout


def dump(label, data, at):
    start = max(0, at - 16)
    print(f"  {label} at {start}: {data[start:start + 48].hex(' ')}")


def check(build, loop, name, data, label):
    want = output(build / name / name, data)
    got = output(build / "bench" / loop, data)
    if got == want:
        return True
    at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
    print(f"{loop} differs from {name} on {label} at byte {at} "
          f"(program {len(want)} bytes, loop {len(got)})")
    dump("program", want, at)
    dump("loop   ", got, at)
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--cases", type=int, default=400)
    parser.add_argument("corpora", nargs="*")
    args = parser.parse_args()
    if not has_avx2():
        print("no AVX2 on this CPU: the idealised loops cannot run")
        return 77
    build = pathlib.Path(args.build)
    rng = random.Random(19)
    inputs = [(random_input(rng, i), f"random input {i}") for i in range(args.cases)]
    inputs += [(pathlib.Path(c).read_bytes(), c) for c in args.corpora]
    ok = all(check(build, loop, name, data, label) for loop, name in LOOPS for data, label in inputs)
    if ok:
        print(f"{len(LOOPS)} loops agree with their programs on {len(inputs)} inputs")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
