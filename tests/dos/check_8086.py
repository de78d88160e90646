#!/usr/bin/env python3
"""Checks that .COM programs hold no instruction an 8086 or 8088 lacks: the
code range that the linker's map gives (PROGRAM.COM.map beside each;
wlink's _TEXT segment, or ld.lld's .text section) is disassembled with
`objdump -m i8086`, and each instruction is failed that carries a 386
prefix (66, 67: operand and address size; 64, 65: FS and GS) or whose
opcode is one the 8086 does not have: any 0F (the 286's and 386's two-byte
opcodes; on the 8086 it is POP CS, which no compiler makes) or one of the
186's additions (60-63: PUSHA, POPA, BOUND, ARPL; 68-6F: PUSH and IMUL
with an immediate, INS, OUTS; C0, C1: shifts by an immediate count; C8,
C9: ENTER, LEAVE). Prints, for each program, how many instructions were
read and how many an 8086 lacks, with the first few of those.

    python3 tests/dos/check_8086.py PROGRAM.COM...          status 1 when any has one
    python3 tests/dos/check_8086.py --expect-found PROGRAM.COM...
                                  status 1 unless every one has one (the 386 build)
"""
import argparse
import pathlib
import re
import subprocess
import sys

# Prefixes that the 8086 has: LOCK, REPNE, REP, and the four segments it has.
PREFIXES_8086 = {0xF0, 0xF2, 0xF3, 0x26, 0x2E, 0x36, 0x3E}
PREFIXES_386 = {0x64, 0x65, 0x66, 0x67}
OPCODES_LATER = {0x0F, 0x60, 0x61, 0x62, 0x63, *range(0x68, 0x70), 0xC0, 0xC1, 0xC8, 0xC9}
LOAD_ADDRESS = 0x100
SHOWN = 5


def code_range(map_text):
    """(first, past) of the code, as offsets in the program's segment."""
    # wlink: "_TEXT  CODE  DGROUP  0000:0000  00000cd3", the segment from
    # the group's start, the 100h of the PSP included.
    match = re.search(r"^_TEXT\s+CODE\s+\w+\s+([0-9a-f]{4}):([0-9a-f]{4})\s+([0-9a-f]{8})$", map_text, re.M)
    if match:
        start = int(match[1], 16) * 16 + int(match[2], 16)
        return max(start, LOAD_ADDRESS), start + int(match[3], 16)
    # ld.lld: "     VMA      LMA     Size Align Out     In      Symbol", then
    # "     100      100      c3e    16 .text".
    match = re.search(r"^\s*([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)\s+\d+\s+\.text$", map_text, re.M)
    if match:
        start = int(match[1], 16)
        return start, start + int(match[2], 16)
    raise ValueError("no code segment or section in the map")


def instructions(program, first, past):
    """(offset, bytes, text) of each instruction in [first, past)."""
    listing = subprocess.run(
        ["objdump", "-D", "-w", "-b", "binary", "-m", "i8086", f"--adjust-vma={LOAD_ADDRESS:#x}",
         f"--start-address={first:#x}", f"--stop-address={past:#x}", str(program)],
        capture_output=True, text=True, check=True).stdout
    for line in listing.splitlines():
        match = re.match(r"^\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t?(.*)$", line)
        if match:
            yield int(match[1], 16), bytes.fromhex(match[2]), match[3].strip()


def lacking(code):
    """Why an 8086 cannot run `code`, or None when it can."""
    at = 0
    while at < len(code) and (code[at] in PREFIXES_8086 or code[at] in PREFIXES_386):
        if code[at] in PREFIXES_386:
            return f"prefix {code[at]:02x}"
        at += 1
    if at < len(code) and code[at] in OPCODES_LATER:
        return f"opcode {code[at]:02x}"
    return None


def check(program):
    """(instructions read, [(offset, text, why)] of those an 8086 lacks)."""
    map_path = program.with_name(program.name + ".map")
    first, past = code_range(map_path.read_text(errors="replace"))
    read = 0
    found = []
    for offset, code, text in instructions(program, first, past):
        read += 1
        why = lacking(code)
        if why:
            found.append((offset, text, why))
    return read, found, (first, past)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--expect-found", action="store_true",
                        help="pass only when every program has an instruction an 8086 lacks")
    parser.add_argument("programs", nargs="+", type=pathlib.Path)
    arguments = parser.parse_args()
    status = 0
    for program in arguments.programs:
        read, found, (first, past) = check(program)
        print(f"{program.name}: {read} instructions in {first:04x}-{past:04x}, {len(found)} that an 8086 lacks")
        for offset, text, why in found[:SHOWN]:
            print(f"  {offset:04x}  {text}  ({why})")
        if read == 0 or bool(found) != arguments.expect_found:
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
