"""hifus in Python: Coulomb barrier, Q-values, fusion cross sections over a
barrier distribution and reference potentials of a heavy-ion reaction,
computed by the same C++ as the ``hifus`` program and returned as floats and
numpy arrays.

    >>> import hifus
    >>> r = hifus.run(16, 8, 208, 82)          # 16O + 208Pb
    >>> r.B0, r.gamma                          # MeV, dimensionless
    >>> r.xsec['E'], r.xsec['sigfus']          # MeV (c.m.), mb
    >>> r.cross_sections([75.0, 80.5])         # the same columns at any energies
    >>> r.cross_sections([90.0], lab=True)     # from lab energies, with Ecm and E*
    >>> hifus.scan(["16O+144Sm", "16O+154Sm"], jobs=2)
    >>> [r.B0 for r in hifus.scan_iter(long_list)]   # flat memory for long lists
    >>> r.write("run1"); hifus.read("run1")
    >>> c = hifus.cc("16O + 154Sm", target={"radius": 1.06, "rotation": {"e2": 0.082,
    ...              "beta2": 0.322, "beta4": 0.05, "levels": 6}},
    ...              energies={"min": 55, "max": 70, "step": 1})
    >>> c.E, c.sigma_fus, c.D_fus             # coupled channels, as hifus-cc

Units: energies and barriers in MeV (centre of mass), radii in fm, cross
sections in mb, the barrier curvature hw in MeV/fm^2, alpha in 1/fm.

Every value is the double the program formats: rounding it with the format
of its line or column gives the program's text.
"""

import csv
import itertools
import numbers
import os
import threading
from pathlib import Path
from typing import NamedTuple

import numpy as np

from . import _cc, _core, files

__all__ = ["run", "scan", "scan_iter", "read", "read_scan", "cc", "CcResult", "CcInputError", "Result",
           "MassTable", "MassTableError", "FIELDS", "Field", "ELEMENT_SYMBOLS", "MEASURED_REACTIONS",
           "XSEC_DTYPE", "ENERGIES_DTYPE", "DEFF_DTYPE", "POTENTIAL_DTYPE"]

MassTableError = _core.MassTableError
# The energy grammar of the programs (FROM:TO:STEP | E1,E2,... | @FILE, MeV) and
# its range rule, for the page and the workbench.
parse_energies = _core.parse_energies
energy_grid = _core.energy_grid
energy_grid_size = _core.energy_grid_size
MassTableError.__doc__ = ("A mass table that cannot be read: the message names the file, the line "
                          "and the offending token. A ValueError.")
MassTableError.__module__ = __name__

#: XSECOUT.DAT: E (MeV, c.m.), sigfus and sigfus_gamma1 (mb), sigel and
#: sigqel (dimensionless, exactly 1 at the lowest energy of the table).
XSEC_DTYPE = np.dtype([("E", "f8"), ("sigfus", "f8"), ("sigfus_gamma1", "f8"),
                       ("sigel", "f8"), ("sigqel", "f8")])
#: hifus-energies.csv: Elab, Ecm, Estar (MeV), sigfus, sigfus_gamma1 (mb),
#: sigel, sigqel (dimensionless, unscaled), note (empty inside 0.65-1.3 B0).
ENERGIES_DTYPE = np.dtype([("Elab", "f8"), ("Ecm", "f8"), ("Estar", "f8"), ("sigfus", "f8"),
                           ("sigfus_gamma1", "f8"), ("sigel", "f8"), ("sigqel", "f8"), ("note", "O")])
#: Deff.DAT: B (MeV), D_eff (normalised to 1), D_1, D_2 (the two Gaussians).
DEFF_DTYPE = np.dtype([("B", "f8"), ("D_eff", "f8"), ("D_1", "f8"), ("D_2", "f8")])
#: POTENTIAL.DAT: r (fm), Vprox, Vmws, Vbass (MeV).
POTENTIAL_DTYPE = np.dtype([("r", "f8"), ("Vprox", "f8"), ("Vmws", "f8"), ("Vbass", "f8")])

