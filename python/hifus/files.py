"""The files of a hifus run read back exactly as printed, for the package,
hifus-plot and tools/validate alike: pure Python (standard library only), so
that it serves without the compiled core too.

read_run(folder) gives XSECOUT.DAT, Deff.DAT and POTENTIAL.DAT (and
hifus-summary.csv where the run wrote one), each value a Printed (its float and
its text as printed). Anything that is not a run's file raises InputError, a
ValueError whose text names the file and, where it has one, the line.
"""

import csv
import io
import math
import os
import re
import shutil
import stat
import tempfile
from typing import NamedTuple

SUMMARY_NAME = "hifus-summary.csv"
FILE_NAMES = ("XSECOUT.DAT", "Deff.DAT", "POTENTIAL.DAT")

EQUALS_LINE = "=" * 54
XSEC_PARAMETERS = "R0,       B0,        hw,       f,        gamma"
XSEC_COLUMNS = "Ecm (MeV),       Sigfus,   Sigfus(gamma=1),      Sigel,      Sigqel"
XSEC_HEADER_LINES = 6
DEFF_HEADING = "effective weight function: D_eff,   D_1,   D_2"
DEFF_BM = "Mean value of barrier by Deff: Bm = "
DEFF_BMP = "Most probable barrier height : Bmp= "
POTENTIAL_COLUMNS = "R(fm),     Vprox,      Vmws,       Vbass"
POTENTIAL_ROWS = 160

# The energy grid ends within one step (0.1 MeV) below 1.3*B0; B0 is printed
# with four decimals, so its rounding allows 1.3 * 0.00005 MeV more. 1.3 and
# 0.1 are the model's (src/model/model_parameters.hpp), written here for the
# same reason as GAUSSIAN_NORM.
HIGHEST_ENERGY_FACTOR = 1.3
ENERGY_STEP = 0.1
B0_ROUNDING_SLACK = 1.3 * 0.00005 + 1e-9


try:  # in the package, hifus.HifusError; hifus-plot's own copy of this file has no compiled core beside it
    from ._core import HifusError as _InputBase
except ImportError:
    _InputBase = ValueError


class InputError(_InputBase):
    """What is wrong with one input file, as one line."""

    def __init__(self, path, message):
        super().__init__(f"{path}: {message}")


class Printed(NamedTuple):
    """A number of a file: its value and its text exactly as printed."""
    value: float
    text: str


class Reaction(NamedTuple):
    A1: str
    symbol1: str
    A2: str
    symbol2: str

    def plain(self):
        return f"{self.A1}{self.symbol1} + {self.A2}{self.symbol2}"

    def typeset(self):
        return f"^{{{self.A1}}}{self.symbol1} + ^{{{self.A2}}}{self.symbol2}"


# A fixed-point field as written: optional minus, digits around a point.
FIXED_NUMBER = re.compile(r"-?(\d+\.\d*|\.\d+)")
NON_FINITE = {"NaN": math.nan, "Infinity": math.inf, "-Infinity": -math.inf, "Inf": math.inf, "-Inf": -math.inf}


# The largest file hifus writes is about 1.3 MB (XSECOUT.DAT at the highest possible barrier); anything much
# larger is not a run's output and would only exhaust memory.
MAX_INPUT_BYTES = 16 * 1024 * 1024

FILE_KINDS = ((stat.S_ISFIFO, "a FIFO"), (stat.S_ISCHR, "a character device"), (stat.S_ISBLK, "a block device"),
              (stat.S_ISSOCK, "a socket"))


def read_bytes(path):
    """The content of a regular file of at most MAX_INPUT_BYTES; anything else is refused before it is read."""
    try:
        # Non-blocking, so that a FIFO in the file's place cannot hang the open.
        descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    except FileNotFoundError:
        raise InputError(path, "no such file") from None
    except OSError as error:
        raise InputError(path, f"cannot be read: {error.strerror}") from None
    with os.fdopen(descriptor, "rb") as file:
        try:
            mode = os.fstat(descriptor).st_mode
            if stat.S_ISDIR(mode):
                raise InputError(path, "is a directory, not a file")
            if not stat.S_ISREG(mode):
                kind = next((name for test, name in FILE_KINDS if test(mode)), "of an unknown kind")
                raise InputError(path, f"is {kind}, not a regular file")
            data = file.read(MAX_INPUT_BYTES + 1)
        except OSError as error:
            raise InputError(path, f"cannot be read: {error.strerror}") from None
    if len(data) > MAX_INPUT_BYTES:
        raise InputError(path, f"is larger than {MAX_INPUT_BYTES >> 20} MiB: not a file of a hifus run")
    return data


