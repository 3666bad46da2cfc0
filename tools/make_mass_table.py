#!/usr/bin/python3
"""Makes the bundled mass-excess tables of hifus.

ame1995, data/Mexcess95.dat (the default table): the isotope masses of the
Debian package python3-periodictable, the NIST compilation of the 1995 update
of the atomic mass evaluation (Audi and Wapstra). Values marked '#' there are
the evaluation's systematics (extrapolations), not measurements.

ame2020, data/ame2020.dat: the 2020 atomic mass evaluation's mass file,
data/ame2020/mass.mas20.txt, read by its fixed columns. The evaluated mass
excess and its uncertainty are the file's keV digits with the decimal point
moved three places, so the table holds them exactly; '#' values (estimates)
are kept like measured ones.

Each row holds A, Z, a model mass excess (second choice) and the evaluation's
mass excess (first choice, 0 where the evaluation has none), all in MeV; the
ame2020 rows with an evaluated mass add its uncertainty (MeV) as a fifth
column. Rows are ordered by Z, then A; model-only rows cover the nuclides with
Z = 1..130 and max(0, Z - 10) <= N <= 1.6 Z + 10 that the evaluation lacks.

The model is the Duflo-Zuker formula with 10 parameters (duflo_zuker.py beside
this script). Where it has no value (N = 0, or a result that is not finite)
the row falls back to a liquid drop whose five coefficients (volume, surface,
Coulomb, symmetry, pairing) are fitted by linear least squares to the measured
masses with A >= 16; the script names every such row.

Usage: /usr/bin/python3 tools/make_mass_table.py [--check] [ame1995|ame2020 ...]
  writes the named tables (both when none is named) and prints a summary of
  each (the deviations of the model column from the evaluation, the fallback
  rows); --check: makes them in memory and compares them byte for byte with
  the committed files; exits 1 when one differs.

Debian's own interpreter is meant: a python3 installed elsewhere may not see
the Debian package (only ame1995 needs it). Plain Python only, so that the
output does not depend on a linear-algebra library.
"""

import importlib
import math
import sys
from decimal import Decimal, InvalidOperation
from pathlib import Path

import duflo_zuker

DATA_DIR = Path(__file__).resolve().parent.parent / "data"
TABLE_PATHS = {"ame1995": DATA_DIR / "Mexcess95.dat", "ame2020": DATA_DIR / "ame2020.dat"}
AME2020_PATH = DATA_DIR / "ame2020" / "mass.mas20.txt"

# The factor (MeV per u) with which the bundled ame1995 table was made from the
# atomic masses in u. It is none of the named constant sets of
# src/physics_constants.hpp (the model's 931.4943, CODATA 2018's 931.49410242):
# with either, `--check ame1995` fails (the sixth decimal of heavy nuclei moves)
# and with it every golden file. This script runs on Debian's interpreter without
# a build, so it cannot read the sets from the hifus module.
AME1995_MEV_PER_U = 931.494

# Model-only rows: Z = 1..MAX_Z, max(0, Z - 10) <= N <= 1.6 Z + 10.
MAX_Z = 130

# The liquid-drop fit, and the deviations reported, use masses from this mass
# number on; lighter nuclei are far from either model's picture.
FIT_MIN_A = 16

# How many of the largest deviations the summary names.
WORST_SHOWN = 5

# The summary also gives the deviations from here on, where the superheavy
# compound nuclei take their masses from the model.
HEAVY_MIN_Z = 90

DECIMALS = 6


class Nuclide:
    def __init__(self, Z, A, mass_excess, systematic, excess_text=None, uncertainty_text=None):
        self.Z = Z
        self.A = A
        self.mass_excess = mass_excess  # MeV
        self.systematic = systematic
        # Exact decimal texts in MeV for the table, where the source gives them.
        self.excess_text = excess_text
        self.uncertainty_text = uncertainty_text


class Evaluation:
    def __init__(self, nuclides, hydrogen_excess, neutron_excess):
        self.nuclides = nuclides  # {(Z, A): Nuclide}
        self.hydrogen_excess = hydrogen_excess  # MeV, the 1H atom
        self.neutron_excess = neutron_excess  # MeV