class Field(NamedTuple):
    """One scalar of a run: its name (a Result attribute and JSON key), its
    column in hifus-scan's CSV and hifus-summary.csv ("" where the CSV does
    not carry it), its unit ("" for none), what it is, and whether a run can
    lack it (None)."""
    name: str
    column: str
    unit: str
    meaning: str
    may_be_absent: bool
    text: bool = False  # a name or label, not a number


#: Every scalar of a run, as the program describes it, in the CSV's order.
FIELDS = tuple(Field(*field) for field in _core.FIELDS)
_COLUMNS = {field.column: field for field in FIELDS if field.column}

#: Chemical symbols, ELEMENT_SYMBOLS[Z - 1] for Z = 1 .. 110.
ELEMENT_SYMBOLS = tuple(_core.ELEMENT_SYMBOLS)

#: (A1, Z1, A2, Z2) of every reaction whose measured barrier the program lists.
MEASURED_REACTIONS = tuple(tuple(reaction) for reaction in _core.MEASURED_REACTIONS)


def _composites(fields):
    """The tuples a Result carries beside the flat fields."""
    if fields.get("T1") is None:
        fields["reference"] = None
    else:
        fields["reference"] = (int(fields["T1"]), fields["Z1"], int(fields["T2"]), fields["Z2"])
    bmean = fields.get("Bmean_exp")
    fields["measured"] = None if bmean is None else (bmean, fields.get("Rfus_exp"))
    return fields


_FILE_NAMES = files.FILE_NAMES
_SUMMARY_NAME = files.SUMMARY_NAME


def _structured(matrix, dtype):
    rows = np.ascontiguousarray(matrix, dtype=np.float64).reshape(-1, len(dtype.names))
    return rows.view(dtype).reshape(-1)


class MassTable:
    """A mass-excess table (the format of Mexcess95.dat), loaded once.

    Read-only once loaded, so one table may be passed to any number of runs
    and scans, in any number of threads.
    """

    __slots__ = ("_table",)

    def __init__(self, _table):
        self._table = _table

    @classmethod
    def load(cls, path):
        """Reads the table at ``path`` (str or os.PathLike).

        Raises FileNotFoundError when there is no such file, and MassTableError
        (a ValueError naming file, line and token) when it is malformed.
        """
        return cls(_core.MassTable.load(os.fspath(path)))

    def mass_excess(self, A, Z):
        """Mass excess (MeV) of the first record with exactly this A and Z: its
        fourth column, or the third where the fourth is exactly 0; None when
        the nucleus is not listed."""
        return self._table.mass_excess(_real(A, "A"), _real(Z, "Z"))

    @property
    def name(self):
        """The path the table was read from, as given."""
        return self._table.name

    @property
    def content_hash(self):
        """FNV-1a (64 bit) of the table's bytes, 16 hex digits, as runs record it."""
        return self._table.content_hash

    def __len__(self):
        return len(self._table)

    def __repr__(self):
        return f"hifus.MassTable({self.name!r}, {len(self)} records)"


_bundled_lock = threading.Lock()
_bundled_tables = {}

# The bundled tables by name, and their files (src/masses/bundled_tables.hpp).
BUNDLED_TABLES = {"ame1995": "Mexcess95.dat", "ame2020": "ame2020.dat"}
DEFAULT_TABLE = "ame1995"


def _bundled_mass_table_path(name=DEFAULT_TABLE):
    """A bundled table from the places fixed when the module was built: the
    source tree's for the module in its build folder, the install prefix's
    share/hifus for an installed one; never a folder found by walking up."""
    path = _core.bundled_mass_table(name)
    if path is None:
        raise FileNotFoundError(2, f"no mass table {name} installed with the hifus module", BUNDLED_TABLES[name])
    return path


