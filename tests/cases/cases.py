"""The table of end-to-end cases (programs.cases) and the reference models,
for the runners that take them to other systems: the Windows build under
Wine, the DOS build in DOSBox and under the FreeDOS kernel. Both come from
the suite's own C++ (tests/support/), through the command-line front end
that a build makes with them (tests/model/): the table is read and the
rules are modelled in one place."""
import json
import pathlib
import subprocess

ROOT = pathlib.Path(__file__).resolve().parents[2]
PROGRAM_LIST = ROOT / "programs.list"


def programs():
    """The program names, from programs.list, in its order."""
    return [line.strip() for line in PROGRAM_LIST.read_text().splitlines()
            if line.strip() and not line.startswith("#")]


def dos_name(program):
    """The program's .COM file: DOS names are 8.3."""
    return program.upper()[:8] + ".COM"


class Model:
    """The models of the DOS text-mode programs, as the build folder
    `build` has them (BUILD/model/filters_model), made first where the
    build has not made it yet."""

    def __init__(self, build):
        self.path = pathlib.Path(build) / "model" / "filters_model"
        if not self.path.exists():
            subprocess.run(["cmake", "--build", str(build), "--target", "filters_model"],
                           stdout=subprocess.DEVNULL, check=True)
        limits = json.loads(self._ask("limits"))
        # The characters of a line that trimtail keeps, and those that
        # cutlead cuts.
        self.kept = limits["kept"]
        self.lead = limits["lead"]

    def _ask(self, *command, data=b""):
        return subprocess.run([str(self.path), *command], input=data, stdout=subprocess.PIPE,
                              check=True).stdout

    def cases(self):
        """Every case: dicts with program, name, input, output (as the
        streams write it, CR LF for each line feed) and status."""
        rows = json.loads(self._ask("cases").decode("ascii"))
        for row in rows:
            row["input"] = row["input"].encode("latin-1")
            row["output"] = row["output"].encode("latin-1")
        return rows

    def output(self, program, data):
        """What `program` writes for `data`."""
        return self._ask("output", program, data=data)

    def notes(self, program, data):
        """What a run that is not refused says at its end of the input it
        left out, a line each with CR LF, for input read whole at once, as
        from a file."""
        return self._ask("notes", program, data=data)


def report(total, failures):
    """Prints each failure and "N passed, N failed"; the exit status."""
    for failure in failures:
        print("FAILED", failure)
    print(f"{total - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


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
