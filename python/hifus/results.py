"""A run's numbers as a Result: computed by hifus.run and hifus.scan, or read
back from the files of a run; and the CSV of hifus-scan as an array."""

import csv
import os
from pathlib import Path

import numpy as np

from .files import FILE_NAMES, SUMMARY_NAME, read_run
from ._core import SUMMARY_HEADER, commit, csv_field, csv_number
from .errors import HifusError
from .fields import (COLUMNS, DEFF_DTYPE, ENERGIES_DTYPE, FIELDS, POTENTIAL_DTYPE, XSEC_DTYPE, field_table,
                     structured)
from .reactions import ATOMIC_NUMBERS, ELEMENT_SYMBOLS

__all__ = ["Result", "RunWarning", "read", "read_scan"]


class RunWarning(str):
    """One warning of a run: the text a person reads (the str itself, without
    "hifus: warning: ") and ``code``, the kind for programs (e.g.
    "mass-missing", "no-fit"; docs/structure.md lists them). A Result read
    from files without its JSON has the texts only: code is None there."""

    __slots__ = ("code",)

    def __new__(cls, text, code=None):
        warning = super().__new__(cls, text)
        warning.code = code
        return warning

    @property
    def text(self):
        return str(self)

    def __repr__(self):
        return f"RunWarning({str(self)!r}, code={self.code!r})"

    def __reduce__(self):
        return (RunWarning, (str(self), self.code))


def _composites(fields):
    """The tuples a Result carries beside the flat fields."""
    if fields.get("T1") is None:
        fields["reference"] = None
    else:
        fields["reference"] = (int(fields["T1"]), fields["Z1"], int(fields["T2"]), fields["Z2"])
    bmean = fields.get("Bmean_exp")
    fields["measured"] = None if bmean is None else (bmean, fields.get("Rfus_exp"))
    return fields