def _mass_table(masses):
    if masses is None:
        masses = DEFAULT_TABLE
    if isinstance(masses, str) and masses in BUNDLED_TABLES:
        with _bundled_lock:
            if masses not in _bundled_tables:
                _bundled_tables[masses] = MassTable.load(_bundled_mass_table_path(masses))
            return _bundled_tables[masses]._table
    if isinstance(masses, MassTable):
        return masses._table
    if isinstance(masses, (str, os.PathLike)):
        return MassTable.load(masses)._table
    raise TypeError(f"masses must be None, a bundled table's name, a path or a hifus.MassTable, "
                    f"not {type(masses).__name__}")


def _check_real(value, name):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a real number, not {type(value).__name__}")


def _real(value, name):
    _check_real(value, name)
    try:
        return float(value)
    except OverflowError:
        raise ValueError(f"{name} = {value} is beyond the range of a double") from None


def _spelled(value):
    """How the program would have been given this number: 16, 16.5, 1e+300."""
    if isinstance(value, numbers.Integral):
        return str(int(value))
    return repr(float(value))


def _reaction_from_numbers(numbers_, where=""):
    names = ("A1", "Z1", "A2", "Z2")
    for value, name in zip(numbers_, names):
        _check_real(value, where + name)
    try:
        return _core.parse_reaction([_spelled(v) for v in numbers_])
    except ValueError as error:
        raise ValueError(where + str(error)) from None


_SYMBOLS = {symbol: z for z, symbol in enumerate(_core.ELEMENT_SYMBOLS, start=1)}


def _parse_reaction(item, where=""):
    """(A1, Z1, A2, Z2) as floats, checked as the program checks its input."""
    if isinstance(item, str):
        # The program's own reader: two nuclides or four numbers, one line.
        try:
            return _core.parse_reaction([item])
        except ValueError as error:
            raise ValueError(where + str(error)) from None
    try:
        values = tuple(item)
    except TypeError:
        raise TypeError(f"{where}a reaction is (A1, Z1, A2, Z2) or a string such as '16O+208Pb', "
                        f"not {type(item).__name__}") from None
    if len(values) != 4:
        raise ValueError(f"{where}a reaction has four numbers A1, Z1, A2, Z2, not {len(values)}")
    return _reaction_from_numbers(values, where)


def _gamma(gamma):
    if gamma is None:
        return None
    value = _real(gamma, "gamma")
    if not np.isfinite(value) or value <= 0:
        raise ValueError(f"gamma = {gamma!r} must be a finite positive number")
    return value


