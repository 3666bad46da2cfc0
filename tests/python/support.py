"""Helpers of the Python module's tests: the real program run in a scratch
folder, and the program's fixed-field rendering, so that a value of the
module can be compared with the text the program prints for it."""

import math
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

BINARY = os.environ["HIFUS_BINARY"]
SOURCE_DIR = Path(os.environ["HIFUS_SOURCE_DIR"])
MASS_TABLE = SOURCE_DIR / "data" / "Mexcess95.dat"
FILES = ("XSECOUT.DAT", "Deff.DAT", "POTENTIAL.DAT")


class ProgramRun:
    """hifus run once on `line` in a folder of its own, with `masses` (a path)
    as its Mexcess95.dat."""

    def __init__(self, line, masses=MASS_TABLE):
        self._scratch = tempfile.TemporaryDirectory(prefix="hifus-py-")
        self.folder = Path(self._scratch.name)
        if masses is not None:
            shutil.copyfile(masses, self.folder / "Mexcess95.dat")
        done = subprocess.run([BINARY], input=line + "\n", capture_output=True, text=True,
                              cwd=self.folder, timeout=600)
        self.returncode = done.returncode
        self.stdout = done.stdout
        self.stderr = done.stderr
        self.files = {name: (self.folder / name).read_bytes()
                      for name in FILES if (self.folder / name).exists()}

    def error(self):
        """The program's one error line without its "hifus: " prefix."""
        lines = self.stderr.splitlines()
        assert len(lines) == 1 and lines[0].startswith("hifus: "), self.stderr
        return lines[0][len("hifus: "):]

    def close(self):
        self._scratch.cleanup()


def F(value, width, decimals):
    """Fw.d as the program writes it: the nearest rounding of the exact binary
    value, a leading zero only where it fits, asterisks where nothing fits;
    NaN, Infinity or Inf for values that are not finite."""
    if math.isnan(value):
        text = "NaN"
    elif math.isinf(value):
        text = "-Infinity" if value < 0 else "Infinity"
        if len(text) > width:
            text = "-Inf" if value < 0 else "Inf"
    else:
        text = f"{value:.{decimals}f}"
        if decimals == 0:
            text += "."
        if len(text) > width:
            zero = 1 if text[0] == "-" else 0
            if text[zero:zero + 2] == "0.":
                text = text[:zero] + text[zero + 1:]
    return text.rjust(width) if len(text) <= width else "*" * width


def I(value, width):
    text = str(int(value))
    return text.rjust(width) if len(text) <= width else "*" * width


def row(values, width, decimals):
    return "".join(F(v, width, decimals) for v in values)


def parsed(text):
    """A number as printed, back to a float (what hifus.read gives)."""
    text = text.strip()
    return math.nan if text.startswith("*") else float(text)