# The longest line of a run's file is 75 characters; a longer one is no such file, and its text is never
# carried whole into a message.
MAX_LINE_LENGTH = 4096


def read_lines(path, data=None):
    """The lines of a text file without line ends (LF or CRLF) and trailing blanks; blank lines at the end dropped.
    `data` is the file's content when it has been read already."""
    if data is None:
        data = read_bytes(path)
    lines = [line.rstrip() for line in data.decode("latin-1").split("\n")]
    for number, line in enumerate(lines, start=1):
        if len(line) > MAX_LINE_LENGTH:
            raise InputError(path, f"line {number} is longer than {MAX_LINE_LENGTH} characters: "
                                   f"not a file of a hifus run")
    while lines and not lines[-1]:
        lines.pop()
    if not lines:
        raise InputError(path, "is empty")
    return lines


def printable(text, limit=40):
    """Text of a file fit for a one-line message: bytes outside printable ASCII and the backslash escaped, at most
    `limit` characters and then '...'."""
    shown = ""
    for character in text:
        code = ord(character)
        piece = "\\\\" if character == "\\" else character if 0x20 <= code < 0x7f else f"\\x{code:02x}"
        if len(shown) + len(piece) > limit:
            return shown + "..."
        shown += piece
    return shown


def parse_number(path, line_number, text, name):
    if text in NON_FINITE:
        return Printed(NON_FINITE[text], text)
    if text and set(text) == {"*"}:  # a value too wide for its field
        return Printed(math.nan, text)
    if not FIXED_NUMBER.fullmatch(text):
        raise InputError(path, f"line {line_number}: {name} '{printable(text)}' is not a number")
    return Printed(float(text), text)


def cut_short(lines, index, expected_length):
    """A last line shorter than its layout: the file ends inside it."""
    return index == len(lines) - 1 and len(lines[index]) < expected_length


def parse_fields(path, lines, index, names, width, start=0):
    """Fixed-width fields of line `index` (0-based) from column `start` on, one per name."""
    line = lines[index]
    expected = start + len(names) * width
    if len(line) != expected:
        if cut_short(lines, index, expected):
            raise InputError(path, f"truncated: line {index + 1} is cut short "
                                   f"({len(line)} of {expected} characters)")
        raise InputError(path, f"line {index + 1}: expected {len(names)} fields of {width} characters"
                               + (f" after '{line[:start].strip()}'" if start else "")
                               + f", found {len(line) - start} characters")
    return tuple(parse_number(path, index + 1, line[start + k * width:start + (k + 1) * width].strip(), name)
                 for k, name in enumerate(names))


def expect_text(path, lines, index, text):
    line = lines[index].strip()
    if line != text:
        if index == len(lines) - 1 and line and text.startswith(line):
            raise InputError(path, f"truncated: line {index + 1} is cut short")
        raise InputError(path, f"line {index + 1}: expected '{text}'")


def parse_labelled(path, lines, index, label, name, width):
    """A literal label followed by one field, as in the summary of Deff.DAT."""
    line = lines[index]
    if not line.startswith(label):
        if cut_short(lines, index, len(label)) and label.startswith(line):
            raise InputError(path, f"truncated: line {index + 1} is cut short")
        raise InputError(path, f"line {index + 1}: expected '{label.strip()}' and a value")
    return parse_fields(path, lines, index, (name,), width, start=len(label))[0]


REACTION_RECORD = re.compile(r" *(\d+) ([A-Z][a-z]?) ?\+ *(\d+) ([A-Z][a-z]?)")


def parse_reaction(path, lines):
    match = REACTION_RECORD.fullmatch(lines[0])
    if not match:
        raise InputError(path, "line 1: expected the reaction, as in '16 O + 208 Pb'")
    return Reaction(*match.groups())


