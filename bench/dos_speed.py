#!/usr/bin/env python3
"""The DOS programs' speed in DOSBox with a fixed cycle count
(core=normal, cycles=fixed 30000): 1 MiB of C text with CR LF line ends
through each program into a file, against COPY512.COM, which only copies
512 bytes at a time, and against the idealised loop for each job
(bench/dos/ideal.cpp: 512-byte reads, text mode, the job a byte at a time
in one pass, and the writes), whose output is checked to be the program's
byte for byte. Each figure is the median of the session times less the
median of an empty session's (DOSBox's own start-up).

    python3 bench/dos_speed.py                      # build/dos
    python3 bench/dos_speed.py --build build/dos --against OLD_BUILD_DIR --runs 5

With --against, the programs of another DOS build folder are timed in the
same way, interleaved, for a before-and-after table.
"""
import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "cases"))
import cases  # noqa: E402

INPUT_BYTES = 1 << 20
IDEAL = {"trimtail": "IDEALTT.COM", "cutlead": "IDEALCL.COM", "uncomment": "IDEALUC.COM"}


def corpus():
    """C headers from /usr/include, as DOS text: CR LF line ends."""
    text = bytearray()
    for header in sorted(pathlib.Path("/usr/include").glob("*.h")):
        text += header.read_bytes().replace(b"\r", b"").replace(b"\n", b"\r\n")
        if len(text) >= INPUT_BYTES:
            break
    return bytes(text[:INPUT_BYTES])


def session_seconds(work, command):
    (work / "RUN.BAT").write_bytes(f"@echo off\r\n{command}\r\n".encode("ascii"))
    conf = work / "DOSBOX.CNF"
    conf.write_text("[sdl]\noutput=surface\n[dosbox]\nmemsize=16\n[cpu]\ncore=normal\ncputype=auto\n"
                    "cycles=fixed 30000\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    start = time.perf_counter()
    subprocess.run(["dosbox", "-noconsole", "-conf", str(conf), "-c", f"mount c {work}", "-c", "c:",
                    "-c", "call RUN", "-c", "exit"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600, check=True)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(ROOT / "build" / "dos"))
    parser.add_argument("--against", help="another DOS build folder, timed alike")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    builds = {"this build": pathlib.Path(args.build)}
    if args.against:
        builds["against"] = pathlib.Path(args.against)
    with tempfile.TemporaryDirectory() as scratch:
        work = pathlib.Path(scratch)
        (work / "IN.TXT").write_bytes(corpus())
        bench = pathlib.Path(args.build) / "bench" / "dos"
        subjects = [("copy", "COPY512.COM", bench / "COPY512.COM")]
        subjects += [(f"{program} (ideal)", IDEAL[program], bench / IDEAL[program]) for program in cases.programs()]
        for label, build in builds.items():
            for program in cases.programs():
                name = cases.dos_name(program)
                subjects.append((f"{program} ({label})", f"{label[0].upper()}{name}"[:8] + ".COM",
                                 build / program / name))
        for _, file, path in subjects:
            shutil.copy(path, work / file)
        times = {label: [] for label, _, _ in subjects}
        outputs = {}
        empty = []
        for _ in range(args.runs):
            empty.append(session_seconds(work, "rem"))
            for label, file, _ in subjects:
                times[label].append(session_seconds(work, f"{file} < IN.TXT > OUT.TXT"))
                outputs[label] = (work / "OUT.TXT").read_bytes()
        for program in cases.programs():
            if outputs[f"{program} (ideal)"] != outputs[f"{program} (this build)"]:
                print(f"the ideal loop's output is not {program}'s", file=sys.stderr)
                return 1
        base = statistics.median(empty)
        net = {label: statistics.median(t) - base for label, t in times.items()}
    print(f"DOSBox core=normal, cycles=fixed 30000; {INPUT_BYTES} bytes in; DOSBox's own start-up "
          f"{base:.2f} s taken off; median of {args.runs}")
    print("| program | seconds | ÷ copy | ÷ ideal loop |")
    print("|---|---:|---:|---:|")
    for label, _, _ in subjects:
        program = label.split(" ")[0]
        ideal = net.get(f"{program} (ideal)")
        ratio = f"{net[label] / ideal:.2f}" if ideal and label != f"{program} (ideal)" else ""
        print(f"| {label} | {net[label]:.2f} | {net[label] / net['copy']:.1f} | {ratio} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