class Result:
    """One reaction computed by hifus.run or hifus.scan, or read back by hifus.read.

    Scalars (Python floats; None where a Result read from files lacks them):

    A1, Z1, A2, Z2  projectile and target mass and charge numbers, as given
    B0      height of the Coulomb barrier (MeV)
    R0      its radius (fm)
    hw      its curvature, used in place of hbar*omega (MeV/fm^2)
    Q       fusion Q-value from the mass table (MeV)
    Q_unc   its uncertainty (MeV): the three masses' in quadrature, as if
            independent, the model's rms for a mass only the model gives;
            None when Q_unc_source is "none"
    Q_unc_source  "evaluated", "model" or "none" (docs/mass-tables.md)
    masses  the mass table: "ame1995", "ame2020" (by its bytes) or the file read
    masses_hash  FNV-1a hash of the table's bytes (16 hex digits)
    f       Bf = f * B0, where D_eff may switch to D_1 (dimensionless)
    gamma   width parameter of D_1 used for the run (dimensionless)
    gamma_overridden  True when gamma was given to run/scan, False when the
            reference-system rule (or its default 1) decided it
    reference  (T1, Z1, T2, Z2) of the reference system, or None when the
            rule does not apply
    Q0      Q-value of the reference system (MeV), or None
    reference_gamma  gamma the reference rule gives (even when overridden), or None
    alpha   transfer decay constant (1/fm)
    Bm      mean barrier of D_eff (MeV)
    Bmp     most probable barrier of D_eff (MeV)
    Estar   excitation energy at Ecm = Bm, Bm + Q (MeV)
    Bbs, Rbs       Bass 1980 barrier (MeV) and radius (fm)
    Bfu, Bint      Bass 1974 fusion and interaction barriers (MeV)
    Bprox, Rprox   proximity-potential barrier (MeV) and radius (fm)
    Bws, Rfus      modified Woods-Saxon barrier (MeV) and radius (fm)
    measured  (Bmean, Rfus) of the measured barrier (MeV, fm), or None when
            the reaction is not listed
    T1, T2, Bmean_exp, Rfus_exp  the same numbers one by one, as hifus.FIELDS
            names them (None where absent)
    warnings  the program's warnings, each without "hifus: warning: " (list of str)

    Tables (numpy structured arrays, one row per line of the file):

    xsec       XSECOUT.DAT: E (MeV, c.m.), sigfus, sigfus_gamma1 (mb), sigel,
               sigqel (dimensionless, exactly 1 at the lowest energy)
    deff       Deff.DAT: B (MeV), D_eff (normalised), D_1, D_2 (the Gaussians)
    potential  POTENTIAL.DAT: r (fm), Vprox, Vmws, Vbass (MeV)

    folder  the folder a read Result came from, None for a computed one
    """

    _SCALARS = tuple(field.name for field in FIELDS) + ("gamma_overridden", "reference", "measured", "warnings")
    __slots__ = _SCALARS + ("xsec", "deff", "potential", "folder", "_run", "_texts")

    def __init__(self, **fields):
        for name in self.__slots__:
            setattr(self, name, fields.get(name))
        if self.warnings is None:
            self.warnings = []

    @classmethod
    def _computed(cls, core_run):
        fields = _composites(core_run.scalars())
        return cls(xsec=_structured(core_run.xsec(), XSEC_DTYPE),
                   deff=_structured(core_run.deff(), DEFF_DTYPE),
                   potential=_structured(core_run.potential(), POTENTIAL_DTYPE),
                   _run=core_run, **fields)

    @property
    def reaction(self):
        """(A1, Z1, A2, Z2)."""
        return (self.A1, self.Z1, self.A2, self.Z2)

    def cross_sections(self, E, lab=None):
        """The four excitation-function columns at the energies E (MeV; a
        number or array-like of finite positive values).

        With lab=None (the default), E are centre-of-mass energies and the
        result is a structured array like ``xsec`` (E, sigfus, sigfus_gamma1 in
        mb, sigel, sigqel), one row per energy in the order given, computed by
        the formulas of the table's rows: at the table's own energies the
        values are the table's, bit for bit. The table scales sigel and sigqel
        to exactly 1 at its lowest energy; that holds here where E equals
        xsec['E'][0] exactly, and everywhere else both are the sums unscaled.

        With lab=True (E laboratory energies of the projectile) or lab=False
        (E centre-of-mass energies), the result has the columns of the
        program's hifus-energies.csv (ENERGIES_DTYPE): Elab, Ecm, Estar = Ecm + Q
        (MeV), the four columns, and a note where Ecm lies outside
        0.65-1.3 B0. Ecm = Elab * M_T / (M_P + M_T), non-relativistic, with
        the nuclear masses A*u + D - Z*m_e from the run's mass table.

        Only for a computed Result (run or scan), not one read from files.
        """
        if self._run is None:
            raise ValueError("cross_sections needs a Result computed by hifus.run or hifus.scan; "
                             "the files of a run do not hold all that the formulas take")
        try:
            energies = np.asarray(E, dtype=np.float64).reshape(-1)
        except OverflowError:
            raise ValueError("energies must be finite and positive (MeV)") from None
        if not np.all(np.isfinite(energies)) or np.any(energies <= 0):
            raise ValueError("energies must be finite and positive (MeV)")
        if lab is None:
            return _structured(self._run.cross_sections(energies), XSEC_DTYPE)
        values, notes = self._run.chosen_energies(energies, bool(lab))
        out = np.empty(len(notes), dtype=ENERGIES_DTYPE)
        for k, name in enumerate(ENERGIES_DTYPE.names[:7]):
            out[name] = values[:, k]
        out["note"] = notes
        return out

    def _file_texts(self):
        if self._run is not None:
            return dict(self._run.render_files())
        texts = dict(self._texts)
        if _SUMMARY_NAME not in texts:
            texts[_SUMMARY_NAME] = self._summary_text().encode("ascii")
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
                return _core.csv_field("; ".join(self.warnings))
            field = _COLUMNS.get(column)
            value = None if field is None else getattr(self, field.name)
            if value is None:
                return ""
            return _core.csv_field(value) if field.text else _core.csv_number(float(value))
        header = _core.SUMMARY_HEADER
        return header + "\n" + ",".join(cell(c) for c in header.split(",")) + "\n"

    def to_json(self):
        """The run as one JSON text: every field of hifus.FIELDS by name (null
        where absent or not a finite number), their units, the warnings with
        their codes and the three tables. Only for a computed Result."""
        if self._run is None:
            raise ValueError("to_json needs a Result computed by hifus.run or hifus.scan")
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
        _core.commit(folder, list(self._file_texts().items()))

    def __repr__(self):
        def show(v):
            return "None" if v is None else f"{v:.4f}"
        return (f"<hifus.Result {self.A1:g},{self.Z1:g} + {self.A2:g},{self.Z2:g}: "
                f"B0={show(self.B0)} MeV, gamma={show(self.gamma)}, {len(self.xsec)} energies"
                + (f", {len(self.warnings)} warnings>" if self.warnings else ">"))