class Result:
    _SCALARS = tuple(field.name for field in FIELDS) + ("gamma_overridden", "reference", "measured", "warnings")
    __slots__ = _SCALARS + ("xsec", "deff", "potential", "folder", "_run", "_texts")

    def __init__(self, **fields):
        for name in self.__slots__:
            setattr(self, name, fields.get(name))
        if self.warnings is None:
            self.warnings = []

    @classmethod
    def from_core(cls, core_run):
        """The Result of a run of the compiled core (hifus.run and hifus.scan make them)."""
        fields = _composites(core_run.scalars())
        fields["warnings"] = [RunWarning(text, code) for code, text in fields["warnings"]]
        return cls(xsec=structured(core_run.xsec(), XSEC_DTYPE),
                   deff=structured(core_run.deff(), DEFF_DTYPE),
                   potential=structured(core_run.potential(), POTENTIAL_DTYPE),
                   _run=core_run, **fields)

    @property
    def reaction(self):
        """(A1, Z1, A2, Z2)."""
        return (self.A1, self.Z1, self.A2, self.Z2)

    def cross_sections(self, E, lab=None, gamma=None):
        """The four excitation-function columns at the energies E (MeV; a
        number or array-like of finite positive values).

        With lab=None (the default), E are centre-of-mass energies and the
        result is a structured array like ``xsec`` (E, sigfus, sigfus_gamma1 in
        mb, sigel, sigqel), one row per energy in the order given, computed by
        the formulas of the table's rows: at the table's own energies the
        values are the table's, bit for bit. The table scales sigel and sigqel
        to exactly 1 at its lowest energy; that holds here where E equals
        xsec['E'][0] exactly, and everywhere else both are the sums unscaled.
        ``gamma`` (lab=None only) replaces the run's width of D_1: the run
        with that gamma differs from this one only in its distribution.

        With lab=True (E laboratory energies of the projectile) or lab=False
        (E centre-of-mass energies), the result has the columns of the
        program's hifus-energies.csv (ENERGIES_DTYPE): Elab, Ecm, Estar = Ecm + Q
        (MeV), the four columns, and a note where Ecm lies outside
        0.65-1.3 B0. Ecm = Elab * M_T / (M_P + M_T), non-relativistic, with
        the nuclear masses A*u + D - Z*m_e from the run's mass table.

        Only for a computed Result (run or scan), not one read from files.
        """
        if self._run is None:
            raise HifusError("cross_sections needs a Result computed by hifus.run or hifus.scan; "
                             "the files of a run do not hold all that the formulas take")
        try:
            energies = np.asarray(E, dtype=np.float64).reshape(-1)
        except OverflowError:
            raise HifusError("energies must be finite and positive (MeV)") from None
        if not np.all(np.isfinite(energies)) or np.any(energies <= 0):
            raise HifusError("energies must be finite and positive (MeV)")
        if lab is None:
            return structured(self._run.cross_sections(energies, None if gamma is None else float(gamma)),
                              XSEC_DTYPE)
        if gamma is not None:
            raise HifusError("gamma is for centre-of-mass energies given as lab=None")
        values, notes = self._run.chosen_energies(energies, bool(lab))
        out = np.empty(len(notes), dtype=ENERGIES_DTYPE)
        for k, name in enumerate(ENERGIES_DTYPE.names[:7]):
            out[name] = values[:, k]
        out["note"] = notes
        return out

    def file_texts(self):
        """{file name: bytes} of the files the run writes, in the program's order."""
        if self._run is not None:
            return dict(self._run.render_files())
        texts = dict(self._texts)
        if SUMMARY_NAME not in texts:
            texts[SUMMARY_NAME] = self._summary_text().encode("ascii")
        return texts

    def _summary_text(self):
        """hifus-summary.csv for a Result read from files without one: the values it holds (as read, so
        mostly as printed), empty where it has none."""
        def cell(column):
            if column == "line":
                return "1"
            if column == "reaction":
                return (f"{int(self.A1)}{ELEMENT_SYMBOLS[int(self.Z1) - 1]}+"
                        f"{int(self.A2)}{ELEMENT_SYMBOLS[int(self.Z2) - 1]}")
            if column == "status":
                return "warning" if self.warnings else "ok"
            if column == "warnings":
                return csv_field("; ".join(self.warnings))
            field = COLUMNS.get(column)
            value = None if field is None else getattr(self, field.name)
            if value is None:
                return ""
            return csv_field(value) if field.text else csv_number(float(value))
        header = SUMMARY_HEADER
        return header + "\n" + ",".join(cell(c) for c in header.split(",")) + "\n"

    def to_json(self):
        """The run as one JSON text: every field of hifus.FIELDS by name (null
        where absent or not a finite number), their units, the warnings with
        their codes and the three tables. Only for a computed Result."""
        if self._run is None:
            raise HifusError("to_json needs a Result computed by hifus.run or hifus.scan")
        return self._run.json()

    def write(self, folder):
        """Writes XSECOUT.DAT, Deff.DAT, POTENTIAL.DAT and hifus-summary.csv into
        ``folder`` (created if missing), byte for byte as the program writes them, as one
        set: other files of the folder's previous run are replaced together or
        not at all. A Result read from files writes back the files it read; one
        read without a summary writes a summary of the values it holds, so that
        no summary of another run stays beside the files."""
        folder = os.fspath(folder)
        os.makedirs(folder, exist_ok=True)
        commit(folder, list(self.file_texts().items()))

    def __repr__(self):
        def show(v):
            return "None" if v is None else f"{v:.4f}"
        return (f"<hifus.Result {self.A1:g},{self.Z1:g} + {self.A2:g},{self.Z2:g}: "
                f"B0={show(self.B0)} MeV, gamma={show(self.gamma)}, {len(self.xsec)} energies"
                + (f", {len(self.warnings)} warnings>" if self.warnings else ">"))


Result.__doc__ = f"""One reaction computed by hifus.run or hifus.scan, or read back by hifus.read.

Scalars, one per entry of hifus.FIELDS (Python floats; names and labels
str; None where a run lacks them or a Result read from files does not hold them):

{field_table()}

Beside them:

    gamma_overridden  True when gamma was given to run/scan, False when the
                      reference-system rule (or its default 1) decided it
    reference  (T1, Z1, T2, Z2) of the reference system, or None
    measured   (Bmean_exp, Rfus_exp) of the measured barrier, or None
    warnings   the run's warnings (RunWarning: a str, the text, with .code)
    reaction   (A1, Z1, A2, Z2)

Tables (numpy structured arrays, one row per line of the file):

    xsec       XSECOUT.DAT: E (MeV, c.m.), sigfus, sigfus_gamma1 (mb), sigel,
               sigqel (dimensionless, exactly 1 at the lowest energy)
    deff       Deff.DAT: B (MeV), D_eff (normalised), D_1, D_2 (the Gaussians)
    potential  POTENTIAL.DAT: r (fm), Vprox, Vmws, Vbass (MeV)

    folder  the folder a read Result came from, None for a computed one
"""


def _array(rows, dtype):
    return np.array([tuple(field.value for field in row) for row in rows], dtype=dtype).reshape(-1)


