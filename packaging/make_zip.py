#!/usr/bin/env python3
"""Writes a ZIP that is the same byte for byte wherever, whenever and by
whomever it is made: its entries in sorted order, each stamped with the
time of SOURCE_DATE_EPOCH (as UTC), with mode 0644, or 0755 where the owner
may run the file, and with no owner, no extra fields and no other trace of
the machine or the folder it was made in.

    make_zip.py [--default-time T] OUT.zip FOLDER   the files and folders under FOLDER
    make_zip.py [--default-time T] --again ZIP      ZIP's own entries, written again

The time is SOURCE_DATE_EPOCH's, or else T (seconds since 1970); one of
them must be given. A ZIP cannot hold a time before 1980."""
import os
import pathlib
import stat
import sys
import time
import zipfile


SECONDS = None


def stamp():
    return max(time.gmtime(SECONDS)[:6], (1980, 1, 1, 0, 0, 0))


def entry(name, mode):
    info = zipfile.ZipInfo(name, stamp())
    info.create_system = 3  # Unix, so that the mode is read
    info.external_attr = mode << 16
    if name.endswith("/"):
        info.external_attr |= 0x10  # the MS-DOS folder bit
    else:
        info.compress_type = zipfile.ZIP_DEFLATED
    return info


def file_mode(executable):
    return stat.S_IFREG | (0o755 if executable else 0o644)


def write(out, entries):
    """entries: (name, executable, data or None for a folder)."""
    with zipfile.ZipFile(out, "w") as archive:
        for name, executable, data in sorted(entries):
            if data is None:
                archive.writestr(entry(name, stat.S_IFDIR | 0o755), b"")
            else:
                archive.writestr(entry(name, file_mode(executable)), data, compresslevel=9)


def from_folder(folder):
    root = pathlib.Path(folder)
    for path in sorted(root.rglob("*")):
        name = path.relative_to(root).as_posix()
        if path.is_dir():
            yield name + "/", False, None
        else:
            yield name, os.access(path, os.X_OK), path.read_bytes()


def from_zip(path):
    with zipfile.ZipFile(path) as archive:
        for info in archive.infolist():
            if info.is_dir():
                yield info.filename, False, None
            else:
                yield info.filename, (info.external_attr >> 16) & 0o100 != 0, archive.read(info)


def main():
    global SECONDS
    arguments = sys.argv[1:]
    default = None
    if arguments[:1] == ["--default-time"] and len(arguments) >= 2:
        default = arguments[1]
        arguments = arguments[2:]
    given = os.environ.get("SOURCE_DATE_EPOCH") or default
    if given is None or len(arguments) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    SECONDS = int(given)
    if arguments[0] == "--again":
        entries = list(from_zip(arguments[1]))
        write(arguments[1], entries)
    else:
        write(arguments[0], list(from_folder(arguments[1])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
