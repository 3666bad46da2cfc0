#!/usr/bin/python3
"""Tests of tools/duflo_zuker.py and of the model column it gives data/Mexcess95.dat.

Environment: HIFUS_SOURCE_DIR (the source tree), HIFUS_BINARY (hifus as built).
The table tests need Debian's python3-periodictable, as tools/make_mass_table.py does.
"""

import math
import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("HIFUS_SOURCE_DIR", Path(__file__).resolve().parents[2]))
HIFUS = os.environ.get("HIFUS_BINARY", "")
TABLE = SOURCE_DIR / "data" / "Mexcess95.dat"
sys.path.insert(0, str(SOURCE_DIR / "tools"))

import duflo_zuker  # noqa: E402


def read_table():
    """{(Z, A): (model, evaluated)} of the committed table, first row of a nuclide."""
    rows = {}
    for line in TABLE.read_text().splitlines():
        A, Z, model, evaluated = line.split()
        rows.setdefault((int(Z), int(A)), (float(model), float(evaluated)))
    return rows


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


class BundledTable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import make_mass_table
        cls.evaluation, _ = make_mass_table.load_evaluation()
        cls.table = read_table()

    def test_model_column_is_within_800_keV_rms_of_the_measured_masses(self):
        # The formula's quality as published, checked on the committed file
        # against the evaluation's measured (not '#') masses with A >= 16.
        residuals = [self.table[key][0] - n.mass_excess for key, n in self.evaluation.items()
                     if not n.systematic and n.A >= 16]
        self.assertGreater(len(residuals), 1700)
        self.assertLess(math.sqrt(math.fsum(r * r for r in residuals) / len(residuals)), 0.8)

    def test_only_rows_without_neutrons_fall_back_to_the_liquid_drop(self):
        # N = 0 is in the table for Z = 1..10 (N >= Z - 10); the formula has no
        # value there. Every other row carries the formula, to the table's six
        # decimals (12C excepted: its model column holds the defining 0).
        import make_mass_table
        _, summary = make_mass_table.build()
        self.assertEqual([(Z, A) for Z, A, _ in summary["fallbacks"]], [(Z, Z) for Z in range(1, 11)])
        for (Z, A), (model, _) in self.table.items():
            if A == Z:
                self.assertTrue(math.isfinite(model), (Z, A))
            elif (Z, A) != (6, 12):
                self.assertAlmostEqual(model, duflo_zuker.mass_excess(A - Z, Z), delta=6e-7, msg=(Z, A))


@unittest.skipUnless(HIFUS, "HIFUS_BINARY is not set")
class SuperheavyQValues(unittest.TestCase):
    def test_q_value_of_hot_fusion_comes_from_the_formula(self):
        import make_mass_table
        evaluation, _ = make_mass_table.load_evaluation()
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
