#!/usr/bin/env python3
"""Measures the encoding check against real texts: what a built program
refuses as UTF-16 or UTF-32 text, and what it lets through.

    python3 bench/encoding_survey.py [--build build/release] [--root /usr] [--no-files]

- CP437 box drawing, as DOS documents begin: rules of every byte B0 to DF
  at 16, 40, 64 and 79 columns, each the first line before a title, and
  frames of 20 to 79 columns in the four styles (single, double, and the
  two mixed). None may be refused.
- The manual pages of every language under ROOT/share/man, as a window
  of a few lines of prose from the middle of each page, written in UTF-8,
  in the legacy code pages of the language (those that hold the window
  whole), and as UTF-16LE, UTF-16BE, UTF-32LE and UTF-32BE without a mark.
  None in UTF-8 or a code page may be refused; every UTF-32 window must
  be; so must every UTF-16 window with a character below U+0080 among the
  code units judged. One without any cannot be told from double-byte
  text, and is counted apart.
- The same windows in UTF-8 and their code pages, with one NUL put in
  place of a byte of the first 64 (at a seeded random place): text with a
  stray NUL, which should pass too, but cannot always be told from UTF-16
  beside it. Counted apart, as a measure.
- Every regular file under ROOT, as its first 64 bytes (all the check
  looks at): the count refused, and each refused file with what the
  program said. 8-bit text must never be among them. (--no-files leaves
  this out; it takes the longest.)
"""
import argparse
import concurrent.futures
import gzip
import os
import pathlib
import random
import subprocess
import sys

LOOK = 64
WINDOW_LINES = 4

# The legacy code pages of each language's texts: DOS, Windows, ISO and
# the Unix ones. A window counts for each of them that holds it whole.
WESTERN = ("cp437", "cp850", "cp1252", "iso8859-1", "iso8859-15")
CENTRAL = ("cp852", "cp1250", "iso8859-2")
CYRILLIC = ("cp866", "cp855", "cp1251", "koi8-r", "iso8859-5")
CODE_PAGES = {
    **{lang: WESTERN for lang in ("da", "de", "es", "fi", "fr", "id", "it", "nl", "pt", "pt_BR", "sv", "ca", "eu", "gl")},
    **{lang: CENTRAL for lang in ("cs", "hr", "hu", "pl", "sk", "sl")},
    "ro": CENTRAL + ("iso8859-16",),
    "sr": CYRILLIC + CENTRAL,
    "ru": CYRILLIC,
    "uk": ("koi8-u", "cp1251", "cp866", "cp855", "iso8859-5"),
    "be": ("cp1251", "cp866", "koi8-u", "iso8859-5"),
    "bg": ("cp1251", "cp866", "cp855", "iso8859-5"),
    "mk": ("cp1251", "cp855", "iso8859-5"),
    "tr": ("cp857", "cp1254", "iso8859-9"),
    "el": ("cp737", "cp869", "cp1253", "iso8859-7"),
    "ja": ("shift_jis", "euc_jp"),
    "zh_CN": ("gbk", "gb18030"),
    "zh_TW": ("big5",),
    "ko": ("euc_kr",),
}
UNICODE = ("utf-16-le", "utf-16-be", "utf-32-le", "utf-32-be")


def refused(program, data):
    """What the program says of input `data`, if it refuses it."""
    run = subprocess.run([program], input=data, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    said = run.stderr.decode(errors="replace")
    return said.strip() if run.returncode == 1 and "input is UTF-" in said else None


def box_drawing():
    """(kind, text) of CP437 rules and frames, CR LF lines as DOS has them."""
    for byte in range(0xB0, 0xE0):
        for columns in (16, 40, 64, 79):
            yield "rule", bytes([byte]) * columns + b"\r\nTitle\r\n"
    styles = ((0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9), (0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC),
              (0xD6, 0xC4, 0xB7, 0xBA, 0xD3, 0xBD), (0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE))
    for top_left, across, top_right, down, bottom_left, bottom_right in styles:
        for columns in range(20, 80):
            inner = columns - 2
            yield "frame", (bytes([top_left]) + bytes([across]) * inner + bytes([top_right]) + b"\r\n" +
                            bytes([down]) + b" Title".ljust(inner) + bytes([down]) + b"\r\n" +
                            bytes([bottom_left]) + bytes([across]) * inner + bytes([bottom_right]) + b"\r\n")


def page_texts(root):
    """(language, text) of every manual page of another language than English."""
    base = pathlib.Path(root) / "share" / "man"
    if not base.is_dir():
        return
    for language in sorted(p.name for p in base.iterdir() if p.is_dir() and not p.name.startswith("man")):
        for path in sorted((base / language).rglob("*")):
            if not path.is_file():
                continue
            try:
                raw = gzip.open(path).read() if path.suffix == ".gz" else path.read_bytes()
                yield language, raw.decode("utf-8")
            except (OSError, UnicodeDecodeError, EOFError, gzip.BadGzipFile):
                continue


def window(text):
    """A few lines of prose from the middle of a page's source: no
    requests, no comments, no empty lines."""
    prose = [line for line in text.splitlines()
             if line.strip() and not line.startswith((".", "'", '\\"'))]
    middle = len(prose) // 2
    lines = prose[middle:middle + WINDOW_LINES]
    return "".join(line + "\n" for line in lines) if lines else None


def told(text):
    """Whether UTF-16 of `text` has a character below U+0080 among the
    code units judged, and so can be told from double-byte text."""
    units = text.encode("utf-16-le")[:LOOK]
    return any(units[i + 1] == 0 and units[i] < 0x80 for i in range(0, len(units) - 1, 2))


def runs_of_pages(root):
    """(language, group, encoding, bytes, must_refuse) of each window."""
    for language, text in page_texts(root):
        text = window(text)
        if text is None:
            continue
        yield language, "UTF-8", "utf-8", text.encode("utf-8"), False
        for code_page in CODE_PAGES.get(language, ()):
            try:
                yield language, "code pages", code_page, text.encode(code_page), False
            except UnicodeEncodeError:
                continue
        for codec in UNICODE:
            if codec.startswith("utf-32"):
                group, must = "UTF-32", True
            elif told(text):
                group, must = "UTF-16", True
            else:
                group, must = "UTF-16, nothing below U+0080", None
            yield language, group, codec, text.encode(codec), must


def files_under(root):
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path):
                yield path


