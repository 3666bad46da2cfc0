"""Measured excitation functions as people keep them: the validation format
(validation/README.md) or a plain table of E, sigma, dsigma and dE."""

import math
import os
import re
import stat
from pathlib import Path

import numpy as np

from ..errors import HifusError
from ..masses import atomic_masses
from ..reactions import parse_reaction, reaction_name
from ..runs import run
from . import quantities

# Larger files are not excitation functions; the bound keeps a wrong path
# (a device, a log file) from being read whole.
MAX_FILE_BYTES = 16 * 1024 * 1024
# Measured excitation functions have tens to a few hundred points; a fit costs
# an evaluation of the model at every point some hundred times, so a table far
# beyond this (a million rows held a fit for minutes without a word) is refused
# as it is read.
MAX_POINTS = 10000

UNITS_MB = {"mb": 1.0, "ub": 1e-3, "b": 1e3}

HEADING = ("Ecm_MeV", "sigma_mb", "dsigma_mb")

POINT_DTYPE = np.dtype([("E", "f8"), ("sigma", "f8"), ("dsigma", "f8"), ("dE", "f8")])


class MeasurementError(HifusError):
    """A measurement file that cannot be read: the message names the file, the
    line and the offending token."""


def _kind(descriptions):
    """What a validation file measures, from the third field of its provenance lines."""
    kinds = set()
    for text in (d.lower() for d in descriptions):
        if text.startswith("capture"):
            kinds.add("capture")
        elif text.startswith("fission only") or text.startswith("fusion-fission"):
            kinds.add("fission only")
        elif text.startswith("fusion = er") or text.startswith("er only"):
            kinds.add("ER only")
        elif text.startswith("fusion"):
            kinds.add("fusion")
    return " + ".join(sorted(kinds)) if kinds else "not stated"


def _read_bounded(path):
    # Non-blocking open: a FIFO given by mistake is refused, not waited on.
    descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    if not stat.S_ISREG(os.fstat(descriptor).st_mode):
        os.close(descriptor)
        raise MeasurementError(f"{path}: not a regular file")
    with os.fdopen(descriptor, "rb") as stream:
        data = stream.read(MAX_FILE_BYTES + 1)
    if len(data) > MAX_FILE_BYTES:
        raise MeasurementError(f"{path}: larger than {MAX_FILE_BYTES // (1024 * 1024)} MiB, "
                               "not an excitation function")
    return data


def _lines(data, at):
    """The lines of a table given as bytes (UTF-8, with or without a byte-order mark) or str; at(number)
    names a line in a message."""
    if isinstance(data, str):
        return [line.rstrip("\r") for line in data.lstrip("\ufeff").split("\n")]
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    text = []
    for number, raw in enumerate(data.split(b"\n"), start=1):
        try:
            text.append(raw.decode("utf-8").rstrip("\r"))
        except UnicodeDecodeError as error:
            bad = raw[error.start:error.start + 1]
            raise MeasurementError(f"{at(number)}: byte {bad!r} is not UTF-8 text") from None
    return text


def _reaction(text, where):
    """(A1, Z1, A2, Z2) from '16O+144Sm' or '16 8 144 62'."""
    try:
        return tuple(float(v) for v in parse_reaction(text.strip()))
    except ValueError as error:
        raise MeasurementError(f"{where}: reaction {text.strip()!r}: {error}") from None


def _tokens(line):
    return [t for t in re.split(r"[,;\s]+", line.strip()) if t != ""]


def _number(token, where, what):
    try:
        value = float(token)
    except ValueError:
        raise MeasurementError(f"{where}: {what} {token!r} is not a number") from None
    if not math.isfinite(value):
        raise MeasurementError(f"{where}: {what} {token!r} is not finite")
    return value


def _centre_of_mass(reaction, E_lab, dE_lab, masses):
    """E_cm and dE_cm by the core's conversion (hifus.run's cross_sections with
    lab=True), so that the workbench and the program never differ on it."""
    # A nucleus the table lacks is an error here, not a mass excess of 0.
    atomic_masses(reaction, masses, missing=lambda text: MeasurementError(text + ", needed for --lab"))
    Ecm = run(*reaction, masses=masses).cross_sections(E_lab, lab=True)["Ecm"]
    return Ecm, dE_lab * (Ecm / E_lab)


