#!/usr/bin/env python3
"""Runs the table of end-to-end cases on the Windows build under Wine, all
in one cmd.exe batch, then the Windows fault cases and the console cases,
and prints "N passed, N failed".

    python3 tests/windows/run_wine.py BUILD_DIR     (default build/windows)

The Wine prefix lives in BUILD_DIR/wineprefix; the first run makes it."""
import os
import pathlib
import pty
import re
import select
import shutil
import subprocess
import sys
import termios
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "cases"))
import cases  # noqa: E402

PROGRAMS = cases.programs()


def wine_environment(build):
    env = dict(os.environ)
    env["WINEPREFIX"] = str(build / "wineprefix")
    env["WINEDEBUG"] = "-all"
    return env


def start_server(env):
    # The first Wine process of a server starts services that keep its
    # standard streams open for the server's life: it gets /dev/null, so
    # that no captured pipe is held. The server then stays up until the end.
    with open(os.devnull, "r+b") as null:
        subprocess.run(["wine", "cmd.exe", "/c", "exit"], stdin=null, stdout=null, stderr=null, env=env, check=True)
    subprocess.run(["wineserver", "-p"], env=env)  # fails harmlessly when already up


# cmd.exe's status for a command it could not start. Under load Wine now
# and then fails to start a program of the batch this way (seen once in
# 84 cases on two processors); such a case is run again, in a batch of its
# own, since it says nothing of the program.
NOT_STARTED = 9009


def run_batch(work, env, name, table, numbers):
    """Runs the cases `numbers` of `table` in one batch; their statuses."""
    batch = []
    for number in numbers:
        stem = f"C{number:03d}"
        batch.append(f"{table[number - 1]['program']}.exe < {stem}.IN > {stem}.OUT 2> {stem}.ERR\r\n")
        batch.append(f"echo {stem} %errorlevel% >> {name}.TXT\r\n")
    (work / f"{name}.BAT").write_bytes("".join(batch).encode("ascii"))
    with open(os.devnull, "rb") as null:
        subprocess.run(["wine", "cmd.exe", "/c", f"{name}.BAT"], cwd=work, stdin=null, env=env, check=True,
                       stdout=subprocess.DEVNULL)
    lines = (work / f"{name}.TXT").read_text().splitlines()
    return {stem: int(status) for stem, status in (line.split() for line in lines if line.strip())}


def run_table(work, env, model, table):
    """One batch for the whole table; returns the failures."""
    for number, case in enumerate(table, 1):
        (work / f"C{number:03d}.IN").write_bytes(case["input"])
    numbers = list(range(1, len(table) + 1))
    statuses = run_batch(work, env, "RUNALL", table, numbers)
    for attempt in range(2):
        again = [n for n in numbers if statuses.get(f"C{n:03d}") == NOT_STARTED]
        if not again:
            break
        print(f"cmd.exe could not start {len(again)} case(s); running them again")
        statuses.update(run_batch(work, env, f"AGAIN{attempt}", table, again))
    failures = []
    for number, case in enumerate(table, 1):
        stem = f"C{number:03d}"
        output = (work / f"{stem}.OUT").read_bytes()
        error = (work / f"{stem}.ERR").read_bytes()
        expected = case["output"]
        status = statuses.get(stem, -1)
        # A refused input says why, in one line with its CR LF; a run that
        # leaves input out says what.
        error_ok = error == model.notes(case["program"], case["input"]) if case["status"] == 0 else (
            error.startswith(case["program"].encode() + b": ") and error.endswith(b"\r\n") and error.count(b"\n") == 1)
        if output != expected or not error_ok or status != case["status"]:
            failures.append(f"{case['program']} / {case['name']}: status {status}, {len(output)} bytes out "
                            f"(expected {len(expected)}), error {error!r}")
    return failures


# Inputs that end in a note on standard error.
NOTE_INPUTS = {
    "trimtail": [("ctrl_z_note", b"a\r\n\x1atext\r\n"), ("cut_lines", b"x" * 1200 + b"\r\n")],
    "cutlead": [("ctrl_z_note", b"0123456789abcdefgh\r\n\x1amore\r\n")],
    "uncomment": [("open_comment", b"a /* never closed\r\n")],
}


