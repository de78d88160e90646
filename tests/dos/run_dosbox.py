#!/usr/bin/env python3
"""Runs the table of end-to-end cases on a DOS build (the 386 build or the
8086 build) in DOSBox, all in one session through one batch file, once on
DOSBox's default CPU and once on a strict 386 (core=normal,
cputype=386_prefetch), with output to a device besides, and prints
"N passed, N failed". DOSBox has no 8086: the 8086 build's instructions
are checked by tests/dos/check_8086.py.

    python3 tests/dos/run_dosbox.py BUILD_DIR        (default build/dos)

DOSBox's shell has no pipes, so everything goes through files, and it
cannot redirect standard error."""
import os
import pathlib
import random
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "cases"))
import cases  # noqa: E402

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import dos_build  # noqa: E402

PROGRAMS = {program: cases.dos_name(program) for program in cases.programs()}
# The forced refusals: their status, and what they write on standard output.
ALL_REFUSALS = {"REFUSE86.COM": (1, b""), "REFUSED1.COM": (0, b"TRIMTAIL needs DOS 2.0 or later\r\n")}
CPUS = {"default": ("auto", "auto"), "386": ("normal", "386_prefetch")}


def large_input():
    """About 200 KB, the same every run: lines of every length up to past
    998, of blanks, tabs, slashes, stars and NULs, with CR LF, bare line
    feeds and lone CRs, and a Ctrl-Z near the end with text after it."""
    pick = random.Random(26)
    lines = []
    while sum(map(len, lines)) < 200_000:
        length = pick.randint(990, 1100) if pick.random() < 0.02 else pick.randint(0, 80)
        body = bytes(pick.choice(b"abcdefgh  \t//**\r\x00") for _ in range(length))
        lines.append(body + pick.choice([b"\r\n", b"\r\n", b"\n", b"\r\r\n"]))
    return b"".join(lines) + b"tail /* open\r\n\x1aleft out\r\n"


LARGE_INPUT = large_input()


def status_lines(stem):
    # `if errorlevel N` holds for N or more. DOSBox opens a line's
    # redirection even when its `if` is false, so the list is only ever
    # appended to.
    return [f"if errorlevel 1 echo {stem} 1 >> STATUS.TXT\r\n", f"if errorlevel 2 echo {stem} 2 >> STATUS.TXT\r\n"]


def read_statuses(path):
    statuses = {}
    if path.exists():
        for line in path.read_text().splitlines():
            if line.strip():
                stem, level = line.split()
                statuses[stem] = max(statuses.get(stem, 0), int(level))
    return statuses