def read_xsecout(path, require_rows=True, data=None):
    lines = read_lines(path, data)
    if len(lines) < XSEC_HEADER_LINES:
        raise InputError(path, f"truncated: {len(lines)} of its {XSEC_HEADER_LINES} header lines, no data row")
    reaction = parse_reaction(path, lines)
    expect_text(path, lines, 1, EQUALS_LINE)
    expect_text(path, lines, 2, XSEC_PARAMETERS)
    parameters = parse_fields(path, lines, 3, ("R0", "B0", "hw", "f", "gamma"), 10)
    expect_text(path, lines, 4, EQUALS_LINE)
    expect_text(path, lines, 5, XSEC_COLUMNS)
    names = ("Ecm", "Sigfus", "Sigfus(gamma=1)", "Sigel", "Sigqel")
    rows = [parse_fields(path, lines, index, names, 15) for index in range(XSEC_HEADER_LINES, len(lines))]
    if not rows:
        if require_rows:
            raise InputError(path, "truncated: no data row after the header")
        return {"reaction": reaction, "R0": parameters[0], "B0": parameters[1], "hw": parameters[2],
                "f": parameters[3], "gamma": parameters[4], "rows": rows}

    B0 = parameters[1]
    if not math.isfinite(B0.value):
        raise InputError(path, f"line 4: B0 is '{B0.text}', not a barrier height")
    previous = -math.inf
    for index, row in enumerate(rows, start=XSEC_HEADER_LINES + 1):
        if not row[0].value > previous:
            raise InputError(path, f"line {index}: Ecm '{row[0].text}' does not follow the energy before it")
        previous = row[0].value
    highest = HIGHEST_ENERGY_FACTOR * B0.value
    if rows[-1][0].value < highest - ENERGY_STEP - B0_ROUNDING_SLACK:
        raise InputError(path, f"truncated: the energies end at {rows[-1][0].text} MeV, "
                               f"more than one step short of 1.3*B0 = {highest:.4f} MeV")
    return {"reaction": reaction, "R0": parameters[0], "B0": B0, "hw": parameters[2], "f": parameters[3],
            "gamma": parameters[4], "rows": rows}


def read_deff(path, require_rows=True, data=None):
    lines = read_lines(path, data)
    expect_text(path, lines, 0, DEFF_HEADING)
    rows = []
    index = 1
    while index < len(lines) and lines[index].strip() != EQUALS_LINE:
        rows.append(parse_fields(path, lines, index, ("B", "D_eff", "D_1", "D_2"), 12))
        index += 1
    if index == len(lines):
        raise InputError(path, "truncated: no summary (Bm, Bmp) after the table")
    if index + 1 == len(lines):
        raise InputError(path, "truncated: the summary ends before its Bm line")
    Bm = parse_labelled(path, lines, index + 1, DEFF_BM, "Bm", 12)
    if index + 2 == len(lines):
        raise InputError(path, "truncated: the summary ends before its Bmp line")
    Bmp = parse_labelled(path, lines, index + 2, DEFF_BMP, "Bmp", 12)
    if index + 3 < len(lines):
        raise InputError(path, f"line {index + 4}: unexpected text after the summary")
    if not rows and require_rows:
        raise InputError(path, "no table rows before the summary")
    return {"Bm": Bm, "Bmp": Bmp, "rows": rows}


def read_potential(path, data=None):
    lines = read_lines(path, data)
    if len(lines) < 2:
        raise InputError(path, f"truncated: no column heading and none of its {POTENTIAL_ROWS} rows")
    reaction = parse_reaction(path, lines)
    expect_text(path, lines, 1, POTENTIAL_COLUMNS)
    rows = [parse_fields(path, lines, index, ("r", "Vprox", "Vmws", "Vbass"), 12)
            for index in range(2, min(len(lines), 2 + POTENTIAL_ROWS))]
    if len(rows) < POTENTIAL_ROWS:
        raise InputError(path, f"truncated: {len(rows)} of its {POTENTIAL_ROWS} rows")
    if len(lines) > 2 + POTENTIAL_ROWS:
        raise InputError(path, f"line {3 + POTENTIAL_ROWS}: unexpected text after the {POTENTIAL_ROWS} rows")
    for index, row in enumerate(rows, start=3):
        if not math.isfinite(row[0].value):
            raise InputError(path, f"line {index}: r '{row[0].text}' is not a distance")
    return {"reaction": reaction, "rows": rows}


