"""What a DOS build folder holds: the 386 build (the dos preset) or the
8086 build (dos8086), which the runners tell apart by the toolchain its
cache names."""
import pathlib


def is_8086(build):
    cache = pathlib.Path(build) / "CMakeCache.txt"
    return cache.exists() and "platform/system/dos/8086/toolchain.cmake" in cache.read_text()


def position_inputs():
    """Files for POSITION.COM (CUTLEAD that then says where it left its
    input): a Ctrl-Z with text after it in the first read, and one past
    the first 24 KiB read. Each is left just past its Ctrl-Z: output, then
    "@ N" with N the Ctrl-Z's offset plus 1."""
    line = b"0123456789abcdefg a line\r\n"
    return {"POS1.IN": line * 50 + b"\x1a" + b"rest\r\n" * 50,
            "POS2.IN": line * 1500 + b"\x1a" + b"rest\r\n" * 50}


def position_output(model, data):
    """What POSITION.COM writes for `data`, by `model` (cases.Model)."""
    return model.output("cutlead", data) + b"@ %d\r\n" % (data.find(b"\x1a") + 1)


def refusals(build):
    """The forced refusals built beside the programs (tests/dos/): DOS 1
    in both builds, a CPU before the 386 in the 386 build only."""
    return ["REFUSED1.COM"] if is_8086(build) else ["REFUSE86.COM", "REFUSED1.COM"]
