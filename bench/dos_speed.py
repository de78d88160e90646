#!/usr/bin/env python3
"""The DOS programs' speed in DOSBox on a 386 at a fixed cycle count
(core=normal, cputype=386, cycles=fixed 30000), each from a file to a
file, in emulated cycles a byte of input, on two corpora of CR LF text:

  words  2 MB of short lines of words, slashes and stars, some with
         trailing blanks, some comments
  C      2 MB of C headers from /usr/include

Each program is set against:
  the floor     TEXT512.COM: DOS text mode alone (Ctrl-Z ends the input,
                every CR dropped, LF written as CR LF) in the 386's string
                instructions, 512 bytes a read; its output is checked
                against the rule byte for byte
  its own loop  IDEALTT/IDEALCL/IDEALUC.COM: the fastest loop for its job,
                with reads as large as the programs'; its output is
                checked to be the program's byte for byte
  the copy      COPY512.COM: read and write 512 bytes at a time, nothing
                else
TEXTBIG.COM, the floor with the programs' reads, is shown too. Each figure
is the median of the session times less the median of an empty session's
(DOSBox's own start-up), as cycles: seconds x 30,000,000 / bytes.

Each build folder given (the 386 build, the 8086 build, or both) is timed
with its own yardsticks, built alike, so that each program is held to the
floor of its own build; with both, the 8086 programs are set against the
386 build's as well. DOSBox runs either build's instructions at the same
cost each, whatever a real 8086 or 386 would take for them.

    python3 bench/dos_speed.py                      # build/dos, and build/dos8086 where it is built
    python3 bench/dos_speed.py --build build/dos --build build/dos8086 --runs 5
    python3 bench/dos_speed.py --build build/dos --against OLD_BUILD_DIR

With --against, the programs of another DOS build folder are timed in the
same way, interleaved, for a before-and-after table.
"""
import argparse
import os
import pathlib
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "cases"))
import cases  # noqa: E402

sys.path.insert(0, str(ROOT / "tests" / "dos"))
import dos_build  # noqa: E402

INPUT_BYTES = 2_000_000
CYCLES_PER_SECOND = 30_000 * 1000
IDEAL = {"trimtail": "IDEALTT.COM", "cutlead": "IDEALCL.COM", "uncomment": "IDEALUC.COM"}


def c_corpus():
    """C headers from /usr/include, as DOS text: CR LF line ends."""
    text = bytearray()
    for header in sorted(pathlib.Path("/usr/include").rglob("*.h")):
        text += header.read_bytes().replace(b"\r", b"").replace(b"\x1a", b"").replace(b"\n", b"\r\n")
        if len(text) >= INPUT_BYTES:
            break
    return bytes(text[:INPUT_BYTES])


def words_corpus():
    """Short lines of words, slashes and stars, a quarter of them with
    trailing blanks, and comments now and then: the same every time."""
    pick = random.Random(26)
    words = ("the a of to and in is it that was for on are as with his they at be this from have or by one "
             "had not but what all were when we there can an your which their said if do will each about how "
             "up out them then she many some so these would other into has more her two like him see time").split()
    lines = []
    size = 0
    while size < INPUT_BYTES:
        tokens = []
        for _ in range(pick.randint(2, 9)):
            roll = pick.random()
            tokens.append(pick.choice(words) if roll < 0.82 else
                          pick.choice(["/", "*", "/*", "*/", "//", "a/b", "x*y", "/* note */"]))
        line = " ".join(tokens) + pick.choice(["", "", "", " ", "  ", "\t"])
        lines.append(line)
        size += len(line) + 2
    return ("\r\n".join(lines) + "\r\n").encode("ascii")[:INPUT_BYTES]


def text_mode(data):
    """What DOS text mode alone makes of a file."""
    end = data.find(b"\x1a")
    if end >= 0:
        data = data[:end]
    return data.replace(b"\r", b"").replace(b"\n", b"\r\n")