def file_path(directory, name):
    return name if directory == "." else os.path.join(directory, name)


# The first row of Deff.DAT lies at Bc2 - 3W with W = (1 - f) B0 and Bc2 = f B0 + W/2, that is at
# B0 (f - 2.5 (1 - f)); B0 and f are printed with four decimals, the row with six.
def deff_start(B0, f):
    return B0 * (f - 2.5 * (1 - f))


def deff_start_tolerance(B0):
    return 5e-5 * (1 + 3.5 * abs(B0)) + 1e-6


# D_1 of Deff.DAT, a Gaussian of the run's gamma: D_1(B) = exp(-gamma (B - Bc1)^2 / S1) sqrt(gamma) / N1 with
# W = B0 - f B0, Bc1 = f B0 + W/4, S1 = (W/2)^2 and N1 = 2 sqrt(pi) W/4. B0, f and gamma are printed with four
# decimals and D_1 with six: above a barrier of 1 MeV their rounding moves D_1 by less than 1e-4 (4e-5 at most
# in the golden runs), so 0.2 % tells a gamma 0.4 % away.
# 2 sqrt(pi) as the model holds it (kGaussianNorm of src/xsec/barrier_distribution.cpp, the same double): this
# file is installed alone for hifus-plot and cannot import the compiled module to read it.
GAUSSIAN_NORM = 3.5449076166207742
D1_TOLERANCE = 2e-3
D1_LOWEST_B0 = 1.0


def d1_of(B, B0, f, gamma):
    W = B0 - f * B0
    d = B - (f * B0 + 0.25 * W)
    return math.exp(-(gamma * d * d) / (0.5 * W) ** 2) * math.sqrt(gamma) / (GAUSSIAN_NORM * 0.25 * W)


def check_gamma(xsec_path, xsecout, deff):
    """Deff.DAT's D_1 must be that of XSECOUT.DAT's gamma: else they are two runs' files."""
    B0, f, gamma = xsecout["B0"].value, xsecout["f"].value, xsecout["gamma"].value
    if not deff["rows"] or not all(math.isfinite(v) for v in (B0, f, gamma)) or not (gamma > 0 and B0 >= D1_LOWEST_B0 and B0 > f * B0):
        return
    B, D1 = max(((row[0].value, row[2].value) for row in deff["rows"]), key=lambda pair: pair[1])
    if not (math.isfinite(B) and math.isfinite(D1) and D1 > 1e-3):
        return
    expected = d1_of(B, B0, f, gamma)
    if not abs(D1 - expected) <= D1_TOLERANCE * expected:
        # The gamma of Deff.DAT: D_1 = sqrt(gamma) / N1 exp(-gamma d^2 / S1) solved by iteration, which
        # converges at once since B lies within half a step of the peak.
        W = B0 - f * B0
        d2 = (B - (f * B0 + 0.25 * W)) ** 2 / (0.5 * W) ** 2
        seen = 1.0
        for _ in range(50):
            seen = (D1 * GAUSSIAN_NORM * 0.25 * W) ** 2 * math.exp(min(2 * seen * d2, 50.0))
        raise InputError(xsec_path, f"gamma = {xsecout['gamma'].text} but the D_1 of Deff.DAT is that of "
                                    f"gamma = {seen:.2f} (its largest value, {D1:.6f} at {B:.4f} MeV, would be "
                                    f"{expected:.6f}): files of two runs")


