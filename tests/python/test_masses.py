"""The mass table chosen by name: hifus, hifus-scan and the module agree row for
row with the 2020 table, and their Q-values are the evaluation's mass balance
computed here from its raw file."""

import csv
import io
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import hifus
from support import BINARY, SOURCE_DIR

SCAN = os.environ["HIFUS_SCAN_BINARY"]
sys.path.insert(0, str(SOURCE_DIR / "tools"))
import duflo_zuker  # noqa: E402

HASH_2020 = "f179cc53013c58e1"  # FNV-1a of data/ame2020.dat (docs/mass-tables.md gives the command)
MODEL_RMS_2020 = 0.622  # model column against AME2020's measured masses (tools/make_mass_table.py)

# (A1, Z1, A2, Z2): light to superheavy; the last six compound nuclei lie
# beyond the evaluation, 70Zn + 208Pb and 86Kr + 208Pb reach '#' estimates.
REACTIONS = (
    (1, 1, 2, 1), (2, 1, 2, 1), (4, 2, 4, 2), (6, 3, 6, 3), (12, 6, 12, 6), (16, 8, 16, 8), (28, 14, 28, 14),
    (32, 16, 58, 28), (40, 20, 40, 20), (36, 16, 64, 28), (58, 28, 64, 28), (16, 8, 144, 62), (16, 8, 208, 82),
    (48, 20, 208, 82), (50, 22, 208, 82), (54, 24, 208, 82), (70, 30, 208, 82), (86, 36, 208, 82),
    (48, 20, 243, 95), (48, 20, 244, 94), (48, 20, 248, 96), (48, 20, 249, 97), (48, 20, 249, 98),
    (50, 22, 249, 97), (54, 24, 248, 96),
)


def raw_ame2020():
    """{(Z, A): (mass excess, uncertainty)} in MeV from mass.mas20.txt: the data
    lines after the units line, the fields at the columns of its Fortran
    format, '#' standing for the decimal point of an estimate."""
    lines = (SOURCE_DIR / "data" / "ame2020" / "mass.mas20.txt").read_text().split("\n")
    first = next(i for i, line in enumerate(lines) if "(micro-u)" in line) + 1
    masses = {}
    for line in lines[first:]:
        if line.strip():
            value = float(line[28:42].replace("#", ".")) / 1000
            uncertainty = float(line[42:54].replace("#", ".")) / 1000
            masses[(int(line[9:14]), int(line[14:19]))] = (value, uncertainty)
    return masses


def scan_rows(arguments, reactions, folder):
    listing = Path(folder) / "reactions.txt"
    listing.write_text("".join("%d %d %d %d\n" % r for r in reactions))
    out = Path(folder) / "out.csv"
    done = subprocess.run([SCAN, "-o", str(out), *arguments, str(listing)], capture_output=True, text=True,
                          timeout=600)
    return done, out


def csv_rows(text):
    return list(csv.DictReader(io.StringIO("".join(line + "\n" for line in text.splitlines()
                                                   if not line.startswith("#")))))