class Measurement:
    """One measured excitation function: centre-of-mass energies E (MeV),
    cross sections sigma and their errors dsigma (mb; NaN where not given),
    energy errors dE (MeV; NaN where not given), sorted by energy.

    name, path      the file's stem and path
    reaction        (A1, Z1, A2, Z2), projectile first
    source          per point: the EXFOR subentry of a validation file, '' otherwise
    provenance      the provenance comment lines of a validation file
    kind            what was measured ('fusion', 'ER only', 'capture', ...);
                    'qel': quasi-elastic scattering at a backward angle, sigma
                    then holds d sigma_qel/d sigma_Rutherford (no unit)
    layout          'validation' (the heading Ecm_MeV,sigma_mb,...) or 'plain' 
    E_lab           laboratory energies as read, when the file gave them
    """

    def __init__(self, reaction, E, sigma, dsigma=None, dE=None, name="data", path=None, source=None,
                 provenance=(), kind="not stated", E_lab=None, layout="plain"):
        E = np.asarray(E, dtype=np.float64).reshape(-1)
        n = len(E)

        def column(values):
            if values is None:
                return np.full(n, np.nan)
            return np.asarray(values, dtype=np.float64).reshape(-1)

        sigma, dsigma, dE = column(sigma), column(dsigma), column(dE)
        if not (len(sigma) == len(dsigma) == len(dE) == n):
            raise MeasurementError("E, sigma, dsigma and dE must have the same length")
        order = np.argsort(E, kind="stable")
        self.reaction = None if reaction is None else tuple(float(v) for v in reaction)
        self.E, self.sigma, self.dsigma, self.dE = E[order], sigma[order], dsigma[order], dE[order]
        self.source = [(source or [""] * n)[k] for k in order]
        self.E_lab = None if E_lab is None else np.asarray(E_lab, dtype=np.float64)[order]
        self.name, self.path, self.provenance, self.kind = name, path, list(provenance), kind
        self.layout = layout

    def __len__(self):
        return len(self.E)

    def __repr__(self):
        return f"<hifus.Measurement {self.name}: {self.reaction_text}, {len(self)} points>"

    @property
    def reaction_text(self):
        return "reaction not given" if self.reaction is None else reaction_name(self.reaction)

    @property
    def quasi_elastic(self):
        """Whether sigma holds quasi-elastic ratios to Rutherford, not cross sections."""
        return self.kind == "qel"

    @property
    def has_errors(self):
        """Per point: an error above 0 was given."""
        return np.isfinite(self.dsigma) & (self.dsigma > 0)

    @classmethod
    def load(cls, path, units="mb", lab=False, reaction=None, masses=None, kind=None):
        """Reads a measurement file (at most 16 MiB, a regular file): its text
        as ``parse`` reads it, named by the file's stem."""
        path = os.fspath(path)
        return cls.parse(_read_bounded(path), name=Path(path).stem, units=units, lab=lab, reaction=reaction,
                         masses=masses, path=path, kind=kind)

    @classmethod
    def parse(cls, text, name="data", units="mb", lab=False, reaction=None, masses=None, path=None,
              require_reaction=True, kind=None):
        """Reads a measured table from its text (str, or bytes in UTF-8): the
        one reader of measured tables for hifus-fit, the web page's uploads
        and tools/validate. Messages name ``path`` (or ``name``) and the line.

        A file with the heading ``Ecm_MeV,sigma_mb,dsigma_mb[,source]`` is in
        the validation format (c.m. energies, mb; its ``# reaction:`` line
        is required). Any other file is a plain table: rows of E, sigma and
        optionally dsigma and dE, separated by blanks, commas or semicolons, every row with
        the same number of columns; ``#`` starts a comment; a first line of
        words is a heading. ``units`` ('mb', 'ub', 'b') is that of sigma and
        dsigma, ``lab`` says that E and dE are laboratory energies (converted
        as E_cm = E_lab m2/(m1 + m2) with the atomic masses of ``masses``, the
        bundled table by default). The reaction is ``reaction`` ('16O+144Sm'
        or four numbers) or the file's ``# reaction:`` comment line; with
        neither, MeasurementError, or reaction None with require_reaction=False.
        ``kind='qel'`` (or a comment line ``# kind: qel``) says that the
        second column is the quasi-elastic cross section at a backward angle
        over Rutherford's (no unit; ``units`` does not apply), fitted by the
        models' quasi-elastic ratios; ``kind='fusion'`` overrides a file's
        line.

        Raises MeasurementError (a hifus.HifusError) naming file, line and token.
        """
        where_file = path if path is not None else name

        def at(number):  # a file's line as editors and compilers give it; a table without a file by its name
            return f"{path}:{number}" if path is not None else f"{name}: line {number}"
        if units not in UNITS_MB:
            raise MeasurementError(f"units must be one of {', '.join(UNITS_MB)}, not {units!r}")
        lines = _lines(text, at)
        found_reaction, reaction_where = None, None
        found_kind = None
        provenance, rows, heading, columns = [], [], None, None
        validation = False
        for number, line in enumerate(lines, start=1):
            where = at(number)
            stripped = line.strip()
            if not stripped:
                continue
            if stripped.startswith("#"):
                comment = stripped[1:].strip()
                match = re.match(r"reaction\s*:\s*(.*)$", comment, re.IGNORECASE)
                if match:
                    if found_reaction is not None:
                        raise MeasurementError(f"{where}: a second reaction line, after line {reaction_where}")
                    found_reaction, reaction_where = _reaction(match.group(1), where), number
                elif re.match(r"kind\s*:", comment, re.IGNORECASE):
                    found_kind = comment.split(":", 1)[1].strip().lower()
                    if found_kind not in ("qel", "fusion"):
                        raise MeasurementError(f"{where}: kind {found_kind!r}: 'qel' (quasi-elastic over "
                                               "Rutherford) or 'fusion'")
                elif re.match(r"[A-Z]\d{7}:", comment):
                    provenance.append(comment)
                continue
            if "#" in stripped:
                stripped = stripped.split("#", 1)[0].strip()
            if heading is None and not rows:
                fields = [f.strip() for f in stripped.split(",")]
                if tuple(fields[:3]) == HEADING:
                    heading, validation = fields, True
                    continue
                tokens = _tokens(stripped)
                if tokens and not any(_is_number(t) for t in tokens):
                    heading = tokens
                    continue
            if len(rows) == MAX_POINTS:
                raise MeasurementError(f"{where}: more than {MAX_POINTS} measured points; a fit uses at most "
                                       f"{MAX_POINTS} (an excitation function has tens to hundreds): thin the "
                                       "table or split it")
            if validation:
                rows.append(_validation_row(stripped, where))
                continue
            tokens = _tokens(stripped)
            if columns is None:
                if not 2 <= len(tokens) <= 4:
                    raise MeasurementError(f"{where}: {len(tokens)} columns in {stripped!r}; a row is "
                                           "E, sigma[, dsigma[, dE]]")
                columns = len(tokens)
            elif len(tokens) != columns:
                raise MeasurementError(f"{where}: {len(tokens)} columns where the first row has {columns}: "
                                       f"{stripped!r}")
            names = ("energy", "cross section", "error", "energy error")
            values = [_number(t, where, names[k]) for k, t in enumerate(tokens)]
            values += [math.nan] * (4 - len(values))
            _check_row(values, tokens, where)
            rows.append((values, ""))
        if validation and (units != "mb" or lab):
            raise MeasurementError(f"{where_file}: its heading states c.m. energies in MeV and mb; "
                                   "unit and --lab options are for plain tables")
        if kind is not None:
            if kind not in ("qel", "fusion"):
                raise MeasurementError(f"kind must be 'qel' or 'fusion', not {kind!r}")
            found_kind = kind
        qel = found_kind == "qel"
        if qel and units != "mb":
            raise MeasurementError(f"{where_file}: quasi-elastic data are ratios to Rutherford: no units")
        if reaction is not None:
            found_reaction = _reaction(reaction, "the reaction given")
        if found_reaction is None and require_reaction:
            raise MeasurementError(f"{where_file}: no reaction: give it (--reaction 16O+144Sm) or add a line "
                                   "'# reaction: 16O+144Sm'")
        if not rows:
            raise MeasurementError(f"{where_file}: no measured point")
        table = np.array([r for r, _ in rows], dtype=np.float64)
        scale = 1.0 if qel else UNITS_MB[units]
        E, sigma, dsigma, dE = table[:, 0], table[:, 1] * scale, table[:, 2] * scale, table[:, 3]
        E_lab = None
        if lab:
            E_lab = E
            E, dE = _centre_of_mass(found_reaction, E, dE, masses)
        descriptions = [entry.split(";")[2].strip() for entry in provenance if entry.count(";") >= 2]
        return cls(found_reaction, E, sigma, dsigma, dE, name=name, path=path,
                   source=[s for _, s in rows], provenance=provenance,
                   kind="qel" if qel else (_kind(descriptions) if validation else "not stated"), E_lab=E_lab,
                   layout="validation" if validation else "plain")

    # --- quantities of the measured points (see quantities.py for the formulas) ---------

    def e_sigma(self):
        """E*sigma (MeV mb) and its error E*dsigma."""
        return self.E * self.sigma, self.E * self.dsigma

    def barrier_distribution(self, step=quantities.DEFAULT_STEP):
        """D = d^2(E sigma)/dE^2 (mb/MeV) by the second divided difference of
        points about ``step`` MeV apart: a structured array (E, D, dD, E0, E1,
        E2, i0, i1, i2), the energies and indices of the three points of each
        value."""
        y, dy = self.e_sigma()
        return quantities.second_derivative(self.E, y, dy, step)

    def qel_distribution(self, step=quantities.DEFAULT_STEP):
        """D_qel = -dR/dE (1/MeV) of quasi-elastic ratios R at the middle
        point of three points about ``step`` MeV apart: a structured array
        (E, value, error, E0, E1, E2, i0, i1, i2)."""
        rows = quantities.first_derivative(self.E, self.sigma, self.dsigma, step)
        rows["value"] *= -1
        return rows

    def log_slope(self, step=quantities.DEFAULT_STEP):
        """L = d ln(E sigma)/dE (1/MeV) at the middle point of the same three
        points as ``barrier_distribution``: a structured array (E, L, dL, ...)."""
        y, dy = self.e_sigma()
        return quantities.log_derivative(self.E, y, dy, step)

    def s_factor(self, masses=None):
        """S = E sigma exp(2 pi eta) (MeV mb), its error and log10 S: a
        structured array (E, S, dS, log10S, two_pi_eta). S is inf where it
        exceeds a double; log10S stays finite."""
        return quantities.s_factor(self.E, self.sigma, self.dsigma, self.reaction, masses)