def run(A1, Z1=None, A2=None, Z2=None, masses=None, gamma=None):
    """Computes one reaction as the hifus program does, without files.

    The reaction is four numbers, or text read as the program reads its
    arguments: run("16O+208Pb"), run("16O", "208Pb"), run("16 8 208 82")
    (element symbols in any case; p, d, t, a for 1H, 2H, 3H, 4He).

    A1, Z1  projectile mass and charge numbers (non-integer values are used as
            they are, as the program uses typed ones)
    A2, Z2  target mass and charge numbers
    masses  None for the default table, the bundled 1995 evaluation (the
            program's default); "ame1995" or "ame2020" for a bundled table by
            name (ame2020 is recommended for new work); any other str or a
            path-like for a table in that format; or a hifus.MassTable loaded
            once and reused
    gamma   None lets the reference-system rule choose the width of D_1, as
            the program does; a number overrides it (to fit it to data)

    Returns a hifus.Result (see help(hifus.Result) for the fields and units).

    Raises ValueError with the program's message for input that is not a
    reaction, TypeError for arguments of the wrong type, FileNotFoundError or
    hifus.MassTableError for a table that is missing or malformed.
    The energy rows use every core; the GIL is released meanwhile.
    """
    words = [A1] if Z1 is None else [A1, Z1]
    if A2 is None and Z2 is None and all(isinstance(w, str) for w in words):
        A1, Z1, A2, Z2 = _core.parse_reaction(words)
    else:
        A1, Z1, A2, Z2 = _reaction_from_numbers((A1, Z1, A2, Z2))
    gamma = _gamma(gamma)
    table = _mass_table(masses)
    return Result._computed(_core.compute(A1, Z1, A2, Z2, table, gamma))


def scan(reactions, masses=None, jobs=None, gamma=None):
    """Computes many reactions in parallel; returns their Results in input order.

    Every Result is held until the list is returned (about 90 kB each): for
    thousands of reactions use scan_iter, whose memory stays flat.

    reactions  an iterable of (A1, Z1, A2, Z2) tuples and strings: two
               nuclides ("16O+208Pb", "16O 208Pb"; p, d, t, a for 1H, 2H,
               3H, 4He) or four numbers as typed at the program's prompt
    masses     as for run; the table is loaded once for the whole scan
    jobs       threads (None: one per core); each computes whole reactions
    gamma      as for run, the same for every reaction

    Every reaction is checked before any is computed: a bad one raises
    ValueError naming its position (counted from 0) and the program's message.
    The GIL is released while the reactions are computed.
    """
    if isinstance(reactions, (str, bytes)):
        raise TypeError("reactions must be an iterable of reactions, not a single string")
    parsed = [_parse_reaction(item, f"reaction {k}: ") for k, item in enumerate(reactions)]
    jobs = _jobs(jobs)
    gamma = _gamma(gamma)
    table = _mass_table(masses)
    return [Result._computed(r) for r in _core.scan(parsed, table, gamma, jobs)]


