"""A scan CSV with warnings and error rows loads the same with numpy's
genfromtxt, pandas, the csv module and hifus.read_scan."""

import csv
import subprocess
import tempfile
import unittest
from pathlib import Path

import numpy as np
import pandas as pd

import hifus
from support import BINARY, MASS_TABLE

SCAN = str(Path(BINARY).with_name("hifus-scan"))

# ok, warning (no barrier within the grid; missing masses whose messages
# hold commas), and error rows (no element, a fifth value).
REACTIONS = "16O+208Pb\n238U+238U\n16Xx 208Pb\n1000 10 1000 10\n16 8 208 82 5\n12C,12C\n"
STATUS = ["ok", "warning", "error", "warning", "error", "ok"]


class Loaders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._scratch = tempfile.TemporaryDirectory(prefix="hifus-loaders-")
        folder = Path(cls._scratch.name)
        (folder / "r.txt").write_text(REACTIONS)
        done = subprocess.run([SCAN, "--masses", str(MASS_TABLE), "-o", "scan.csv", "r.txt"], cwd=folder,
                              capture_output=True, text=True, timeout=600)
        assert done.returncode == 1, done.stderr  # error rows
        cls.path = folder / "scan.csv"
        with open(cls.path, newline="") as stream:
            cls.rows = list(csv.DictReader(stream))

    @classmethod
    def tearDownClass(cls):
        cls._scratch.cleanup()

    def test_the_csv_module_sees_the_rows_as_written(self):
        self.assertEqual([row["status"] for row in self.rows], STATUS)
        self.assertIn(" | ", self.rows[3]["warnings"])  # several warnings in one field
        self.assertNotIn('"', self.path.read_text())  # no field needs quoting

    def test_genfromtxt(self):
        data = np.genfromtxt(self.path, names=True, delimiter=",", dtype=None, encoding=None)
        self.assertEqual(len(data), len(self.rows))
        self.assertEqual(list(data.dtype.names), list(self.rows[0].keys()))
        self.assertEqual(list(data["status"]), STATUS)
        self.assertEqual(list(data["line"]), [int(row["line"]) for row in self.rows])
        for name in ("B0", "Q", "Rfus"):
            expected = [float(row[name]) if row[name] else np.nan for row in self.rows]
            np.testing.assert_array_equal(data[name], expected)

    def test_pandas(self):
        frame = pd.read_csv(self.path)
        self.assertEqual(list(frame.columns), list(self.rows[0].keys()))
        self.assertEqual(list(frame["status"]), STATUS)
        self.assertEqual(list(frame["error"].fillna("")), [row["error"] for row in self.rows])
        np.testing.assert_array_equal(frame["B0"], [float(row["B0"]) if row["B0"] else np.nan for row in self.rows])

    def test_read_scan(self):
        data = hifus.read_scan(self.path)
        self.assertEqual(list(data["status"]), STATUS)
        self.assertEqual(list(data["warnings"]), [row["warnings"] for row in self.rows])
        self.assertEqual(data["line"].dtype, np.int64)
        r = hifus.run("16O+208Pb", masses=MASS_TABLE)
        self.assertEqual(data["B0"][0], r.B0)
        self.assertTrue(np.isnan(data["B0"][2]))
        # A run's summary is one such row.
        with tempfile.TemporaryDirectory() as folder:
            r.write(folder)
            self.assertEqual(hifus.read_scan(Path(folder) / "hifus-summary.csv")["Q"][0], r.Q)


if __name__ == "__main__":
    unittest.main()