def _is_number(token):
    try:
        float(token)
        return True
    except ValueError:
        return False


def _check_row(values, tokens, where):
    E, sigma, dsigma, dE = values
    if E <= 0:
        raise MeasurementError(f"{where}: energy {tokens[0]!r} must be above 0")
    if sigma < 0:
        raise MeasurementError(f"{where}: cross section {tokens[1]!r} must not be below 0")
    if not math.isnan(dsigma) and dsigma < 0:
        raise MeasurementError(f"{where}: error {tokens[2]!r} must not be below 0")
    if not math.isnan(dE) and dE < 0:
        raise MeasurementError(f"{where}: energy error {tokens[3]!r} must not be below 0")


def _validation_row(line, where):
    fields = [f.strip() for f in line.split(",")]
    if len(fields) < 2 or len(fields) > 4:
        raise MeasurementError(f"{where}: {len(fields)} fields in {line!r}; a row is "
                               "Ecm_MeV,sigma_mb[,dsigma_mb[,source]]")
    E = _number(fields[0], where, "energy")
    sigma = _number(fields[1], where, "cross section")
    dsigma = _number(fields[2], where, "error") if len(fields) > 2 and fields[2] else math.nan
    values = [E, sigma, dsigma, math.nan]
    _check_row(values, fields + [""], where)
    return values, fields[3] if len(fields) > 3 else ""
