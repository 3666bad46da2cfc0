#!/usr/bin/python3
"""Tests of tools/duflo_zuker.py, of the model column it gives the bundled tables
(data/Mexcess95.dat, data/ame2020.dat), and of the reader of the 2020 evaluation's file.

Environment: HIFUS_SOURCE_DIR (the source tree), HIFUS_BINARY (hifus as built).
The 1995 table's tests need Debian's python3-periodictable, as tools/make_mass_table.py does.
"""

import math
import os
import re
import subprocess
import sys
import tempfile
import unittest
from decimal import Decimal
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("HIFUS_SOURCE_DIR", Path(__file__).resolve().parents[2]))
HIFUS = os.environ.get("HIFUS_BINARY", "")
TABLE = SOURCE_DIR / "data" / "Mexcess95.dat"
TABLE_2020 = SOURCE_DIR / "data" / "ame2020.dat"
AME2020 = SOURCE_DIR / "data" / "ame2020" / "mass.mas20.txt"
sys.path.insert(0, str(SOURCE_DIR / "tools"))

import duflo_zuker  # noqa: E402
import make_mass_table  # noqa: E402


def read_table(path=TABLE):
    """{(Z, A): [model, evaluated(, uncertainty)]} as texts, first row of a nuclide."""
    rows = {}
    for line in path.read_text().splitlines():
        A, Z, *values = line.split()
        rows.setdefault((int(Z), int(A)), values)
    return rows


def have_periodictable():
    try:
        import periodictable  # noqa: F401
    except ImportError:
        return False
    return True


def raw_ame2020_masses():
    """{(Z, A): (excess keV text, uncertainty keV text)} from the evaluation's file,
    read here on its own: the data lines are those after the units line, the
    fields at the columns of the file's Fortran format."""
    lines = AME2020.read_text().split("\n")
    first = next(i for i, line in enumerate(lines) if "(micro-u)" in line) + 1
    masses = {}
    for line in lines[first:]:
        if line.strip():
            masses[(int(line[9:14]), int(line[14:19]))] = (line[28:42].strip(), line[42:54].strip())
    return masses


class Formula(unittest.TestCase):
    def test_reproduces_the_authors_binding_energies(self):
        # The authors' program, seven printed digits (Duflo and Zuker, PRC 52, R23).
        # 20Ne and 90Rb are spherical by rule (Z <= 50); 208Pb weighs the
        # spherical against the deformed variant; 90Rb is odd Z with N > Z.
        for Z, N, expected in ((10, 10, 160.8553), (82, 126, 1637.278), (37, 53, 776.4578)):
            with self.subTest(Z=Z, N=N):
                self.assertAlmostEqual(duflo_zuker.binding_energy(N, Z) / expected, 1.0, delta=1e-6)

    def test_mirror_nuclei_differ_by_the_coulomb_term_alone(self):
        # Apart from c0 every term is symmetric under N <-> Z (the pairing too:
        # the odd nucleon of the scarcer kind gains 1 - t/A), and with Z <= 50
        # both mirrors are spherical. So B(N, Z) - B(Z, N) = b0 (c0(Z) - c0(N)),
        # both with the same charge radius. Odd A exercises the one-odd pairing
        # on both sides of N = Z.
        def coulomb(Z, A, t):
            z2 = Z * (Z - 1)
            rc = A ** (1 / 3) * (1 - t * t / (4 * A * A))
            return 0.7043 * (-z2 + 0.76 * z2 ** (2 / 3)) / rc

        for N, Z in ((12, 11), (14, 13), (21, 20), (28, 27), (30, 27), (38, 33), (50, 44), (8, 8)):
            with self.subTest(N=N, Z=Z):
                A, t = N + Z, abs(N - Z)
                difference = duflo_zuker.binding_energy(N, Z) - duflo_zuker.binding_energy(Z, N)
                self.assertAlmostEqual(difference, coulomb(Z, A, t) - coulomb(N, A, t), delta=1e-9)

    def test_mass_excess_balances_the_binding_energy(self):
        # 208Pb: 82 hydrogen atoms and 126 neutrons at the 1995 evaluation's
        # 7.288969 and 8.071323 MeV, less the reference binding energy.
        expected = 82 * 7.288969 + 126 * 8.071323 - 1637.278
        self.assertAlmostEqual(duflo_zuker.mass_excess(126, 82), expected, delta=1e-3)

    def test_refuses_nuclides_without_neutrons_or_protons(self):
        for N, Z in ((0, 1), (0, 10), (1, 0), (-1, 5)):
            with self.subTest(N=N, Z=Z), self.assertRaises(duflo_zuker.OutOfRange):
                duflo_zuker.mass_excess(N, Z)


