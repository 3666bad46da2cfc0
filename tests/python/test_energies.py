"""Energies you choose: hifus --energies and --lab against the table rows and
the kinematics, the same in Python's cross_sections and in hifus-scan."""

import csv
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import numpy as np

import hifus
from support import BINARY, MASS_TABLE, F

SCAN = str(Path(BINARY).with_name("hifus-scan"))
COLUMNS = ["Elab", "Ecm", "Estar", "Sigfus", "Sigfus_gamma1", "Sigel", "Sigqel", "note"]

# CODATA 2018: the atomic mass unit and the electron mass (MeV).
U, M_E = 931.49410242, 0.51099895


def nuclear_mass(A, Z, table):
    """A*u + D - Z*m_e from the table's atomic mass excess D (electron binding neglected)."""
    return A * U + table.mass_excess(A, Z) - Z * M_E


class Program(unittest.TestCase):
    def setUp(self):
        self._scratch = tempfile.TemporaryDirectory(prefix="hifus-energies-")
        self.folder = Path(self._scratch.name)
        shutil.copyfile(MASS_TABLE, self.folder / "Mexcess95.dat")

    def tearDown(self):
        self._scratch.cleanup()

    def run_hifus(self, *arguments):
        done = subprocess.run([BINARY, *arguments], capture_output=True, text=True, cwd=self.folder, timeout=600)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.folder / "hifus-energies.csv", newline="") as stream:
            rows = list(csv.reader(stream))
        self.assertEqual(rows[0], COLUMNS)
        return rows[1:]

    def test_lab_energies_convert_with_the_nuclear_masses_of_the_table(self):
        rows = self.run_hifus("16O+144Sm", "--energies", "55:75:1", "--lab")
        table = hifus.MassTable.load(MASS_TABLE)
        mp, mt = nuclear_mass(16, 8, table), nuclear_mass(144, 62, table)
        r = hifus.run(16, 8, 144, 62, masses=table)
        self.assertEqual([float(row[0]) for row in rows], [float(e) for e in range(55, 76)])
        for row in rows:
            elab, ecm, estar = (float(v) for v in row[:3])
            self.assertAlmostEqual(ecm, elab * mt / (mp + mt), delta=1e-12 * ecm)
            self.assertEqual(estar, ecm + r.Q)
        # 75 MeV in the laboratory is 67.5 MeV c.m., below 1.3 B0 = 82.6 MeV:
        # no row is outside the table's range.
        self.assertEqual({row[7] for row in rows}, {""})
        # Python gives the same rows from the same lab energies.
        py = r.cross_sections(np.arange(55.0, 76.0), lab=True)
        for row, p in zip(rows, py):
            self.assertEqual([float(v) for v in row[:7]], [p[name] for name in py.dtype.names[:7]])

    def test_the_tables_own_energies_give_its_rows_bit_for_bit(self):
        r = hifus.run(16, 8, 144, 62, masses=hifus.MassTable.load(MASS_TABLE))
        (self.folder / "E.txt").write_text("# the table's energies\n" + "\n".join(repr(e) for e in r.xsec["E"]))
        rows = self.run_hifus("16", "8", "144", "62", "--energies", "@E.txt")
        self.assertEqual(len(rows), len(r.xsec))
        for row, x in zip(rows, r.xsec):
            self.assertEqual([float(v) for v in row[1:2] + row[3:7]],
                             [x["E"], x["sigfus"], x["sigfus_gamma1"], x["sigel"], x["sigqel"]])
        # and those are the printed rows of XSECOUT.DAT (6F15.9)
        printed = (self.folder / "XSECOUT.DAT").read_text().splitlines()[6:]
        for row, line in zip(rows, printed):
            self.assertEqual(line[:75], "".join(F(float(v), 15, 9) for v in row[1:2] + row[3:7]))

    def test_energies_outside_the_table_are_computed_and_noted(self):
        rows = self.run_hifus("16O", "16O", "--energies", "5,10.25,40")  # B0 of 16O+16O is near 10 MeV
        self.assertEqual([float(row[1]) for row in rows], [5.0, 10.25, 40.0])
        self.assertEqual([row[7] for row in rows],
                         ["below 0.65*B0: outside the range of the model's table", "",
                          "above 1.3*B0: outside the range of the model's table"])

    def test_bad_energies_exit_two_and_touch_no_file(self):
        (self.folder / "XSECOUT.DAT").write_text("earlier\n")
        for arguments, message in [
                (["--energies", "55:75:0"], "--energies '55:75:0': '0' is not a positive energy (MeV)"),
                (["--energies", "75:55:1"], "--energies '75:55:1': the range ends below its start"),
                (["--energies", "50,x"], "--energies '50,x': 'x' is not a number"),
                (["--energies", "@none.txt"], "--energies '@none.txt': cannot read none.txt: No such file"),
                (["--lab"], "--lab reads the energies of --energies as laboratory energies")]:
            with self.subTest(arguments):
                done = subprocess.run([BINARY, "16O+208Pb", *arguments], capture_output=True, text=True,
                                      cwd=self.folder, timeout=60)
                self.assertEqual(done.returncode, 2)
                self.assertTrue(done.stderr.startswith("hifus: " + message), done.stderr)
                self.assertEqual((self.folder / "XSECOUT.DAT").read_text(), "earlier\n")
                self.assertFalse((self.folder / "hifus-energies.csv").exists())

    def test_scan_writes_one_row_per_reaction_and_energy(self):
        (self.folder / "r.txt").write_text("16O+144Sm\nnot a reaction\n12C 12C\n")
        done = subprocess.run([SCAN, "-o", "s.csv", "--energies", "55,60", "--lab", "r.txt"], capture_output=True,
                              text=True, cwd=self.folder, timeout=600)
        self.assertEqual(done.returncode, 1, done.stderr)  # the error row
        with open(self.folder / "s-energies.csv", newline="") as stream:
            rows = list(csv.reader(stream))
        self.assertEqual(rows[0], ["line", "reaction"] + COLUMNS)
        self.assertEqual([row[:3] for row in rows[1:]],
                         [["1", "16O+144Sm", "55"], ["1", "16O+144Sm", "60"],
                          ["3", "12C+12C", "55"], ["3", "12C+12C", "60"]])
        # each the row of a single run
        single = self.run_hifus("16O+144Sm", "--energies", "55,60", "--lab")
        self.assertEqual([row[2:] for row in rows[1:3]], single)


if __name__ == "__main__":
    unittest.main()
