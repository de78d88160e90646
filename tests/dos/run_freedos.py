#!/usr/bin/env python3
"""Runs a DOS build (the 386 build or the 8086 build) under a real DOS kernel: FreeDOS, booted headless in
qemu-system-i386 from a copy of the boot floppy in ../shared/freedos/, with
a changed AUTOEXEC.BAT that runs everything in one boot and reports through
the serial port. The step fails when the floppy cannot be found. Prints "N passed, N failed".

    python3 tests/dos/run_freedos.py BUILD_DIR        (default build/dos)

In the one boot:
- the table of cases (tests/cases/programs.cases), PROG < IN > OUT, with
  the ERRORLEVEL of each;
- a FreeCOM pipe through the three programs
  (TYPE X | UNCOMMEN | TRIMTAIL | CUTLEAD > Y);
- output to NUL and to CON, and input from NUL;
- a real full disk: a 360 KB floppy in B:, nearly full. The run must end
  with ERRORLEVEL 1, soon, and leave an exact prefix of its output there;
  its message, on standard error, reaches the serial port through CTTY
  COM1 (FreeCOM has no 2>).

The case files live on the boot floppy's copy, in \\CASES. qemu is stopped
by its process id once the log shows the last step; a boot that has not
reached AUTOEXEC.BAT within BOOT_TIMEOUT seconds (SeaBIOS stalls now and
then) is tried again. The results are read back with mtools."""
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "cases"))
import cases  # noqa: E402

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import dos_build  # noqa: E402



def floppy_path():
    """The boot floppy: in $FREEDOS_DIR, or in shared/freedos beside the
    project's root, or beside the root of the repository this one was
    cloned from (a clean clone in a scratch folder)."""
    places = []
    if os.environ.get("FREEDOS_DIR"):
        places.append(pathlib.Path(os.environ["FREEDOS_DIR"]))
    places.append(ROOT.parent / "shared" / "freedos")
    origin = subprocess.run(["git", "-C", str(ROOT), "config", "--get", "remote.origin.url"],
                            capture_output=True, text=True).stdout.strip()
    if origin and pathlib.Path(origin).is_dir():
        places.append(pathlib.Path(origin).resolve().parent / "shared" / "freedos")
    for place in places:
        if (place / "boot144.img").exists():
            return place / "boot144.img"
    print("run_freedos: no FreeDOS boot floppy (boot144.img) in " + ", ".join(str(p) for p in places),
          file=sys.stderr)
    return None

BOOT_TIMEOUT = 12
RUN_TIMEOUT = 300
PROGRAMS = {program: cases.dos_name(program) for program in cases.programs()}


def mtools(*command):
    subprocess.run(list(command), check=True, stdout=subprocess.DEVNULL, env=dict(os.environ, MTOOLS_NO_VFAT="1"))


def status_lines(stem):
    return [f"IF ERRORLEVEL 1 ECHO {stem} 1 > COM1\r\n", f"IF ERRORLEVEL 2 ECHO {stem} 2 > COM1\r\n"]