class Ame2020Reader(unittest.TestCase):
    """make_mass_table's reader of mass.mas20.txt, on the file's own awkward rows."""

    @classmethod
    def setUpClass(cls):
        cls.nuclides = make_mass_table.parse_ame2020(AME2020.read_text())

    def test_tricky_rows_of_the_file(self):
        # Expected: the rows' own keV digits (quoted), the point moved three places.
        cases = (
            # "0  1    1    0    1  n         8071.31806     0.00044": the neutron,
            # Z = 0, behind a page-control character.
            ((0, 1), "8.07131806", "0.00000044", False),
            # "  -1    0    1    1 H          7288.971064    0.000013": six decimals.
            ((1, 1), "7.288971064", "0.000000013", False),
            # "   0    6    6   12 C             0.0         0.0": the defining zero.
            ((6, 12), "0.0000", "0.0000", False),
            # "  -3    0    3    3 Li  -pp   28667#       2000#": '#' for the point.
            ((3, 3), "28.667", "2.000", True),
            # "0 59  177  118  295 Og   -a  201369#        655#": the last row.
            ((118, 295), "201.369", "0.655", True),
            # "   8   28   20   48 Ca       -44224.868       0.018"
            ((20, 48), "-44.224868", "0.000018", False),
        )
        for key, excess, uncertainty, estimated in cases:
            with self.subTest(nuclide=key):
                nuclide = self.nuclides[key]
                self.assertEqual((nuclide.excess_text, nuclide.uncertainty_text, nuclide.systematic),
                                 (excess, uncertainty, estimated))
                self.assertEqual(nuclide.mass_excess, float(Decimal(excess)))

    def test_every_data_line_is_read(self):
        # 3558 data lines, A = 1 to 295 (the file's provenance note).
        self.assertEqual(len(self.nuclides), 3558)
        self.assertEqual(max(A for _, A in self.nuclides), 295)

    def test_star_and_malformed_fields(self):
        header = "N-Z    N    Z   A  EL    O     MASS EXCESS\n      (keV)   (micro-u)\n"
        row = "   0    6    6   12 C    %14s%12s\n"
        # '*' (not computable) in place of a mass excess leaves the nuclide out.
        self.assertEqual(make_mass_table.parse_ame2020(header + row % ("*", "")), {})
        for excess, uncertainty, message in (("12#3.4", "1.0", "'12#3.4' is not a value"),
                                             ("12##", "1.0", "'12##' is not a value"),
                                             ("abc", "1.0", "'abc' is not a value"),
                                             ("12.0", "*", "the mass excess has no uncertainty")):
            with self.subTest(excess=excess, uncertainty=uncertainty):
                with self.assertRaisesRegex(make_mass_table.AmeFormatError, "^f, line 3: " + re.escape(message)):
                    make_mass_table.parse_ame2020(header + row % (excess, uncertainty), "f")
        with self.assertRaisesRegex(make_mass_table.AmeFormatError, "line 3: N = 6, Z = 6 and A = 13 do not agree"):
            make_mass_table.parse_ame2020(header + "   0    6    6   13 C             0.0         0.0\n")
        with self.assertRaisesRegex(make_mass_table.AmeFormatError, "line 4: Z = 6, A = 12 listed twice"):
            make_mass_table.parse_ame2020(header + row % ("0.0", "0.0") * 2)
        # A lone CR would hide the second record behind the first one's columns; CR LF is a line end.
        two = (row % ("0.0", "0.0")).rstrip("\n") + "\r" + "   2    8    6   14 C          3019.893      0.004\n"
        with self.assertRaisesRegex(make_mass_table.AmeFormatError, "^f, line 3: a carriage return without a line feed"):
            make_mass_table.parse_ame2020(header + two, "f")
        self.assertEqual(len(make_mass_table.parse_ame2020(header + two.replace("\r", "\r\n"))), 2)


def model_residuals(table, evaluated):
    """Model column minus evaluation (MeV), measured masses with A >= 16."""
    return [float(table[key][0]) - n.mass_excess for key, n in evaluated.items() if not n.systematic and n.A >= 16]


def rms(values):
    return math.sqrt(math.fsum(r * r for r in values) / len(values))