def head_of(path):
    try:
        with open(path, "rb") as source:
            return source.read(LOOK)
    except OSError:
        return None


def table(title, rows, groups):
    """Prints rows {name: {group: [refused, of]}} as a Markdown table."""
    print(f"### {title}: refused of all\n")
    print("| | " + " | ".join(groups) + " |")
    print("|---|" + "---:|" * len(groups))
    totals = {g: [0, 0] for g in groups}
    for name, row in rows.items():
        cells = []
        for g in groups:
            hit, of = row.get(g, [0, 0])
            cells.append(f"{hit} of {of}" if of else "")
            totals[g][0] += hit
            totals[g][1] += of
        print(f"| {name} | " + " | ".join(cells) + " |")
    print("| all | " + " | ".join(f"{totals[g][0]} of {totals[g][1]}" for g in groups) + " |\n")
    return totals


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--root", default="/usr")
    parser.add_argument("--no-files", action="store_true", help="leave out the files under ROOT")
    args = parser.parse_args()
    program = str(pathlib.Path(args.build) / "trimtail" / "trimtail")
    wrong = 0
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        boxes = list(box_drawing())
        said = list(pool.map(lambda run: refused(program, run[1]), boxes))
        rows = {}
        for (kind, _), line in zip(boxes, said):
            cell = rows.setdefault(f"CP437 {kind}s", {}).setdefault("CP437", [0, 0])
            cell[0] += 1 if line else 0
            cell[1] += 1
        wrong += table("CP437 box drawing", rows, ("CP437",))["CP437"][0]

        runs = list(runs_of_pages(args.root))
        said = list(pool.map(lambda run: refused(program, run[3]), runs))
        groups = ("UTF-8", "code pages", "UTF-16", "UTF-32", "UTF-16, nothing below U+0080")
        rows, by_code = {}, {}
        for (language, group, codec, _, must), line in zip(runs, said):
            for cell in (rows.setdefault(language, {}).setdefault(group, [0, 0]),
                         by_code.setdefault(codec, {}).setdefault(group, [0, 0])):
                cell[0] += 1 if line else 0
                cell[1] += 1
            if must is not None and must != bool(line):
                wrong += 1
        table(f"Windows of the manual pages under {args.root}/share/man, by language", rows, groups)
        table("The same windows, by encoding", by_code, groups)

        place = random.Random(2027)
        stray = []
        for language, group, codec, data, _ in runs:
            if group in ("UTF-8", "code pages"):
                at = place.randrange(min(LOOK, len(data)))
                stray.append((codec, data[:at] + b"\0" + data[at + 1:]))
        said = list(pool.map(lambda run: refused(program, run[1]), stray))
        rows = {}
        for (codec, _), line in zip(stray, said):
            cell = rows.setdefault(codec, {}).setdefault("a stray NUL", [0, 0])
            cell[0] += 1 if line else 0
            cell[1] += 1
        table("The windows in UTF-8 and their code pages with a stray NUL, by encoding", rows, ("a stray NUL",))

        if not args.no_files:
            paths = list(files_under(args.root))
            heads = list(pool.map(head_of, paths))
            checked = [(p, h) for p, h in zip(paths, heads) if h is not None]
            said = list(pool.map(lambda item: refused(program, item[1]), checked))
            hits = [(p, s) for (p, _), s in zip(checked, said) if s]
            print(f"### Files under {args.root}: {len(hits)} of {len(checked)} refused\n")
            for path, line in hits:
                print(f"- `{path}`: {line.split(': ', 1)[1].split(';')[0]}")
            print()
    print(f"Texts refused and Unicode let through where it can be told: {wrong}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