def run_dosbox(work, cpu):
    core, cputype = CPUS[cpu]
    conf = work / "DOSBOX.CNF"
    conf.write_text(f"[sdl]\noutput=surface\n[dosbox]\nmemsize=16\n[cpu]\ncore={core}\ncputype={cputype}\n"
                    "cycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    # A batch started with -c but without `call` would never return.
    subprocess.run(["dosbox", "-noconsole", "-conf", str(conf), "-c", f"mount c {work}", "-c", "c:",
                    "-c", "call RUNALL",
                    "-c", "exit"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=600, check=True)


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/dos").resolve()
    model = cases.Model(build)
    table = model.cases()
    refusals = {name: ALL_REFUSALS[name] for name in dos_build.refusals(build)}
    failures = []
    total = 0
    for cpu in CPUS:
        work = build / f"dosbox-{cpu}"
        shutil.rmtree(work, ignore_errors=True)
        work.mkdir()
        for program, name in PROGRAMS.items():
            shutil.copy(build / program / name, work)
        shutil.copy(build / "tests" / "dos" / "POSITION.COM", work)
        for refusal in refusals:
            shutil.copy(build / "tests" / "dos" / refusal, work)
        batch = ["@echo off\r\n"]
        for number, case in enumerate(table, 1):
            stem = f"C{number:03d}"
            (work / f"{stem}.IN").write_bytes(case["input"])
            batch.append(f"{PROGRAMS[case['program']]} < {stem}.IN > {stem}.OUT\r\n")
            batch += status_lines(stem)
        # Input over many reads, which the table's small cases never need:
        # CRs and Ctrl-Z where reads and moves split, checked against the
        # rules.
        (work / "LARGE.IN").write_bytes(LARGE_INPUT)
        for program, name in PROGRAMS.items():
            batch.append(f"{name} < LARGE.IN > L{name[:7]}\r\n")
            batch += status_lines(f"L{name[:7]}")
        # Output to a device (NUL), which the layer writes unbuffered as it
        # would a console. DOSBox produces none of the write faults: it
        # does not hold a drive mounted with -freesize to its size (2.4 MB
        # went whole onto a drive of 1 MB), and its shell opens every
        # redirection itself, so a bad one never reaches the program. The
        # host tests of the DOS layer script those faults instead.
        # Input from NUL is empty input: it ends at once, with nothing out.
        (work / "MANY.IN").write_bytes(b"0123456789abcdefghij /* c */ y  \n" * 300)
        devices = []
        for number, (program, name) in enumerate(PROGRAMS.items(), 1):
            devices.append((number, program))
            batch.append(f"{name} < MANY.IN > NUL\r\n")
            batch += status_lines(f"D{number:03d}")
            batch.append(f"{name} < NUL > N{number:03d}.OUT\r\n")
            batch += status_lines(f"N{number:03d}")
        # The start-up code's refusals, forced in test builds: a CPU before
        # the 386 ends with status 1 and nothing on standard output (its line
        # goes to standard error, which DOSBox cannot redirect); DOS 1 gets
        # its line through AH=09h, on standard output, and INT 20h.
        for number, refusal in enumerate(refusals, 1):
            batch.append(f"{refusal} < MANY.IN > R{number:03d}.OUT\r\n")
            batch += status_lines(f"R{number:03d}")
        # Where a file is left: just past its Ctrl-Z, in the first read or
        # a later one.
        for name, data in dos_build.position_inputs().items():
            (work / name).write_bytes(data)
            batch.append(f"POSITION < {name} > {name[:-3]}.OUT\r\n")
        (work / "RUNALL.BAT").write_bytes("".join(batch).encode("ascii"))
        run_dosbox(work, cpu)

        statuses = read_statuses(work / "STATUS.TXT")
        for number, case in enumerate(table, 1):
            stem = f"C{number:03d}"
            total += 1
            out = work / f"{stem}.OUT"
            output = out.read_bytes() if out.exists() else None
            expected = case["output"]
            status = statuses.get(stem, 0)
            if output != expected or status != case["status"]:
                got = "no output" if output is None else f"{len(output)} bytes out"
                failures.append(f"{cpu} / {case['program']} / {case['name']}: status {status}, {got} "
                                f"(expected {len(expected)})")
        for program, name in PROGRAMS.items():
            total += 1
            out = work / f"L{name[:7]}"
            output = out.read_bytes() if out.exists() else None
            status = statuses.get(f"L{name[:7]}", 0)
            if status != 0 or output != model.output(program, LARGE_INPUT):
                failures.append(f"{cpu} / {program} / large_input: status {status}, "
                                f"{'no output' if output is None else f'{len(output)} bytes out'}")
        for number, (refusal, (status_wanted, output_wanted)) in enumerate(refusals.items(), 1):
            total += 1
            out = work / f"R{number:03d}.OUT"
            output = out.read_bytes() if out.exists() else None
            status = statuses.get(f"R{number:03d}", 0)
            if status != status_wanted or output != output_wanted:
                failures.append(f"{cpu} / {refusal}: status {status}, output {output!r}")
        for number, program in devices:
            total += 2
            status = statuses.get(f"D{number:03d}", 0)
            if status != 0:
                failures.append(f"{cpu} / {program} / output_to_a_device: status {status}")
            out = work / f"N{number:03d}.OUT"
            size = out.stat().st_size if out.exists() else None
            status = statuses.get(f"N{number:03d}", 0)
            if status != 0 or size != 0:
                failures.append(f"{cpu} / {program} / input_from_nul: status {status}, output {size}")
        for name, data in dos_build.position_inputs().items():
            total += 1
            out = work / f"{name[:-3]}.OUT"
            output = out.read_bytes() if out.exists() else None
            if output != dos_build.position_output(model, data):
                failures.append(f"{cpu} / file_left_past_ctrl_z / {name}: {output[-16:] if output else output!r}")
    return cases.report(total, failures)


if __name__ == "__main__":
    sys.exit(main())