def read_run(directory, require_rows=True):
    """The run in `directory`. With require_rows=False a run of fewer than two
    energies (no Deff.DAT table, perhaps no XSECOUT.DAT row) is read too.
    Files of two runs (another reaction, another barrier) are refused. Each
    file is read once: "texts" holds the bytes that were parsed."""
    texts = {}
    paths = {name: file_path(directory, name) for name in FILE_NAMES}
    for name in FILE_NAMES:
        texts[name] = read_bytes(paths[name])
    xsecout = read_xsecout(paths["XSECOUT.DAT"], require_rows, texts["XSECOUT.DAT"])
    deff = read_deff(paths["Deff.DAT"], require_rows, texts["Deff.DAT"])
    potential = read_potential(paths["POTENTIAL.DAT"], texts["POTENTIAL.DAT"])
    if potential["reaction"] != xsecout["reaction"]:
        raise InputError(paths["POTENTIAL.DAT"], f"reaction {potential['reaction'].plain()} differs from "
                                                 f"{xsecout['reaction'].plain()} in XSECOUT.DAT: files of two runs")
    B0, f = xsecout["B0"].value, xsecout["f"].value
    if deff["rows"] and math.isfinite(B0) and math.isfinite(f):
        first = deff["rows"][0][0].value
        if not abs(first - deff_start(B0, f)) <= deff_start_tolerance(B0):
            raise InputError(paths["Deff.DAT"], f"its barriers start at {deff['rows'][0][0].text} MeV, not at "
                                                f"{deff_start(B0, f):.4f} MeV as for B0 = {xsecout['B0'].text} in "
                                                f"XSECOUT.DAT: files of two runs")
    check_gamma(paths["XSECOUT.DAT"], xsecout, deff)
    summary_path = file_path(directory, SUMMARY_NAME)
    summary, summary_bytes = read_summary_bytes(summary_path, xsecout["reaction"])
    if summary is not None:
        texts[SUMMARY_NAME] = summary_bytes
        check_summary(summary_path, summary, xsecout, deff)
    return {"xsecout": xsecout, "deff": deff, "potential": potential, "summary": summary, "texts": texts}


def check_summary(path, summary, xsecout, deff):
    """The summary's values must print as the files print them: else it is another run's."""
    printed = (("B0", xsecout["B0"], 4), ("R0", xsecout["R0"], 4), ("hw", xsecout["hw"], 4),
               ("Bm", deff["Bm"], 4), ("Bmp", deff["Bmp"], 4))
    for column, value, decimals in printed:
        text = (summary.get(column) or "").strip()
        if not text or not math.isfinite(value.value):
            continue
        try:
            number = float(text)
        except ValueError:
            raise InputError(path, f"{column} = '{printable(text)}' is not a number") from None
        if f"{number:.{decimals}f}" != f"{value.value:.{decimals}f}":
            source = "Deff.DAT" if column in ("Bm", "Bmp") else "XSECOUT.DAT"
            raise InputError(path, f"{column} = {printable(text)} differs from {value.text.strip()} in {source}: "
                                   f"files of two runs")


SUMMARY_NAME = "hifus-summary.csv"


def read_summary(path, reaction):
    """The one row of hifus-summary.csv, or None for a run that wrote none."""
    return read_summary_bytes(path, reaction)[0]


def read_summary_bytes(path, reaction):
    """The one row of hifus-summary.csv and the bytes it was read from; (None, None) for a run that wrote none."""
    if not os.path.lexists(path):
        return None, None
    data = read_bytes(path)
    text = data.decode("ascii", errors="replace")
    try:
        rows = list(csv.DictReader(io.StringIO(text, newline="")))
    except csv.Error as error:
        raise InputError(path, f"not a summary of a hifus run: {error}") from None
    if len(rows) != 1:
        raise InputError(path, f"expected a header and one row of values, found {len(rows)} rows")
    row = rows[0]
    if row.get("reaction") != f"{reaction.A1}{reaction.symbol1}+{reaction.A2}{reaction.symbol2}":
        raise InputError(path, f"reaction {printable(row.get('reaction') or '')} differs from "
                               f"{reaction.plain()} in XSECOUT.DAT: files of two runs")
    return row, data


CC_NAME = "hifus-cc.csv"
CC_COLUMNS = ("E", "sigma_fus", "sigma_bare", "mean_l", "D_fus", "D_bare")