def load_evaluation_1995():
    """The evaluation's nuclides with a mass, keyed by (Z, A).

    periodictable parses '207.976636(3)' and '12.05378(107)#' alike into a
    float and drops the '#', so the raw text of its mass module is read here.
    Its lines are 'Z-Symbol-A,mass(unc)[#],abundance,atomic weight'; rows of
    elements without an evaluated mass have an empty mass field.
    """
    try:
        mass_module = importlib.import_module("periodictable.mass")
    except ImportError:
        sys.exit("make_mass_table: the Python package periodictable is not importable; "
                 "install Debian's python3-periodictable and run this script with /usr/bin/python3")
    nuclides = {}
    for line in mass_module.massdata.split("\n"):
        isotope, mass_field = line.split(",")[:2]
        z_text, _symbol, a_text = isotope.split("-")
        Z, A = int(z_text), int(a_text)
        if mass_field == "":
            continue
        systematic = mass_field.endswith("#")
        value_text = mass_field.rstrip("#").split("(")[0]
        mass_u = float(value_text)
        if (Z, A) in nuclides:
            sys.exit("make_mass_table: nuclide Z=%d A=%d listed twice" % (Z, A))
        nuclides[(Z, A)] = Nuclide(Z, A, (mass_u - A) * AME1995_MEV_PER_U, systematic)
    return Evaluation(nuclides, nuclides[(1, 1)].mass_excess, (mass_module.neutron_mass - 1.0) * AME1995_MEV_PER_U)


# Fixed columns of mass.mas20 (0-based, end exclusive), from its Fortran format
# a1,i3,i5,i5,i5,1x,a3,a4,1x,f14.6,f12.6,...: N-Z, N, Z, A, element, origin,
# mass excess and its uncertainty (keV).
AME2020_COLUMNS = {"N-Z": (1, 4), "N": (4, 9), "Z": (9, 14), "A": (14, 19), "element": (20, 23),
                   "excess": (28, 42), "uncertainty": (42, 54)}
# The data follow the line naming the units, which ends in this.
AME2020_LAST_HEADER = "(micro-u)"


class AmeFormatError(ValueError):
    pass


def ame_field(text):
    """(Decimal, estimated) of one numeric field; None for '*' (not computable).

    A '#' stands in place of the decimal point of an estimated value."""
    text = text.strip()
    if text == "*":
        return None
    estimated = "#" in text
    if text.count("#") > 1 or (estimated and "." in text):
        raise AmeFormatError("%r is not a value" % text)
    try:
        value = Decimal(text.replace("#", "."))
    except InvalidOperation:
        raise AmeFormatError("%r is not a value" % text) from None
    if not value.is_finite():
        raise AmeFormatError("%r is not a value" % text)
    return value, estimated


def kev_to_mev_text(value):
    """The same digits with the decimal point three places left: exact."""
    return format(value.scaleb(-3), "f")


def ame2020_row(line):
    """(Z, A, Nuclide or None) of one data line; None when the mass excess is '*'."""
    def integer(name):
        begin, end = AME2020_COLUMNS[name]
        try:
            return int(line[begin:end])
        except ValueError:
            raise AmeFormatError("%s %r is not an integer" % (name, line[begin:end])) from None

    N, Z, A = integer("N"), integer("Z"), integer("A")
    if N + Z != A or integer("N-Z") != N - Z:
        raise AmeFormatError("N = %d, Z = %d and A = %d do not agree" % (N, Z, A))
    excess = ame_field(line[slice(*AME2020_COLUMNS["excess"])])
    if excess is None:
        return Z, A, None
    uncertainty = ame_field(line[slice(*AME2020_COLUMNS["uncertainty"])])
    if uncertainty is None or uncertainty[0] < 0:
        raise AmeFormatError("the mass excess has no uncertainty")
    value, estimated = excess
    return Z, A, Nuclide(Z, A, float(value) / 1000.0, estimated, kev_to_mev_text(value),
                         kev_to_mev_text(uncertainty[0]))


def parse_ame2020(text, name="mass.mas20.txt"):
    """{(Z, A): Nuclide} of the file's text; rows whose mass excess is '*' are left out."""
    lines = text.split("\n")
    starts = [i + 1 for i, line in enumerate(lines) if line.rstrip().endswith(AME2020_LAST_HEADER)]
    if len(starts) != 1:
        raise AmeFormatError("%s: no single header line ending in %s" % (name, AME2020_LAST_HEADER))
    nuclides = {}
    for number, line in enumerate(lines[starts[0]:], start=starts[0] + 1):
        if not line.strip():
            continue
        if "\r" in line.rstrip("\r"):
            # Two records on one line: the fixed columns would read the first and lose the second.
            raise AmeFormatError("%s, line %d: a carriage return without a line feed joins two lines"
                                 % (name, number))
        try:
            Z, A, nuclide = ame2020_row(line)
        except AmeFormatError as error:
            raise AmeFormatError("%s, line %d: %s" % (name, number, error)) from None
        if (Z, A) in nuclides:
            raise AmeFormatError("%s, line %d: Z = %d, A = %d listed twice" % (name, number, Z, A))
        if nuclide is not None:
            nuclides[(Z, A)] = nuclide
    return nuclides