def session_seconds(work, command):
    (work / "RUN.BAT").write_bytes(f"@echo off\r\n{command}\r\n".encode("ascii"))
    conf = work / "DOSBOX.CNF"
    conf.write_text("[sdl]\noutput=surface\n[dosbox]\nmemsize=16\n[cpu]\ncore=normal\ncputype=386\n"
                    "cycles=fixed 30000\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    start = time.perf_counter()
    subprocess.run(["dosbox", "-noconsole", "-conf", str(conf), "-c", f"mount c {work}", "-c", "c:",
                    "-c", "call RUN", "-c", "exit"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600, check=True)
    return time.perf_counter() - start


def subjects_of(build, tag):
    """(label, DOS file name, path) of a build's yardsticks and programs;
    `tag` makes the build's labels and file names its own."""
    bench = build / "bench" / "dos"
    yardsticks = [("copy", "COPY512.COM"), ("floor", "TEXT512.COM"), ("floor, large reads", "TEXTBIG.COM")]
    yardsticks += [(f"{program} (own loop)", IDEAL[program]) for program in cases.programs()]
    found = [(f"{label} ({tag})", f"{tag[0]}{name}"[:8] + ".COM", bench / name) for label, name in yardsticks]
    for program in cases.programs():
        name = cases.dos_name(program)
        found.append((f"{program} ({tag})", f"{tag[0]}{name}"[:8] + ".COM", build / program / name))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", action="append", help="a DOS build folder (again for more)")
    parser.add_argument("--against", help="another DOS build folder, its programs timed alike")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    if args.build:
        folders = [pathlib.Path(build) for build in args.build]
    else:
        folders = [ROOT / "build" / "dos"]
        if (ROOT / "build" / "dos8086" / "trimtail").is_dir():
            folders.append(ROOT / "build" / "dos8086")
    builds = {("8086" if dos_build.is_8086(folder) else "386"): folder for folder in folders}
    if len(builds) != len(folders):
        print("dos_speed: two build folders of the same CPU; give one of each, or --against", file=sys.stderr)
        return 1
    corpora = {"words": words_corpus(), "C": c_corpus()}
    with tempfile.TemporaryDirectory() as scratch:
        work = pathlib.Path(scratch)
        for name, data in corpora.items():
            (work / f"{name.upper()}.TXT").write_bytes(data)
        subjects = []
        for tag, build in builds.items():
            subjects += subjects_of(build, tag)
        if args.against:
            for program in cases.programs():
                name = cases.dos_name(program)
                subjects.append((f"{program} (against)", f"A{name}"[:8] + ".COM",
                                 pathlib.Path(args.against) / program / name))
        for _, file, path in subjects:
            shutil.copy(path, work / file)
        times = {(corpus, label): [] for corpus in corpora for label, _, _ in subjects}
        outputs = {}
        empty = []
        for _ in range(args.runs):
            empty.append(session_seconds(work, "rem"))
            for corpus in corpora:
                for label, file, _ in subjects:
                    times[corpus, label].append(session_seconds(work, f"{file} < {corpus.upper()}.TXT > OUT.TXT"))
                    outputs[corpus, label] = (work / "OUT.TXT").read_bytes()
        for corpus, data in corpora.items():
            for tag in builds:
                for label in (f"floor ({tag})", f"floor, large reads ({tag})"):
                    if outputs[corpus, label] != text_mode(data):
                        print(f"{label}: its output of {corpus} is not DOS text mode's", file=sys.stderr)
                        return 1
                for program in cases.programs():
                    if outputs[corpus, f"{program} (own loop) ({tag})"] != outputs[corpus, f"{program} ({tag})"]:
                        print(f"{program} ({tag}): its own loop's output of {corpus} is not the program's",
                              file=sys.stderr)
                        return 1
        base = statistics.median(empty)
    print(f"DOSBox core=normal, cputype=386, cycles=fixed 30000; {INPUT_BYTES} bytes in; DOSBox's own "
          f"start-up {base:.2f} s taken off; median of {args.runs}; cycles a byte of input; each build "
          f"against its own yardsticks")
    for corpus, data in corpora.items():
        cycles = {label: (statistics.median(times[corpus, label]) - base) * CYCLES_PER_SECOND / len(data)
                  for _, label in times if _ == corpus}
        print(f"\n{corpus}:\n")
        both = "386" in builds and "8086" in builds
        print("| program | cycles a byte | ÷ floor | ÷ own loop | ÷ copy |" + (" ÷ 386 build |" if both else ""))
        print("|---|---:|---:|---:|---:|" + ("---:|" if both else ""))
        for label, _, _ in subjects:
            tag = label.rsplit("(", 1)[1].rstrip(")")
            mine = tag if tag in builds else next(iter(builds))
            program = label.split(" ")[0]
            own = cycles.get(f"{program} (own loop) ({mine})")
            ratio = f"{cycles[label] / own:.2f}" if own and "own loop" not in label and label[0] != "f" else ""
            row = (f"| {label} | {cycles[label]:.1f} | {cycles[label] / cycles[f'floor ({mine})']:.2f} | {ratio} "
                   f"| {cycles[label] / cycles[f'copy ({mine})']:.1f} |")
            if both:
                other = label.replace("(8086)", "(386)")
                row += f" {cycles[label] / cycles[other]:.2f} |" if tag == "8086" and other in cycles else " |"
            print(row)
    return 0


if __name__ == "__main__":
    sys.exit(main())