class Ame2020Everywhere(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="hifus-masses-")
        done, out = scan_rows(["--masses", "ame2020", "--shard", "0/1", "-j", "2"], REACTIONS, cls.scratch.name)
        assert done.returncode == 0, done.stderr
        cls.text = out.read_text()
        cls.rows = csv_rows(cls.text)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_q_is_the_evaluations_mass_balance(self):
        raw = raw_ame2020()
        model_only = 0
        for (A1, Z1, A2, Z2), row in zip(REACTIONS, self.rows, strict=True):
            with self.subTest(reaction=row["reaction"]):
                (M1, u1), (M2, u2) = raw[(Z1, A1)], raw[(Z2, A2)]
                compound = (Z1 + Z2, A1 + A2)
                if compound in raw:
                    MC, uC = raw[compound]
                    source = "evaluated"
                else:
                    # Beyond the evaluation: the Duflo-Zuker formula computed
                    # here (the table holds it to six decimals, 0.5 eV).
                    model_only += 1
                    MC, uC = duflo_zuker.mass_excess(A1 + A2 - Z1 - Z2, Z1 + Z2), MODEL_RMS_2020
                    source = "model"
                # The same nuclide twice is one mass: its uncertainty counts twice.
                u12 = (2 * u1) ** 2 if (A1, Z1) == (A2, Z2) else u1 ** 2 + u2 ** 2
                self.assertAlmostEqual(float(row["Q"]), M1 + M2 - MC, delta=1e-6)  # 1 eV
                self.assertAlmostEqual(float(row["Q_unc"]), math.sqrt(u12 + uC ** 2), delta=1e-9)
                self.assertEqual((row["Q_unc_source"], row["masses"], row["masses_hash"]),
                                 (source, "ame2020", HASH_2020))
        self.assertEqual(model_only, 6)

    def test_trailer_names_the_table(self):
        self.assertTrue(self.text.endswith(", masses %s ame2020\n" % HASH_2020), self.text[-200:])

    def test_hifus_and_python_give_the_scans_rows(self):
        results = hifus.scan(REACTIONS, masses="ame2020", jobs=2)
        for reaction, row, result in zip(REACTIONS, self.rows, results, strict=True):
            with self.subTest(reaction=row["reaction"]), tempfile.TemporaryDirectory() as folder:
                done = subprocess.run([BINARY, "--masses", "ame2020"], input="%d %d %d %d\n" % reaction,
                                      capture_output=True, text=True, cwd=folder, timeout=600)
                self.assertEqual(done.returncode, 0, done.stderr)
                summary = csv_rows((Path(folder) / "hifus-summary.csv").read_text())
                self.assertEqual({**summary[0], "line": row["line"]}, row)
                self.assertEqual((result.Q, result.Q_unc, result.Q_unc_source, result.masses, result.masses_hash),
                                 (float(row["Q"]), float(row["Q_unc"]), row["Q_unc_source"], "ame2020", HASH_2020))

    def test_the_default_stays_the_1995_table(self):
        # Evaluated 1995 masses carry no uncertainty in that table.
        result = hifus.run(16, 8, 208, 82)
        self.assertEqual((result.masses, result.Q_unc, result.Q_unc_source), ("ame1995", None, "none"))
        self.assertEqual(hifus.run(16, 8, 208, 82, masses="ame1995").Q, result.Q)


class MixedTablesAreRefused(unittest.TestCase):
    def test_resume_and_merge_keep_to_one_table(self):
        reactions = REACTIONS[:3]
        with tempfile.TemporaryDirectory() as folder:
            done, out = scan_rows([], reactions, folder)
            self.assertEqual(done.returncode, 0, done.stderr)
            before = out.read_bytes()
            done, _ = scan_rows(["--resume", "--masses", "ame2020"], reactions, folder)
            self.assertEqual(done.returncode, 2)
            self.assertIn("was computed with another mass table (ame1995, 0b7dc1aeb35e7a04)", done.stderr)
            self.assertEqual(out.read_bytes(), before)

            parts = []
            for index, masses in ((0, "ame1995"), (1, "ame2020")):
                part = Path(folder) / ("part%d.csv" % index)
                done, out = scan_rows(["--masses", masses, "--shard", "%d/2" % index], reactions, folder)
                self.assertEqual(done.returncode, 0, done.stderr)
                out.rename(part)
                parts.append(str(part))
            merged = subprocess.run([SCAN, "--merge", "-o", str(Path(folder) / "all.csv"), *parts],
                                    capture_output=True, text=True, timeout=60)
            self.assertEqual(merged.returncode, 2)
            self.assertIn("were computed with different mass tables (ame2020, %s against ame1995, "
                          "0b7dc1aeb35e7a04)" % HASH_2020, merged.stderr)


class BundledTablePlaces(unittest.TestCase):
    def test_only_the_source_tree_or_the_install_prefix(self):
        # This module lies in its build folder: the source tree's table.
        self.assertEqual(Path(hifus.bundled_table_path()), SOURCE_DIR / "data" / "Mexcess95.dat")
        # A copy of the module in <tmp>/X/build/python/hifus with a table planted at <tmp>/share/hifus, where
        # a folder above the module would have been searched: the copy finds no table, never the planted one.
        with tempfile.TemporaryDirectory() as scratch:
            package = Path(scratch) / "X" / "build" / "python"
            shutil.copytree(Path(hifus.__file__).parent, package / "hifus")
            planted = Path(scratch) / "share" / "hifus"
            planted.mkdir(parents=True)
            (planted / "Mexcess95.dat").write_text("16 8 -1000.0 -1000.0\n")
            probe = ("import hifus\n"
                     "try:\n    print(hifus.bundled_table_path())\n"
                     "except FileNotFoundError as error:\n    print('none:', error)\n")
            done = subprocess.run([sys.executable, "-c", probe], capture_output=True, text=True, timeout=60,
                                  env={**os.environ, "PYTHONPATH": str(package)})
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertTrue(done.stdout.startswith("none: "), done.stdout)
            self.assertIn("no mass table ame1995 installed", done.stdout)


if __name__ == "__main__":
    unittest.main()