def read_cc(directory):
    """hifus-cc.csv in `directory`: its comment lines (the run's description, from "hifus-cc VERSION: REACTION",
    then the units), then one tuple of Printed per energy in the order of CC_COLUMNS; an empty D (no three-point
    difference at that energy) is NaN with the text "". "reaction" is the run's reaction, "" when the file does
    not name it."""
    path = file_path(directory, CC_NAME)
    text = read_bytes(path).decode("latin-1")
    lines = text.replace("\r\n", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    comments = 0
    while comments < len(lines) and lines[comments].startswith("#"):
        comments += 1
    if comments == 0 or len(lines) < comments + 2 or lines[comments] != ",".join(CC_COLUMNS):
        raise InputError(path, f"not a hifus-cc.csv: expected comment lines, the heading {','.join(CC_COLUMNS)} "
                               "and at least one row")
    rows = []
    for number, line in enumerate(lines[comments + 1:], start=comments + 2):
        fields = line.split(",")
        if len(fields) != len(CC_COLUMNS):
            raise InputError(path, f"line {number}: {len(fields)} fields, expected {len(CC_COLUMNS)}")
        row = []
        for column, field in zip(CC_COLUMNS, fields):
            if field == "" and column.startswith("D_"):
                row.append(Printed(math.nan, ""))
                continue
            try:
                value = float(field)
            except ValueError:
                raise InputError(path, f"line {number}: {column} is not a number: '{printable(field)}'") from None
            if not math.isfinite(value):
                raise InputError(path, f"line {number}: {column} is not a number: '{printable(field)}'")
            row.append(Printed(value, field))
        rows.append(tuple(row))
    first = lines[0][1:].strip()
    reaction = first.split(": ", 1)[1] if first.startswith("hifus-cc ") and ": " in first else ""
    return {"comment": lines[comments - 1], "comments": lines[:comments], "reaction": reaction, "rows": rows}


# --- replacing a folder's outputs as one set (hifus-plot's figures, the workbench's report) ---------------------

class ReplaceError(OSError):
    """An output that could not be put in place; the folder holds its previous set."""


def _written_in_place(target):
    """A device, FIFO or socket at an output's name is written like a shell redirection, never replaced."""
    try:
        mode = os.lstat(target).st_mode
    except FileNotFoundError:
        return False
    return not (stat.S_ISREG(mode) or stat.S_ISLNK(mode) or stat.S_ISDIR(mode))


def _write_in_place(source, target):
    try:
        with open(source, "rb") as new, open(target, "wb") as special:
            shutil.copyfileobj(new, special)
    except OSError as error:
        raise ReplaceError(f"{target}: cannot write it: {error.strerror}") from None


def _keep_copy(target, backup):
    """Keeps the file at `target` reachable as `backup` while it stays in place."""
    try:
        os.link(target, backup, follow_symlinks=False)
    except OSError:
        shutil.copy2(target, backup, follow_symlinks=False)


def replace_as_set(work, directory, outputs):
    """Moves the files ``outputs`` from the folder ``work`` (beside ``directory``, so that renames are atomic)
    over those of ``directory`` as one step: if any cannot be moved, every file already replaced gets its old
    file back (a set of outputs from two runs would mislead) and the new ones are dropped. Raises ReplaceError.
    A device, FIFO or socket at an output's name is written in place, like a shell redirection."""
    targets = [os.path.join(directory, name) for name in outputs]
    for target in targets:
        if os.path.isdir(target) and not os.path.islink(target):
            raise ReplaceError(f"{target}: cannot replace it: it is a directory")
    in_place = [_written_in_place(target) for target in targets]
    for name, target, special in zip(outputs, targets, in_place):
        if special:
            _write_in_place(os.path.join(work, name), target)
    backups = os.path.join(work, "previous")
    os.mkdir(backups)
    replaced = []  # (target, its backup or None where there was no file)
    for name, target, special in zip(outputs, targets, in_place):
        if special:
            continue
        try:
            backup = None
            if os.path.lexists(target):
                backup = os.path.join(backups, name)
                _keep_copy(target, backup)
            os.replace(os.path.join(work, name), target)
            replaced.append((target, backup))
        except OSError as error:
            problem = f"{target}: cannot replace it: {error.strerror}"
            for earlier, previous in reversed(replaced):
                try:
                    if previous is None:
                        os.remove(earlier)
                    else:
                        os.replace(previous, earlier)
                except OSError as restore_error:
                    problem += f"; {earlier} could not be restored: {restore_error.strerror}"
            raise ReplaceError(problem) from None


def write_as_set(directory, write, prefix=".hifus-"):
    """Calls write(work) with a new folder ``work`` beside ``directory`` (created if missing), which returns the
    names of the files it wrote there; those then replace the folder's files as one set (replace_as_set). The
    work folder is removed in every case. Returns the names."""
    os.makedirs(directory, exist_ok=True)
    work = tempfile.mkdtemp(prefix=prefix, dir=directory)
    try:
        names = write(work)
        replace_as_set(work, directory, names)
        return names
    finally:
        shutil.rmtree(work, ignore_errors=True)