def run_faults(work, env):
    """The faults that Windows meets its own way; returns (count, failures)."""
    text = b"0123456789abcdefghij /* c */ y\n" * 200000
    (work / "BIG.IN").write_bytes(text)
    failures = []
    count = 0
    for program in PROGRAMS:
        exe = f"{program}.exe"
        checks = []
        # Output to a full disk: Wine maps /dev/full to "Disk full".
        for attempt in range(3):
            done = subprocess.run(["wine", "cmd.exe", "/c", f"{exe} < BIG.IN > Z:\\dev\\full"], cwd=work,
                                  env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            if done.returncode != NOT_STARTED:
                break
        checks.append(("full_disk", done.returncode, done.stderr, b"write error: "))
        # A folder as input (cmd itself refuses to redirect from one).
        folder = os.open(work, os.O_RDONLY | os.O_DIRECTORY)
        try:
            done = subprocess.run(["wine", exe], cwd=work, env=env, stdin=folder, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE)
        finally:
            os.close(folder)
        checks.append(("folder_as_input", done.returncode, done.stderr, b"read error: "))
        # A pipe whose reader goes away after a little: no SIGPIPE on
        # Windows, a write error instead.
        with open(work / "BIG.IN", "rb") as source:
            child = subprocess.Popen(["wine", exe], cwd=work, env=env, stdin=source, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
            child.stdout.read(4096)
            child.stdout.close()
            error = child.stderr.read()
            child.wait()
        checks.append(("reader_gone", child.returncode, error, b"write error: "))
        # The input file as the output, appended to: refused, and left as it
        # was. cmd.exe itself refuses `< f >> f` with a sharing violation;
        # a caller that shares the file gives both handles (same_file.exe).
        same = work / "SAME.IN"
        same.write_bytes(b"0123456789abcdefgh  \r\nline two /* c */\r\n")
        done = subprocess.run(["wine", "same_file.exe", exe, "SAME.IN"], cwd=work, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        unchanged = same.read_bytes() == b"0123456789abcdefgh  \r\nline two /* c */\r\n"
        checks.append(("input_file_is_output_file", done.returncode if unchanged else -1, done.stderr,
                       b"input file is output file\r\n"))
        # Arguments, ignored but not silently; the run is otherwise the same.
        (work / "ARGS.IN").write_bytes(b"0123456789abcdefgh x\r\n")
        done = subprocess.run(["wine", "cmd.exe", "/c", f"{exe} notes.txt < ARGS.IN > ARGS.OUT"], cwd=work, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        count += 1
        note = program.encode() + b": arguments are ignored; reading standard input\r\n"
        if done.returncode != 0 or done.stderr != note or not (work / "ARGS.OUT").read_bytes():
            failures.append(f"{program} / arguments_given: status {done.returncode}, error {done.stderr!r}")
        # Each note a run ends with, where standard error cannot take it (a
        # full disk behind `2>`): the same output, and status 1.
        for name, data in NOTE_INPUTS[program]:
            (work / "NOTE.IN").write_bytes(data)
            with open(work / "NOTE.IN", "rb") as source:
                said = subprocess.run(["wine", exe], cwd=work, env=env, stdin=source, capture_output=True)
            with open(work / "NOTE.IN", "rb") as source, open("/dev/full", "wb") as full:
                lost = subprocess.run(["wine", exe], cwd=work, env=env, stdin=source, stdout=subprocess.PIPE,
                                      stderr=full)
            count += 1
            if said.returncode != 0 or not said.stderr or lost.returncode != 1 or lost.stdout != said.stdout:
                failures.append(f"{program} / {name}_unwritable: status {lost.returncode}, "
                                f"output {lost.stdout[:40]!r} beside {said.stdout[:40]!r}")
        for name, status, error, what in checks:
            count += 1
            line = program.encode() + b": " + what
            if status != 1 or not error.startswith(line) or not error.endswith(b"\r\n") or error.count(b"\n") != 1:
                failures.append(f"{program} / {name}: status {status}, error {error!r}")
    return count, failures


def run_console(work, env):
    """Each program at the console (a terminal, which Wine makes one): a
    line typed shows its result at once, before the input ends. (Ctrl-Z
    then Enter cannot end the input here: Wine's console drops a typed
    Ctrl-Z and hands over an empty line, so the program is stopped.)
    Returns (count, failures)."""
    typed = {"trimtail": (b"hello   ", b"hello"), "cutlead": (b"0123456789abcdefgXYZ", b"XYZ"),
             "uncomment": (b"a/* x */b", b"ab")}
    failures = []
    for program, (line, result) in typed.items():
        pid, terminal = pty.fork()
        if pid == 0:
            os.chdir(work)
            os.execvpe("wine", ["wine", f"{program}.exe"], env)
        # Typed before Wine's console has taken the terminal over (into raw
        # mode), the line would be read by the terminal's own line
        # discipline instead.
        deadline = time.time() + 20
        while time.time() < deadline and termios.tcgetattr(terminal)[3] & termios.ICANON:
            time.sleep(0.05)
        os.write(terminal, line + b"\r")
        # The console echoes the line typed, and the result comes after it;
        # the terminal codes between the writes are left out.
        wanted = line.count(result) + 1
        shown = b""
        deadline = time.time() + 20
        while time.time() < deadline and re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown).count(result) < wanted:
            if select.select([terminal], [], [], 0.5)[0]:
                try:
                    shown += os.read(terminal, 4096)
                except OSError:
                    break
        text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown)
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        os.close(terminal)
        if text.count(result) < wanted:
            failures.append(f"{program} / console_line_by_line: shown only {text!r}")
    return len(typed), failures


def run_examples(work, env, model):
    """The Windows pages' examples, as they stand, in cmd.exe: the in-place
    one where the run succeeds and where it fails (UTF-16 input, refused),
    and the ones for many source files. Returns (count, failures)."""
    notes = b"0123456789abcdefghij  \r\n  trailing \t \r\n\r\nend\r\n" * 40
    refused = "line one  \r\n".encode("utf-16-le")
    sources = {"a.c": b"int a; /* one */\r\nint b;\r\n", "b.c": b"/* two\r\n lines */int c;\r\n"}
    folders = {"ok": {"notes.txt": notes}, "refused": {"notes.txt": refused}, "src": sources}
    for folder, files in folders.items():
        (work / folder).mkdir()
        for name, data in files.items():
            (work / folder / name).write_bytes(data)
        for program in PROGRAMS:
            shutil.copy(work / f"{program}.exe", work / folder)
    in_place = cases.page_example("windows", "trimtail", "Trim a file in place")
    each = cases.page_example("windows", "uncomment", "Strip them from each")
    into_one = cases.page_example("windows", "uncomment", "Strip the comments of every")
    batch = []
    for folder in ("ok", "refused"):
        batch += [f"cd {folder}"] + in_place + ["cd .."]
    batch += ["cd src"] + each + into_one + ["cd .."]
    text = "".join(line.replace("%f", "%%f") + "\r\n" for line in batch)
    (work / "EXAMPLES.BAT").write_bytes(text.encode("ascii"))
    with open(os.devnull, "rb") as null:
        subprocess.run(["wine", "cmd.exe", "/c", "EXAMPLES.BAT"], cwd=work, stdin=null, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def uncomment(data):
        return model.output("uncomment", data)

    trimmed = model.output("trimtail", notes)
    checks = [
        ("example_in_place / succeeds", (work / "ok" / "notes.txt").read_bytes() == trimmed),
        ("example_in_place / refused_input_left_as_it_was", (work / "refused" / "notes.txt").read_bytes() == refused),
        ("example_every_source_into_one", (work / "src" / "all.txt").exists() and
         (work / "src" / "all.txt").read_bytes() in {uncomment(sources["a.c"]) + uncomment(sources["b.c"]),
                                                     uncomment(sources["b.c"]) + uncomment(sources["a.c"])}),
    ]
    for name, data in sources.items():
        bare = work / "src" / "bare" / name
        checks.append((f"example_each_source / {name}", bare.exists() and bare.read_bytes() == uncomment(data)))
    failures = [name for name, ok in checks if not ok]
    return len(checks), failures


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/windows").resolve()
    work = build / "wine-cases"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir()
    for program in PROGRAMS:
        shutil.copy(build / program / f"{program}.exe", work)
    shutil.copy(build / "same_file.exe", work)
    env = wine_environment(build)
    start_server(env)
    try:
        model = cases.Model(build)
        table = model.cases()
        failures = run_table(work, env, model, table)
        fault_count, fault_failures = run_faults(work, env)
        console_count, console_failures = run_console(work, env)
        example_count, example_failures = run_examples(work, env, model)
    finally:
        subprocess.run(["wineserver", "-k"], env=env)
    failures += fault_failures + console_failures + example_failures
    return cases.report(len(table) + fault_count + console_count + example_count, failures)


if __name__ == "__main__":
    sys.exit(main())