def _jobs(jobs):
    if jobs is None:
        return min(os.cpu_count() or 1, 1024)
    if isinstance(jobs, bool) or not isinstance(jobs, numbers.Integral):
        raise TypeError(f"jobs must be an integer or None, not {type(jobs).__name__}")
    if jobs < 1:
        raise ValueError(f"jobs = {jobs} must be at least 1")
    return min(int(jobs), 1024)


def scan_iter(reactions, masses=None, jobs=None, gamma=None, chunk=None):
    """Computes many reactions as scan does, but yields their Results one by
    one, in input order, while it goes: the form to use for long lists.

    scan holds every Result (its three tables) until it returns: about 90 kB
    a reaction, so 10^4 reactions take about a gigabyte. scan_iter reads
    ``reactions`` (any iterable, even an endless generator) ``chunk`` at a
    time (default 8 per job), computes them in parallel and yields them; what
    it holds stays the same however long the list, as long as the caller
    keeps only what it needs of each Result (B0, say) and not the Result.

    Arguments as for scan. A bad reaction raises ValueError naming its
    position when its chunk is reached, after the Results before it were
    yielded.
    """
    if isinstance(reactions, (str, bytes)):
        raise TypeError("reactions must be an iterable of reactions, not a single string")
    jobs = _jobs(jobs)
    gamma = _gamma(gamma)
    table = _mass_table(masses)
    if chunk is None:
        chunk = 8 * jobs
    elif isinstance(chunk, bool) or not isinstance(chunk, numbers.Integral) or chunk < 1:
        raise ValueError(f"chunk = {chunk!r} must be a whole number of at least 1")
    items = iter(reactions)

    def results():
        done = 0
        while True:
            block = list(itertools.islice(items, chunk))
            if not block:
                return
            parsed = [_parse_reaction(item, f"reaction {done + k}: ") for k, item in enumerate(block)]
            done += len(block)
            for computed in _core.scan(parsed, table, gamma, jobs):
                yield Result._computed(computed)

    return results()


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
    for name in _FILE_NAMES:
        if not os.path.lexists(folder / name):
            raise FileNotFoundError(2, "no such file", str(folder / name))
    # Anything there that is not a regular file of bounded size is refused by the reader, which reads
    # each file once: the texts kept are the bytes parsed.
    run = files.read_run(str(folder), require_rows=False)
    xsecout, deff = run["xsecout"], run["deff"]
    reaction = xsecout["reaction"]
    fields = {"A1": float(reaction.A1), "Z1": float(_SYMBOLS[reaction.symbol1]),
              "A2": float(reaction.A2), "Z2": float(_SYMBOLS[reaction.symbol2])}
    for name in ("R0", "B0", "hw", "f", "gamma"):
        fields[name] = xsecout[name].value
    fields["Bm"], fields["Bmp"] = deff["Bm"].value, deff["Bmp"].value

    texts = run["texts"]
    summary = run["summary"]
    if summary is not None:
        path = folder / _SUMMARY_NAME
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
                    raise ValueError(f"{path}: {field.column} = '{text}' is not a number") from None
        bmean = fields.get("Bmean_exp")
        fields["measured"] = None if bmean is None else (bmean, fields.get("Rfus_exp"))
        warnings = (summary.get("warnings") or "").strip()
        # Joined by " | "; in the file a warning's commas are semicolons.
        fields["warnings"] = warnings.split(" | ") if warnings else []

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
            raise ValueError(f"{path}: empty, not a CSV of hifus-scan") from None
        if not header or header[0] != "line":
            raise ValueError(f"{path}: its first line is no header of hifus-scan")
        rows = list(reader)
    dtype = np.dtype([(name, "i8" if name == "line" else "O" if name in _SCAN_TEXT_COLUMNS else "f8")
                      for name in header])
    out = np.empty(len(rows), dtype=dtype)
    for k, fields in enumerate(rows):
        if len(fields) != len(header):
            raise ValueError(f"{path}: row {k + 1} has {len(fields)} fields, the header {len(header)}")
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
                    raise ValueError(f"{path}: row {k + 1}: {name} = '{text}' is not a number") from None
        out[k] = tuple(values)
    return out