def read(folder="."):
    """Reads the files of a run (XSECOUT.DAT, Deff.DAT, POTENTIAL.DAT) in
    ``folder`` back into a Result, with the tables as arrays.

    The scalars come from the files as printed: R0, B0, hw, f and gamma from
    XSECOUT.DAT's header (4 decimals), Bm and Bmp from Deff.DAT, the mass and
    charge numbers from the reaction line (whole numbers). Where the folder
    also holds hifus-summary.csv, every scalar it lists is taken from it at
    full precision instead. Fields the files do not carry are None.
    Raises FileNotFoundError for a missing file and ValueError, naming file
    and line, for one that is not a run's.
    """
    folder = Path(folder)
    for name in FILE_NAMES:
        if not os.path.lexists(folder / name):
            raise FileNotFoundError(2, "no such file", str(folder / name))
    # Anything there that is not a regular file of bounded size is refused by the reader, which reads
    # each file once: the texts kept are the bytes parsed.
    run = read_run(str(folder), require_rows=False)
    xsecout, deff = run["xsecout"], run["deff"]
    reaction = xsecout["reaction"]
    fields = {"A1": float(reaction.A1), "Z1": float(ATOMIC_NUMBERS[reaction.symbol1]),
              "A2": float(reaction.A2), "Z2": float(ATOMIC_NUMBERS[reaction.symbol2])}
    for name in ("R0", "B0", "hw", "f", "gamma"):
        fields[name] = xsecout[name].value
    fields["Bm"], fields["Bmp"] = deff["Bm"].value, deff["Bmp"].value

    texts = run["texts"]
    summary = run["summary"]
    if summary is not None:
        path = folder / SUMMARY_NAME
        # An empty field is a value the run did not print: the files' own
        # value stays. The summary's gamma column is the console's, that of
        # the reference system (reference_gamma); the gamma used is
        # XSECOUT.DAT's.
        for field in FIELDS:
            text = (summary.get(field.column) or "").strip() if field.column else ""
            if text and field.text:
                fields[field.name] = text
            elif text:
                try:
                    fields[field.name] = float(text)
                except ValueError:
                    raise HifusError(f"{path}: {field.column} = '{text}' is not a number") from None
        bmean = fields.get("Bmean_exp")
        fields["measured"] = None if bmean is None else (bmean, fields.get("Rfus_exp"))
        warnings = (summary.get("warnings") or "").strip()
        # Joined by " | "; in the file a warning's commas are semicolons. The file keeps no codes.
        fields["warnings"] = [RunWarning(text) for text in warnings.split(" | ")] if warnings else []

    return Result(xsec=_array(xsecout["rows"], XSEC_DTYPE), deff=_array(deff["rows"], DEFF_DTYPE),
                  potential=_array(run["potential"]["rows"], POTENTIAL_DTYPE), folder=str(folder), _texts=texts,
                  **fields)


_SCAN_TEXT_COLUMNS = frozenset(("reaction", "status", "warnings", "error")
                               + tuple(field.column for field in FIELDS if field.text))


def read_scan(path):
    """Reads a CSV of hifus-scan (or a run's hifus-summary.csv) into a numpy
    structured array, one element per row, the fields named by the header:
    ``line`` an integer, ``reaction``, ``status`` ("ok", "warning", "error"),
    ``Q_unc_source``, ``masses``, ``masses_hash``, ``warnings`` (joined by
    " | ") and ``error`` strings, every other column
    a float, NaN where the field is empty (an error row, no reference system,
    no measured barrier). Closing lines of a shard ("# ...") are skipped.

    Units as in the CSV: MeV for energies and Q-values, fm for radii,
    MeV/fm^2 for hw, 1/fm for alpha.

        >>> rows = hifus.read_scan("scan.csv")
        >>> rows[rows["status"] != "error"]["B0"]
    """
    with open(path, newline="", encoding="utf-8") as stream:
        reader = csv.reader(line for line in stream if not line.startswith("#"))
        try:
            header = next(reader)
        except StopIteration:
            raise HifusError(f"{path}: empty, not a CSV of hifus-scan") from None
        if not header or header[0] != "line":
            raise HifusError(f"{path}: its first line is no header of hifus-scan")
        rows = list(reader)
    dtype = np.dtype([(name, "i8" if name == "line" else "O" if name in _SCAN_TEXT_COLUMNS else "f8")
                      for name in header])
    out = np.empty(len(rows), dtype=dtype)
    for k, fields in enumerate(rows):
        if len(fields) != len(header):
            raise HifusError(f"{path}: row {k + 1} has {len(fields)} fields, the header {len(header)}")
        values = []
        for name, text in zip(header, fields):
            if name == "line":
                values.append(int(text))
            elif name in _SCAN_TEXT_COLUMNS:
                values.append(text)
            else:
                try:
                    values.append(float(text) if text else np.nan)
                except ValueError:
                    raise HifusError(f"{path}: row {k + 1}: {name} = '{text}' is not a number") from None
        out[k] = tuple(values)
    return out