def load_evaluation_2020():
    try:
        nuclides = parse_ame2020(AME2020_PATH.read_text(encoding="ascii"), str(AME2020_PATH))
    except OSError as error:
        sys.exit("make_mass_table: cannot read %s: %s" % (AME2020_PATH, error.strerror))
    except AmeFormatError as error:
        sys.exit("make_mass_table: %s" % error)
    return Evaluation(nuclides, nuclides[(1, 1)].mass_excess, nuclides[(0, 1)].mass_excess)


LOADERS = {"ame1995": load_evaluation_1995, "ame2020": load_evaluation_2020}


def pairing_sign(Z, N):
    if Z % 2 == 0 and N % 2 == 0:
        return 1.0
    if Z % 2 == 1 and N % 2 == 1:
        return -1.0
    return 0.0


def features(Z, A):
    """Liquid-drop terms whose coefficients give the binding energy (MeV)."""
    N = A - Z
    return [
        float(A),                                    # volume
        -(A ** (2.0 / 3.0)),                         # surface
        -(Z * (Z - 1) / A ** (1.0 / 3.0)),           # Coulomb
        -((N - Z) ** 2 / A),                         # symmetry
        pairing_sign(Z, N) / math.sqrt(A),           # pairing
    ]


def solve(matrix, rhs):
    """Gaussian elimination with partial pivoting on a small dense system."""
    n = len(rhs)
    a = [row[:] + [rhs[i]] for i, row in enumerate(matrix)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(a[r][col]))
        a[col], a[pivot] = a[pivot], a[col]
        for r in range(col + 1, n):
            factor = a[r][col] / a[col][col]
            for c in range(col, n + 1):
                a[r][c] -= factor * a[col][c]
    x = [0.0] * n
    for r in range(n - 1, -1, -1):
        x[r] = (a[r][n] - math.fsum(a[r][c] * x[c] for c in range(r + 1, n))) / a[r][r]
    return x


def least_squares(rows, targets):
    """Least-squares coefficients from the normal equations.

    The columns are scaled to unit length first, which keeps the 5x5 system
    well conditioned although the terms differ by orders of magnitude; math.fsum
    makes every sum independent of the order of the rows.
    """
    k = len(rows[0])
    scale = [math.sqrt(math.fsum(row[j] ** 2 for row in rows)) for j in range(k)]
    scaled = [[row[j] / scale[j] for j in range(k)] for row in rows]
    normal = [[math.fsum(row[i] * row[j] for row in scaled) for j in range(k)] for i in range(k)]
    rhs = [math.fsum(row[i] * t for row, t in zip(scaled, targets)) for i in range(k)]
    solution = solve(normal, rhs)
    return [solution[j] / scale[j] for j in range(k)]


def formatted(value):
    text = "%.*f" % (DECIMALS, value)
    if float(text) == 0.0:
        text = "%.*f" % (DECIMALS, 0.0)  # never "-0.000000"
    return text