# The workbench (measurements, their quantities, fits); fits import iminuit when called.
from .workbench import Measurement, MeasurementError, fit  # noqa: E402

__all__ += ["Measurement", "MeasurementError", "fit"]


CcInputError = _cc.CcInputError
CcInputError.__doc__ = ("A coupled-channels input that cannot run: the message names the key "
                        "as hifus-cc's TOML input spells it. A ValueError.")
CcInputError.__module__ = __name__


class CcResult:
    """A coupled-channels calculation: arrays over the energies, as the
    columns of hifus-cc.csv. E (MeV, c.m.), sigma_fus and sigma_bare (mb),
    mean_l (hbar), D_fus and D_bare (d2(E sigma)/dE2, mb/MeV; NaN where
    E - step <= 0); with per_j, P_J and sigma_J (mb) of the coupled
    calculation, one row per energy and one column per J (0 beyond the last
    partial wave summed). channels, r_abs (fm) and potential (V0 MeV, R fm,
    a fm: the bare potential used); warnings (texts: a nucleus the mass table
    lacks for laboratory energies)."""

    def __init__(self, values):
        self.E = values["E"]
        self.sigma_fus = values["sigma_fus"]
        self.sigma_bare = values["sigma_bare"]
        self.mean_l = values["mean_l"]
        self.D_fus = values["D_fus"]
        self.D_bare = values["D_bare"]
        self.P_J = values.get("P_J")
        self.sigma_J = values.get("sigma_J")
        self.channels = values["channels"]
        self.r_abs = values["r_abs"]
        self.potential = values["potential"]
        self.warnings = list(values["warnings"])

    def __repr__(self):
        return f"CcResult({len(self.E)} energies, {self.channels} channels)"


def cc(reaction, *, energies, potential=None, projectile=None, target=None, numerics=None, per_j=False,
       barrier_distribution=True):
    """Coupled-channels fusion, the calculation of hifus-cc FILE.toml with the
    file's tables as keyword arguments (dicts, keys as in the file):

        reaction    "16O + 154Sm", projectile first
        energies    {"min", "max", "step"} or {"list"} (MeV, c.m.; "lab": True
                    for laboratory energies, converted as hifus does, with the
                    nuclear masses of the default table), or a list of c.m.
                    energies
        potential   {"V0", "r0", "a"}; None: hifus's own nuclear potential
        projectile, target
                    {"radius", "vibration": {"energy", "beta", "lambda",
                    "phonons"} or a list of two, "mutual"} or {"radius",
                    "rotation": {"e2", "beta2", "beta4", "levels"}}; None: inert
        numerics    {"dr", "r_max", "j_max", "d_step", "incoming", "threads"}
        per_j       also P_J and sigma_J
        barrier_distribution
                    False: sigma at the energies asked for only, D_fus and
                    D_bare NaN (a third of the work)

    Returns a CcResult; a bad input raises CcInputError naming the key."""
    if not isinstance(energies, dict):
        energies = {"list": [float(e) for e in energies]}
    tables = {"reaction": reaction, "energies": energies}
    for name, value in (("potential", potential), ("projectile", projectile), ("target", target),
                        ("numerics", numerics)):
        if value is not None:
            tables[name] = value
    output = {}
    if per_j:
        output["sigma_j"] = True
    if not barrier_distribution:
        output["barrier_distribution"] = False
    if output:
        tables["output"] = output
    lab = bool(energies.get("lab", False))
    return CcResult(_cc.run(tables, str(_bundled_mass_table_path()) if lab else ""))
