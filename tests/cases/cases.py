"""The table of end-to-end cases (programs.cases), for the runners that
take it to other systems: the Windows build under Wine and the DOS build
in DOSBox. The format is described at the top of programs.cases; the
GoogleTest suite reads the same file with tests/support/cases.cpp."""
import pathlib
import re

TABLE = pathlib.Path(__file__).resolve().parent / "programs.cases"
ROOT = pathlib.Path(__file__).resolve().parents[2]
PROGRAM_LIST = ROOT / "programs.list"


def _constant(header, name):
    """An integer constant of the programs' sources, as they are built with it."""
    match = re.search(rf"\b{name}\s*=\s*(\d+)\s*;", (ROOT / header).read_text())
    if not match:
        raise LookupError(f"{header} defines no {name}")
    return int(match.group(1))


# The limits of the rules: the characters of a line that trimtail keeps,
# and those that cutlead cuts.
KEPT = _constant("common/filters.h", "LINE_BUFFER_SIZE") - 2
LEAD = _constant("cutlead/cutlead.h", "LEAD_COLUMNS")


def programs():
    """The program names, from programs.list, in its order."""
    return [line.strip() for line in PROGRAM_LIST.read_text().splitlines()
            if line.strip() and not line.startswith("#")]


def dos_name(program):
    """The program's .COM file: DOS names are 8.3."""
    return program.upper()[:8] + ".COM"

_ESCAPES = {"n": b"\n", "r": b"\r", "t": b"\t", "f": b"\f", "v": b"\v", "0": b"\0", "\\": b"\\", '"': b'"'}
_TOKEN = re.compile(r'\s*(?:"((?:[^"\\]|\\.)*)"|repeat\(\s*(\d+)\s*,\s*"((?:[^"\\]|\\.)*)"\s*\))')


def _unescape(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out += c.encode("latin-1")
            i += 1
        elif text[i + 1] == "x":
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        else:
            out += _ESCAPES[text[i + 1]]
            i += 2
    return bytes(out)


def parse_bytes(expression):
    out = b""
    pos = 0
    expression = expression.strip()
    while pos < len(expression):
        match = _TOKEN.match(expression, pos)
        if not match:
            raise ValueError(f"bad byte expression at {pos}: {expression}")
        if match.group(1) is not None:
            out += _unescape(match.group(1))
        else:
            out += _unescape(match.group(3)) * int(match.group(2))
        pos = match.end()
    return out


def _fields(line):
    parts, start, quoted, i = [], 0, False, 0
    while i < len(line):
        if quoted and line[i] == "\\":
            i += 1
        elif line[i] == '"':
            quoted = not quoted
        elif not quoted and line[i] == "|":
            parts.append(line[start:i].strip())
            start = i + 1
        i += 1
    parts.append(line[start:].strip())
    return parts


def read_cases(path=TABLE):
    """Every case: dicts with program, name, input, expected (as text),
    status and untranslated (or None)."""
    cases = []
    for number, line in enumerate(pathlib.Path(path).read_text(encoding="latin-1").splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        parts = _fields(line)
        if len(parts) not in (5, 6):
            raise ValueError(f"{path}:{number}: a case has 5 or 6 fields")
        cases.append({
            "program": parts[0], "name": parts[1], "input": parse_bytes(parts[2]),
            "expected": parse_bytes(parts[3]), "status": int(parts[4]),
            "untranslated": parse_bytes(parts[5]) if len(parts) == 6 else None,
        })
    return cases


def report(total, failures):
    """Prints each failure and "N passed, N failed"; the exit status."""
    for failure in failures:
        print("FAILED", failure)
    print(f"{total - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


def text_mode(text):
    """Every line feed as CR LF, as DOS text mode writes it."""
    return text.replace(b"\n", b"\r\n")


def output(program, data):
    """What a program writes for `data`, in DOS text mode: the rules in
    plain Python, for inputs too large for the table."""
    ctrl_z = data.find(b"\x1a")
    text = (data if ctrl_z < 0 else data[:ctrl_z]).replace(b"\r", b"")
    if program == "uncomment":
        out = bytearray()
        at = 0
        while at < len(text):
            if text.startswith(b"/*", at):
                end = text.find(b"*/", at + 2)
                if end < 0:
                    break
                at = end + 2
            else:
                out.append(text[at])
                at += 1
        return text_mode(bytes(out))
    lines = text.split(b"\n")
    if lines[-1] == b"":
        lines.pop()
    if program == "trimtail":
        kept = [line[:KEPT].rstrip(b" \t") for line in lines]
        return text_mode(b"".join(line + b"\n" for line in kept if line))
    if program == "cutlead":
        return text_mode(b"".join(line[LEAD:] + b"\n" for line in lines))
    raise ValueError(f"no model of a program named {program!r}")


def notes(program, data):
    """What a run that is not refused says at its end of the input it left
    out, as standard error gets it in DOS text mode (a line each, with CR
    LF), for input read whole at once, as from a file."""
    if program not in programs():
        raise ValueError(f"no model of a program named {program!r}")
    ctrl_z = data.find(b"\x1a")
    text = (data if ctrl_z < 0 else data[:ctrl_z]).replace(b"\r", b"")
    said = []
    if program == "trimtail":
        lines = text.split(b"\n")
        if lines[-1] == b"":
            lines.pop()
        cut = [number for number, line in enumerate(lines, 1) if len(line) > KEPT]
        if len(cut) == 1:
            said.append(f"1 line was longer than {KEPT} characters and was cut: line {cut[0]}")
        elif cut:
            said.append(f"{len(cut)} lines were longer than {KEPT} characters and were cut; the first is line {cut[0]}")
    if program == "uncomment":
        at = 0
        while (start := text.find(b"/*", at)) >= 0:
            end = text.find(b"*/", start + 2)
            if end < 0:
                line = text.count(b"\n", 0, start) + 1
                said.append(f"input ended inside the comment that begins on line {line}")
                break
            at = end + 2
    if ctrl_z >= 0 and data[ctrl_z + 1:].replace(b"\x1a", b"") not in (b"", b"\r\n", b"\n", b"\r"):
        said.append(f"input ended at the Ctrl-Z at offset {ctrl_z}; the text after it was left out")
    return b"".join(f"{program}: {note}\r\n".encode() for note in said)


def page_example(system, program, starts):
    """The commands of an example of PROGRAM's page for SYSTEM (dos,
    windows, unix), the one whose text begins with `starts`, from
    PROGRAM/examples.SYSTEM.mdoc, as a user types them."""
    page = (PROGRAM_LIST.parent / program / f"examples.{system}.mdoc").read_text()
    for paragraph in page.split(".Pp\n"):
        if paragraph.startswith(starts):
            return [line[4:].replace("\\e", "\\").replace("\\(dq", '"')
                    for line in paragraph.splitlines() if line.startswith(".Dl ")]
    raise LookupError(f"{program}/examples.{system}.mdoc has no example beginning {starts!r}")
