"""What a DOS build folder holds: the 386 build (the dos preset) or the
8086 build (dos8086), which the runners tell apart by the toolchain its
cache names."""
import pathlib


def is_8086(build):
    cache = pathlib.Path(build) / "CMakeCache.txt"
    return cache.exists() and "platform/dos/8086/toolchain.cmake" in cache.read_text()


def refusals(build):
    """The forced refusals built beside the programs (tests/dos/): DOS 1
    in both builds, a CPU before the 386 in the 386 build only."""
    return ["REFUSED1.COM"] if is_8086(build) else ["REFUSE86.COM", "REFUSED1.COM"]