def build(table="ame1995"):
    evaluation = LOADERS[table]()
    nuclides = evaluation.nuclides
    hydrogen_excess = evaluation.hydrogen_excess
    neutron_excess = evaluation.neutron_excess

    def binding_from_excess(Z, A, excess):
        return Z * hydrogen_excess + (A - Z) * neutron_excess - excess

    fitted = [n for n in sorted(nuclides.values(), key=lambda n: (n.Z, n.A))
              if not n.systematic and n.A >= FIT_MIN_A]
    rows = [features(n.Z, n.A) for n in fitted]
    targets = [binding_from_excess(n.Z, n.A, n.mass_excess) for n in fitted]
    coefficients = least_squares(rows, targets)

    def liquid_drop_excess(Z, A):
        binding = math.fsum(c * f for c, f in zip(coefficients, features(Z, A)))
        return Z * hydrogen_excess + (A - Z) * neutron_excess - binding

    liquid_drop_residuals = [liquid_drop_excess(n.Z, n.A) - n.mass_excess for n in fitted]

    keys = set(nuclides)
    for Z in range(1, MAX_Z + 1):
        for N in range(max(0, Z - 10), (8 * Z + 50) // 5 + 1):  # N <= 1.6 Z + 10, in integers
            keys.add((Z, Z + N))

    lines = []
    counts = {"measured": 0, "systematics": 0, "model-only": 0}
    fallbacks = []  # (Z, A, why)
    deviations = {"measured": [], "systematics": []}  # (model - evaluation, Z, A), A >= FIT_MIN_A
    for Z, A in sorted(keys):
        try:
            model = formatted(duflo_zuker.mass_excess(A - Z, Z))
        except duflo_zuker.OutOfRange as error:
            model = formatted(liquid_drop_excess(Z, A))
            fallbacks.append((Z, A, str(error)))
        nuclide = nuclides.get((Z, A))
        uncertainty = ""
        if nuclide is None:
            evaluated = formatted(0.0)
            counts["model-only"] += 1
        else:
            if nuclide.excess_text is None:
                evaluated = formatted(nuclide.mass_excess)
            else:
                evaluated = nuclide.excess_text
                uncertainty = "%13s" % nuclide.uncertainty_text
            kind = "systematics" if nuclide.systematic else "measured"
            counts[kind] += 1
            if float(evaluated) == 0.0:
                # 12C: the evaluation's 0 would be read as "no value" and the
                # model taken instead, so the second choice holds it too.
                model = evaluated
            elif A >= FIT_MIN_A:
                deviations[kind].append((float(model) - nuclide.mass_excess, Z, A))
        lines.append("%4d%5d%15s%15s%s\n" % (A, Z, model, evaluated, uncertainty))

    summary = {
        "table": table,
        "coefficients": coefficients,
        "liquid-drop rms": rms(liquid_drop_residuals),
        "fitted": len(fitted),
        "counts": counts,
        "rows": len(lines),
        "fallbacks": fallbacks,
        "deviations": deviations,
    }
    return "".join(lines), summary


def rms(values):
    return math.sqrt(math.fsum(v * v for v in values) / len(values))


def nuclide_name(Z, A):
    try:
        symbol = importlib.import_module("periodictable").elements[Z].symbol
    except (ImportError, KeyError):
        symbol = "Z=%d " % Z
    return "%d%s" % (A, symbol)


def print_summary(summary):
    counts = summary["counts"]
    print("%s, %s rows: %d (measured %d, systematics %d, model only %d)"
          % (summary["table"], TABLE_PATHS[summary["table"]].name, summary["rows"], counts["measured"], counts["systematics"], counts["model-only"]))
    for kind, label in (("measured", "measured masses"), ("systematics", "'#' systematics")):
        deviations = summary["deviations"][kind]
        worst = sorted(deviations, key=lambda d: (-abs(d[0]), d[1], d[2]))[:WORST_SHOWN]
        print("model column - %s, %d nuclides with A >= %d: rms %.3f MeV, largest %s"
              % (label, len(deviations), FIT_MIN_A, rms([d[0] for d in deviations]),
                 ", ".join("%s %+.2f" % (nuclide_name(Z, A), d) for d, Z, A in worst)))
        heavy = [d for d, Z, _ in deviations if Z >= HEAVY_MIN_Z]
        print("  of which %d with Z >= %d: rms %.3f MeV, mean %+.3f MeV"
              % (len(heavy), HEAVY_MIN_Z, rms(heavy), math.fsum(heavy) / len(heavy)))
    av, as_, ac, asym, delta = summary["coefficients"]
    print("liquid-drop fallback, fitted to %d measured masses with A >= %d (MeV): volume %.4f, "
          "surface %.4f, Coulomb %.4f, symmetry %.4f, pairing %.4f; rms %.3f MeV"
          % (summary["fitted"], FIT_MIN_A, av, as_, ac, asym, delta, summary["liquid-drop rms"]))
    fallbacks = summary["fallbacks"]
    print("%d rows outside the Duflo-Zuker formula take the liquid drop:" % len(fallbacks))
    for Z, A, why in fallbacks:
        print("  %s: %s" % (nuclide_name(Z, A), why))


def main(argv):
    check = "--check" in argv
    tables = [a for a in argv if a != "--check"]
    if any(t not in TABLE_PATHS for t in tables) or len(set(tables)) != len(tables) or argv.count("--check") > 1:
        sys.exit("usage: make_mass_table.py [--check] [ame1995|ame2020 ...]")
    differ = []
    for table in tables or list(TABLE_PATHS):
        path = TABLE_PATHS[table]
        text, summary = build(table)
        print_summary(summary)
        if check:
            try:
                committed = path.read_bytes()
            except OSError as error:
                sys.exit("make_mass_table: cannot read %s: %s" % (path, error.strerror))
            if committed != text.encode("ascii"):
                print("make_mass_table: %s differs from what this script makes" % path, file=sys.stderr)
                differ.append(path)
            else:
                print("%s is what this script makes" % path)
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(text.encode("ascii"))
            print("wrote %s" % path)
        print()
    if differ:
        sys.exit(1)


if __name__ == "__main__":
    main(sys.argv[1:])