def boot(work, floppy, data):
    """Boots until the log says "done"; returns the log's lines with the
    seconds since AUTOEXEC.BAT began, or None when the boot stalled."""
    log = work / "serial.log"
    for attempt in range(3):
        log.unlink(missing_ok=True)
        qemu = subprocess.Popen(
            ["qemu-system-i386", "-display", "none", "-accel", "tcg", "-m", "16", "-boot", "a",
             "-drive", f"file={floppy},format=raw,if=floppy,index=0",
             "-drive", f"file={data},format=raw,if=floppy,index=1",
             "-serial", f"file:{log}", "-monitor", "none"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        start = time.monotonic()
        began = None
        seen = {}
        try:
            while True:
                time.sleep(0.05)
                text = log.read_text(errors="replace") if log.exists() else ""
                lines = [line.strip() for line in text.splitlines() if line.strip()]
                for line in lines:
                    seen.setdefault(line, time.monotonic() - (began or start))
                if began is None and "start" in lines:
                    began = time.monotonic()
                if began is None and time.monotonic() - start > BOOT_TIMEOUT:
                    print(f"boot {attempt + 1} did not reach AUTOEXEC.BAT in {BOOT_TIMEOUT} s; again")
                    break
                if "done" in lines:
                    return lines, seen
                if time.monotonic() - start > RUN_TIMEOUT:
                    raise RuntimeError(f"FreeDOS did not finish in {RUN_TIMEOUT} s; the log:\n{text}")
        finally:
            qemu.send_signal(signal.SIGTERM)
            qemu.wait()
    return None, None


def run_all(build, model, work):
    table = model.cases()
    """Builds the floppies in `work`, boots, and checks; the exit status."""
    floppy = work / "boot.img"
    shutil.copy(floppy_path(), floppy)
    floppy.chmod(0o644)
    files = work / "files"
    (files / "CASES").mkdir(parents=True)

    batch = ["@ECHO OFF\r\n", "PATH A:\\\r\n", "ECHO start > COM1\r\n"]
    for number, case in enumerate(table, 1):
        stem = f"C{number:03d}"
        (files / "CASES" / f"{stem}.IN").write_bytes(case["input"])
        batch.append(f"{PROGRAMS[case['program']]} < CASES\\{stem}.IN > CASES\\{stem}.OUT\r\n")
        batch += status_lines(stem)
    # A FreeCOM pipe: its TYPE drops CRs and writes LF as CR LF.
    pipe_text = b"".join(b"0123456789abcdefg line %d /* note */  \t\n\n" % n for n in range(400))
    (files / "PIPE.IN").write_bytes(pipe_text)
    batch.append(f"TYPE PIPE.IN | {PROGRAMS['uncomment']} | {PROGRAMS['trimtail']} | {PROGRAMS['cutlead']}"
                 " > PIPE.OUT\r\n")
    batch += status_lines("PIPE")
    many = b"0123456789abcdefghij /* c */ y  \r\n" * 300
    (files / "MANY.IN").write_bytes(many)
    for program, name in PROGRAMS.items():
        batch.append(f"{name} < MANY.IN > NUL\r\n")
        batch += status_lines(f"NUL-{program}")
        batch.append(f"{name} < CASES\\C001.IN > CON\r\n")
        batch += status_lines(f"CON-{program}")
        batch.append(f"{name} < NUL > E{program[:7].upper()}.OUT\r\n")
        batch += status_lines(f"EMPTY-{program}")
        batch.append(f"ECHO after-empty-{program} > COM1\r\n")
    # The full disk, with the message through CTTY COM1.
    # Eight times what B: has room for, and not so much that A: fills.
    big = b"0123456789abcdefghij a line of text  \r\n" * 4000
    (files / "BIG.IN").write_bytes(big)
    batch.append("ECHO full-disk > COM1\r\n")
    batch.append("CTTY COM1\r\n")
    batch.append(f"{PROGRAMS['trimtail']} < BIG.IN > B:\\FULL.OUT\r\n")
    batch.append("CTTY CON\r\n")
    batch += status_lines("FULL")
    batch.append("ECHO after-full > COM1\r\n")
    # The pages' examples, as they stand: the in-place one on the full
    # floppy, where the file must stay as it was, and where there is room.
    in_place = cases.page_example("dos", "trimtail", "Trim a file in place")
    for drive in ("B:", "A:"):
        batch += [f"{drive}\r\n", "CD \\\r\n"] + [line + "\r\n" for line in in_place] + ["A:\r\n"]
    # Many source files, joined and each on its own; a batch file doubles
    # the FOR variable's percent sign.
    batch.append("CD \\SRC\r\n")
    batch += [line + "\r\n" for line in cases.page_example("dos", "uncomment", "Strip them from each file")]
    batch += [line + "\r\n" for line in cases.page_example("dos", "uncomment", "Strip the comments of every source file")]
    batch.append("CD \\\r\n")
    batch = [line.replace("%F", "%%F") for line in batch]
    # A note of input left out, on standard error after the output.
    long_line = b"short\r\n" + b"x" * (model.kept + 200) + b"\r\n"
    (files / "LONG.IN").write_bytes(long_line)
    batch += ["CTTY COM1\r\n", f"{PROGRAMS['trimtail']} < LONG.IN > LONG.OUT\r\n", "CTTY CON\r\n"]
    batch += status_lines("LONG")
    # Notes with numbers past 16 bits, which DOS's builds count in 32
    # (the 8086 build's multiply and divide are its own): 66,000 empty lines
    # before the cut one, and a Ctrl-Z past offset 65535 with text after it.
    far = b"\n" * 66000 + b"x" * 1200 + b"\n" + b"\x1alost\r\n"
    (files / "FAR.IN").write_bytes(far)
    batch += ["CTTY COM1\r\n", f"{PROGRAMS['trimtail']} < FAR.IN > FAR.OUT\r\n", "CTTY CON\r\n"]
    batch += status_lines("FAR")
    # The start-up code's refusals, forced in test builds. On a CPU before
    # the 386 (the 386 build): its line on standard error, status 1,
    # nothing on standard output. On DOS 1: its line through AH=09h, on
    # standard output, and the end through INT 20h, status 0.
    refusals = dos_build.refusals(build)
    if "REFUSE86.COM" in refusals:
        batch.append("CTTY COM1\r\n")
        batch.append("REFUSE86 < MANY.IN > REFUSE86.OUT\r\n")
        batch.append("CTTY CON\r\n")
        batch += status_lines("REFUSE86")
    batch.append("REFUSED1 < MANY.IN > REFUSED1.OUT\r\n")
    batch += status_lines("REFUSED1")
    # Where a file is left after a run: just past its Ctrl-Z.
    for name, data in dos_build.position_inputs().items():
        (files / name).write_bytes(data)
        batch.append(f"POSITION < {name} > {name[:-3]}.OUT\r\n")
    batch.append("ECHO done > COM1\r\n")
    notes = b"0123456789abcdefghij  \r\n  trailing \t \r\n\r\nend\r\n" * 40
    (files / "NOTES.TXT").write_bytes(notes)
    sources = {"A.C": b"int a; /* one */\r\nint b;\r\n", "B.C": b"/* two\r\n lines */int c;\r\n"}
    (files / "SRC").mkdir()
    for name, text in sources.items():
        (files / "SRC" / name).write_bytes(text)
    (files / "AUTOEXEC.BAT").write_bytes("".join(batch).encode("ascii"))
    for program, name in PROGRAMS.items():
        shutil.copy(build / program / name, files)
    for refusal in refusals:
        shutil.copy(build / "tests" / "dos" / refusal, files)
    shutil.copy(build / "tests" / "dos" / "POSITION.COM", files)

    mtools("mcopy", "-o", "-s", "-i", str(floppy), *[str(p) for p in files.iterdir()], "::/")
    # B: a 360 KB floppy with all but some 20 KB filled.
    data = work / "full.img"
    mtools("mformat", "-C", "-f", "360", "-i", str(data), "::")
    filler = work / "FILLER.BIN"
    filler.write_bytes(b"\0" * (340 * 1024))
    mtools("mcopy", "-i", str(data), str(filler), "::/")
    mtools("mcopy", "-i", str(data), str(files / "NOTES.TXT"), "::/")

    lines, seen = boot(work, floppy, data)
    if lines is None:
        print("FreeDOS did not boot in three tries", file=sys.stderr)
        return 1
    out = work / "out"
    out.mkdir()
    outputs = [f"::/{refusal[:-4]}.OUT" for refusal in refusals]
    outputs += [f"::/{name[:-3]}.OUT" for name in dos_build.position_inputs()]
    mtools("mcopy", "-s", "-i", str(floppy), "::/CASES", "::/PIPE.OUT", *outputs, *[
        f"::/E{program[:7].upper()}.OUT" for program in PROGRAMS], str(out))
    mtools("mcopy", "-i", str(data), "::/FULL.OUT", str(out))
    (out / "B").mkdir()
    mtools("mcopy", "-i", str(data), "::/NOTES.TXT", str(out / "B"))
    mtools("mcopy", "-s", "-i", str(floppy), "::/NOTES.TXT", "::/SRC", "::/LONG.OUT", "::/FAR.OUT", str(out))

    statuses = {}
    for line in lines:
        words = line.split()
        if len(words) == 2 and words[1] in ("1", "2"):
            statuses[words[0]] = max(statuses.get(words[0], 0), int(words[1]))
    failures = []
    total = 0
    for number, case in enumerate(table, 1):
        stem = f"C{number:03d}"
        total += 1
        path = out / "CASES" / f"{stem}.OUT"
        output = path.read_bytes() if path.exists() else None
        expected = case["output"]
        status = statuses.get(stem, 0)
        if output != expected or status != case["status"]:
            got = "no output" if output is None else f"{len(output)} bytes out"
            failures.append(f"{case['program']} / {case['name']}: status {status}, {got} (expected {len(expected)})")

    total += 1
    want = model.output("cutlead", model.output("trimtail", model.output("uncomment", pipe_text)))
    got = (out / "PIPE.OUT").read_bytes()
    if got != want or statuses.get("PIPE", 0) != 0:
        failures.append(f"pipe: status {statuses.get('PIPE', 0)}, {len(got)} bytes out (expected {len(want)})")
    for program in PROGRAMS:
        for check in (f"NUL-{program}", f"CON-{program}", f"EMPTY-{program}"):
            total += 1
            if statuses.get(check, 0) != 0:
                failures.append(f"{check}: status {statuses[check]}")
        total += 1
        empty = out / f"E{program[:7].upper()}.OUT"
        if not empty.exists() or empty.read_bytes() or f"after-empty-{program}" not in lines:
            failures.append(f"input_from_nul / {program}: did not end at once with nothing out")

    if "REFUSE86.COM" in refusals:
        total += 1
        refused = (out / "REFUSE86.OUT").read_bytes()
        if statuses.get("REFUSE86", 0) != 1 or refused or "TRIMTAIL needs a 386 or later" not in lines:
            failures.append(f"refusal_before_386: status {statuses.get('REFUSE86', 0)}, output {refused!r}")
    total += 1
    refused = (out / "REFUSED1.OUT").read_bytes()
    if statuses.get("REFUSED1", 0) != 0 or refused != b"TRIMTAIL needs DOS 2.0 or later\r\n":
        failures.append(f"refusal_on_dos_1: status {statuses.get('REFUSED1', 0)}, output {refused!r}")

    for name, data in dos_build.position_inputs().items():
        total += 1
        got = (out / f"{name[:-3]}.OUT").read_bytes()
        if got != dos_build.position_output(model, data):
            failures.append(f"file_left_past_ctrl_z / {name}: ends {got[-16:]!r}")

    # The full disk: status 1, an exact prefix, soon, and the one line.
    total += 1
    full = (out / "FULL.OUT").read_bytes() if (out / "FULL.OUT").exists() else b""
    expected = model.output("trimtail", big)
    took = seen.get("after-full", 0) - seen.get("full-disk", 0)
    message = "trimtail: write error: disk full"
    if statuses.get("FULL", 0) != 1:
        failures.append(f"full_disk: status {statuses.get('FULL', 0)}")
    elif not full or not expected.startswith(full) or len(full) >= len(expected):
        failures.append(f"full_disk: {len(full)} bytes out, not a prefix short of the {len(expected)} expected")
    elif message not in lines:
        failures.append(f"full_disk: no '{message}' on the serial port: {lines}")
    elif took > 10:
        failures.append(f"full_disk: took {took:.1f} s to end")
    else:
        print(f"full disk: {len(full)} bytes written, ERRORLEVEL 1, in {took:.1f} s")

    # The pages' examples.
    total += 1
    if (out / "B" / "NOTES.TXT").read_bytes() != notes:
        failures.append("example_in_place / full_disk: NOTES.TXT was not left as it was")
    total += 1
    if (out / "NOTES.TXT").read_bytes() != model.output("trimtail", notes):
        failures.append("example_in_place / room: NOTES.TXT was not trimmed in place")
    total += 1
    all_txt = out / "SRC" / "ALL.TXT"
    got = all_txt.read_bytes() if all_txt.exists() else None
    # FOR takes the files in the order the directory lists them.
    if got not in {b"".join(model.output("uncomment", sources[n]) for n in order)
                   for order in (sorted(sources), sorted(sources, reverse=True))}:
        failures.append(f"example_every_source_into_one: ALL.TXT is {got!r}")
    for name, text in sources.items():
        total += 1
        bare = out / "SRC" / "BARE" / name
        got = bare.read_bytes() if bare.exists() else None
        if got != model.output("uncomment", text):
            failures.append(f"example_each_source / {name}: {got!r}")
    total += 1
    note = model.notes("trimtail", long_line).decode().rstrip("\r\n")
    long_out = (out / "LONG.OUT").read_bytes()
    if note not in lines or statuses.get("LONG", 0) != 0 or long_out != model.output("trimtail", long_line):
        failures.append(f"note_of_cut_lines: status {statuses.get('LONG', 0)}, no '{note}' in {lines}")
    total += 1
    said = [line.decode() for line in model.notes("trimtail", far).splitlines()]
    far_out = (out / "FAR.OUT").read_bytes()
    if (len(said) != 2 or any(note not in lines for note in said) or statuses.get("FAR", 0) != 0
            or far_out != model.output("trimtail", far)):
        failures.append(f"notes_past_16_bits: status {statuses.get('FAR', 0)}, no {said} in {lines}")
    return cases.report(total, failures)


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/dos").resolve()
    if floppy_path() is None:
        return 1
    with tempfile.TemporaryDirectory() as scratch:
        return run_all(build, cases.Model(build), pathlib.Path(scratch))


if __name__ == "__main__":
    sys.exit(main())