class BundledTables(unittest.TestCase):
    def check_model_column(self, table, fallbacks):
        # The rows the formula has no value for (N = 0 or Z = 0) take the liquid
        # drop; every other row carries the formula, to the table's six decimals
        # (12C excepted: its model column holds the defining 0).
        self.assertEqual(fallbacks, sorted((Z, A) for Z, A in table if A == Z or Z == 0))
        for (Z, A), values in table.items():
            if A == Z or Z == 0:
                self.assertTrue(math.isfinite(float(values[0])), (Z, A))
            elif (Z, A) != (6, 12):
                self.assertAlmostEqual(float(values[0]), duflo_zuker.mass_excess(A - Z, Z), delta=6e-7, msg=(Z, A))

    @unittest.skipUnless(have_periodictable(), "Debian's python3-periodictable is not installed")
    def test_1995_model_column(self):
        table = read_table()
        _, summary = make_mass_table.build("ame1995")
        self.check_model_column(table, [(Z, A) for Z, A, _ in summary["fallbacks"]])
        self.assertEqual([(Z, A) for Z, A, _ in summary["fallbacks"]], [(Z, Z) for Z in range(1, 11)])
        # The formula's quality as published: 0.5 to 0.8 MeV rms.
        residuals = model_residuals(table, make_mass_table.load_evaluation_1995().nuclides)
        self.assertGreater(len(residuals), 1700)
        self.assertLess(rms(residuals), 0.8)
        # The figure hifus gives a model mass of this table (src/masses/bundled_tables.hpp).
        self.assertEqual("%.3f" % rms(residuals), "0.515")

    def test_2020_table_holds_the_evaluation_exactly(self):
        table = read_table(TABLE_2020)
        raw = raw_ame2020_masses()
        # Every value of the file, in MeV to the last digit (times 1000 in
        # decimal arithmetic is the file's keV), and its uncertainty as the
        # fifth column; the rest are model-only rows of four columns.
        estimated = 0
        for key, (excess, uncertainty) in raw.items():
            with self.subTest(nuclide=key):
                self.assertEqual(len(table[key]), 3)
                self.assertEqual(Decimal(table[key][1]) * 1000, Decimal(excess.replace("#", ".")))
                self.assertEqual(Decimal(table[key][2]) * 1000, Decimal(uncertainty.replace("#", ".")))
                estimated += "#" in excess
        model_only = [key for key in table if key not in raw]
        for key in model_only:
            self.assertEqual(len(table[key]), 2, key)
            self.assertEqual(float(table[key][1]), 0.0, key)
        # The counts the README gives: 2550 measured, 1008 estimated.
        self.assertEqual((len(raw) - estimated, estimated), (2550, 1008))
        # Coverage beyond the evaluation as for the 1995 table: Z = 1..130,
        # max(0, Z - 10) <= N <= 1.6 Z + 10.
        band = {(Z, Z + N) for Z in range(1, 131) for N in range(max(0, Z - 10), int(1.6 * Z + 10) + 1)}
        self.assertEqual(set(model_only), band - set(raw))

    def test_2020_model_column(self):
        table = read_table(TABLE_2020)
        _, summary = make_mass_table.build("ame2020")
        self.check_model_column(table, [(Z, A) for Z, A, _ in summary["fallbacks"]])
        residuals = model_residuals(table, make_mass_table.load_evaluation_2020().nuclides)
        self.assertGreater(len(residuals), 2400)
        self.assertLess(rms(residuals), 0.8)
        self.assertEqual("%.3f" % rms(residuals), "0.622")


@unittest.skipUnless(HIFUS and have_periodictable(), "HIFUS_BINARY is not set or periodictable missing")
class SuperheavyQValues(unittest.TestCase):
    def test_q_value_of_hot_fusion_comes_from_the_formula(self):
        evaluation = make_mass_table.load_evaluation_1995().nuclides
        for projectile, target, compound in (((20, 48), (96, 248), (116, 296)),
                                             ((20, 48), (98, 249), (118, 297))):
            with self.subTest(target=target):
                self.assertNotIn(compound, evaluation)
                Zc, Ac = compound
                expected = (evaluation[projectile].mass_excess + evaluation[target].mass_excess
                            - duflo_zuker.mass_excess(Ac - Zc, Zc))
                with tempfile.TemporaryDirectory() as directory:
                    (Path(directory) / "Mexcess95.dat").write_bytes(TABLE.read_bytes())
                    reaction = "%d %d %d %d\n" % (projectile[1], projectile[0], target[1], target[0])
                    run = subprocess.run([HIFUS], input=reaction, cwd=directory, capture_output=True,
                                         text=True, timeout=300)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stderr, "")
                match = re.search(r"^Q=\s*(\S+)$", run.stdout, re.MULTILINE)
                self.assertIsNotNone(match, run.stdout)
                # Four printed decimals; the table rounds each excess to six.
                self.assertAlmostEqual(float(match.group(1)), expected, delta=6e-5)


if __name__ == "__main__":
    unittest.main(verbosity=2)
