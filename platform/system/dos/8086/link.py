#!/usr/bin/env python3
"""The link of the 8086 build: LLVM bitcode in, a .COM program and its map
out. CMake calls it as the linker (toolchain.cmake); each step's reason:

  llvm-link, opt -Oz   the objects and libraries as one module, with main
                       alone left public, so that what no one calls goes;
                       with the inliner's threshold at 10 (-Oz's is 5), so
                       that the small wrappers of the string instructions
                       vanish into their callers: every program comes out
                       both smaller and a sixth faster, where wcc would
                       otherwise call them and shuffle registers around
                       each call
  llvm-cbe             the module as C; two of its faults are worked around
                       here: `freeze`, on which it never ends, is rewritten
                       as a no-op cast (it only pins a value that may be
                       poison, and the C has no poison), and its
                       saturating subtract's undefined constant is defined
                       in watcom.h
  wcc -0 -ms           the C as 8086 code in the small model, after
                       watcom.h, over include/'s two headers; no stack
                       checks, no default library
  wasm                 start.asm (with the program's name and the test
                       build's definitions) and runtime.asm
  wlink                the .COM, start.asm's first, and the map beside it

Then the map is read: the file must fit in 4 KiB, and .bss must leave the
stack 8 KiB.

    link.py --tools TOOL=PATH... [--name NAME] [--define D=V]... [-W...]
            OBJECT_OR_LIBRARY... -o PROGRAM.COM
"""
import argparse
import pathlib
import re
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
TOOLS = ("llvm-link", "opt", "llvm-dis", "llvm-cbe", "wcc", "wasm", "wlink")
# main(int, char**), as C++ names it in a freestanding build.
ENTRY = "_Z4mainiPPc"
INLINE_THRESHOLD = 10
MOST_BYTES = 4096
STACK_BYTES = 8192
FREEZE = re.compile(r"= freeze (\S+) (.*)$", re.MULTILINE)


def run(command, **options):
    result = subprocess.run([str(part) for part in command], capture_output=True, text=True, **options)
    if result.returncode != 0:
        sys.stderr.write(result.stdout + result.stderr)
        sys.exit(f"link.py: {pathlib.Path(str(command[0])).name} failed with status {result.returncode}")
    return result.stdout


def segments(map_text):
    """The map's segments: name -> (start, size), offsets in the one
    segment the program runs in."""
    found = {}
    for line in map_text.splitlines():
        match = re.match(r"^(\w+)\s+\w+\s+DGROUP\s+([0-9a-f]{4}):([0-9a-f]{4})\s+([0-9a-f]{8})$", line)
        if match:
            name, paragraph, offset, size = match.groups()
            found[name] = (int(paragraph, 16) * 16 + int(offset, 16), int(size, 16))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tools", nargs="+", required=True, metavar="TOOL=PATH")
    parser.add_argument("--name", default="PROGRAM", help="the program's name in the DOS 1 refusal")
    parser.add_argument("--define", action="append", default=[], help="a definition for start.asm")
    parser.add_argument("-o", dest="output", required=True)
    parser.add_argument("inputs", nargs="+")
    arguments, rest = parser.parse_known_args()
    # The project's warning flags come with every link; they are the
    # compiler's, and were heeded there.
    unknown = [flag for flag in rest if not flag.startswith("-W")]
    if unknown:
        sys.exit(f"link.py: unknown options {' '.join(unknown)}")
    tools = dict(tool.split("=", 1) for tool in arguments.tools)
    missing = [tool for tool in TOOLS if tool not in tools]
    if missing:
        sys.exit(f"link.py: no path given for {', '.join(missing)}")

    output = pathlib.Path(arguments.output).resolve()
    work = output.parent / f"{output.stem}.8086"
    work.mkdir(parents=True, exist_ok=True)
    module = work / "module.bc"
    run([tools["llvm-link"], *arguments.inputs, "-o", module])
    run([tools["opt"], "-passes=internalize,default<Oz>", f"--internalize-public-api-list={ENTRY}",
         f"-inline-threshold={INLINE_THRESHOLD}", module, "-o", work / "optimized.bc"])
    run([tools["llvm-dis"], work / "optimized.bc", "-o", work / "module.ll"])
    ir = (work / "module.ll").read_text()
    (work / "module.ll").write_text(FREEZE.sub(r"= bitcast \1 \2 to \1", ir))
    run([tools["llvm-cbe"], work / "module.ll", "-o", work / "module.c"], timeout=300)
    run([tools["wcc"], "-0", "-ms", "-os", "-s", "-zl", "-zq", "-x", "-w0", f"-i={HERE / 'include'}",
         f"-fi={HERE / 'watcom.h'}", f"-fo={work / 'module.obj'}", work / "module.c"])
    defines = [f"-d{definition}" for definition in arguments.define]
    run([tools["wasm"], "-zq", "-0", f"-dPROGRAM_NAME='{arguments.name}'", *defines,
         f"-fo={work / 'start.obj'}", HERE / "start.asm"])
    run([tools["wasm"], "-zq", "-0", f"-fo={work / 'runtime.obj'}", HERE / "runtime.asm"])
    map_file = output.with_name(output.name + ".map")
    run([tools["wlink"], "option", "quiet", "format", "dos", "com", "option", f"map={map_file}",
         "name", output, "file", work / "start.obj", "file", work / "module.obj", "file", work / "runtime.obj"])

    size = output.stat().st_size
    if size > MOST_BYTES:
        output.unlink()
        sys.exit(f"link.py: {output.name} is {size} bytes: a .COM program must fit in {MOST_BYTES}")
    found = segments(map_file.read_text())
    end, _ = found["_BSSEND"]
    if end > 0x10000 - STACK_BYTES:
        output.unlink()
        sys.exit(f"link.py: {output.name}'s data ends at {end:#x}: no room left for the stack")


if __name__ == "__main__":
    main()
