#!/usr/bin/env python3
"""The models' front end as the runners see it (cases.Model): every case of
the table that is not refused comes back from `output` as the table has
it, bytes of every value through both ways, and the limits are the
programs'. Prints "N passed, N failed".

    python3 tests/model/check.py BUILD_DIR"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "cases"))
import cases  # noqa: E402


def main():
    model = cases.Model(pathlib.Path(sys.argv[1]))
    failures = []
    table = model.cases()
    for case in table:
        if case["status"] == 0 and model.output(case["program"], case["input"]) != case["output"]:
            failures.append(f"{case['program']} / {case['name']}: the model's output is not the table's")
    # Every byte value, there and back: cutlead keeps what follows its lead.
    every = bytes(b for b in range(256) if b not in b"\r\n\x1a")
    if model.output("cutlead", b"x" * model.lead + every + b"\n") != every + b"\r\n":
        failures.append("cutlead / every_byte_value: not given back as it went in")
    notes = model.notes("uncomment", b"a\n/* open")
    if notes != b"uncomment: input ended inside the comment that begins on line 2\r\n":
        failures.append(f"uncomment / unclosed_comment_note: {notes!r}")
    if (model.kept, model.lead) != (998, 17):
        failures.append(f"limits: {model.kept}, {model.lead}")
    return cases.report(len(table) + 3, failures)


if __name__ == "__main__":
    sys.exit(main())
