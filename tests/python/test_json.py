"""hifus --json and --explain: the JSON parses, holds every scalar of the
summary CSV with its unit, equals that row's values, and carries the tables
and warnings; --explain names every column with its unit."""

import csv
import json
import math
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import numpy as np

import hifus
from support import BINARY, MASS_TABLE

# The units of the quantities: energies MeV, radii fm, barrier curvature
# MeV/fm^2, the transfer decay constant 1/fm; everything else a pure number.
UNITS = {"B0": "MeV", "R0": "fm", "hw": "MeV/fm^2", "Q": "MeV", "Q0": "MeV", "alpha": "1/fm", "Bm": "MeV",
         "Bmp": "MeV", "Estar": "MeV", "Bbs": "MeV", "Rbs": "fm", "Bfu": "MeV", "Bint": "MeV", "Bprox": "MeV",
         "Rprox": "fm", "Bws": "MeV", "Rfus": "fm", "Bmean_exp": "MeV", "Rfus_exp": "fm", "Q_unc": "MeV"}
TEXTS = ("reaction", "Q_unc_source", "masses", "masses_hash")


class Json(unittest.TestCase):
    def run_json(self, *arguments):
        with tempfile.TemporaryDirectory(prefix="hifus-json-") as scratch:
            folder = Path(scratch)
            shutil.copyfile(MASS_TABLE, folder / "Mexcess95.dat")
            done = subprocess.run([BINARY, *arguments, "--json"], capture_output=True, text=True, cwd=folder,
                                  timeout=600)
            self.assertEqual(done.returncode, 0, done.stderr)
            tool = subprocess.run([sys.executable, "-m", "json.tool"], input=done.stdout, capture_output=True,
                                  text=True)
            self.assertEqual(tool.returncode, 0, tool.stderr)
            with open(folder / "hifus-summary.csv", newline="") as stream:
                summary = next(csv.DictReader(stream))
            return json.loads(done.stdout), summary, done.stderr

    def test_every_scalar_is_the_summary_rows_value_with_its_unit(self):
        # 16O+208Pb has a reference system and a measured barrier; 238U+238U
        # warns and has no barrier within the grid.
        for reaction in ["16O+208Pb", "238U+238U", "16.5 8 208 82.5"]:
            with self.subTest(reaction):
                run, summary, stderr = self.run_json(reaction)
                by_column = {field.column: field for field in hifus.FIELDS if field.column}
                columns = [c for c in summary if c not in ("line", "status", "warnings", "error") + TEXTS]
                self.assertEqual(set(columns), set(by_column) - set(TEXTS))
                for column in columns:
                    name = by_column[column].name
                    text, value = summary[column], run[name]
                    if text == "" or not math.isfinite(float(text)):
                        self.assertIsNone(value, name)
                    else:
                        self.assertEqual(value, float(text), name)
                    self.assertEqual(run["units"][name], UNITS.get(column, ""), name)
                    self.assertTrue(run["meanings"][name], name)
                for name in TEXTS:
                    self.assertEqual(run[name], summary[name], name)
                self.assertEqual([w["text"] for w in run["warnings"]],
                                 [line[len("hifus: warning: "):] for line in stderr.splitlines()
                                  if line.startswith("hifus: warning: ")])

    def test_the_tables_are_the_runs(self):
        run, _, _ = self.run_json("16O", "208Pb", "--energies", "80,90")
        r = hifus.run("16O+208Pb", masses=MASS_TABLE)
        xsec = np.array(run["xsec"]["rows"], dtype=float)
        self.assertEqual(run["xsec"]["columns"], list(hifus.XSEC_DTYPE.names))
        self.assertEqual(run["xsec"]["units"], ["MeV", "mb", "mb", "", ""])
        self.assertTrue(np.array_equal(xsec, r.xsec.view((float, 5))))
        self.assertEqual(len(run["deff"]["rows"]), len(r.deff))
        self.assertEqual(len(run["potential"]["rows"]), len(r.potential))
        # Given as c.m. energies: Elab is derived, Ecm is the number given.
        self.assertEqual([row[1] for row in run["energies"]["rows"]], [80.0, 90.0])
        self.assertEqual(run["energies"]["columns"], [n for n in hifus.ENERGIES_DTYPE.names if n != "note"])
        self.assertEqual(len(run["energies_notes"]), 2)

    def test_explain_names_every_column_with_its_unit(self):
        done = subprocess.run([BINARY, "--explain"], capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0)
        for name, unit in UNITS.items():
            shown = {"hw": "hw0"}.get(name, name)
            self.assertIn(f"  {shown} ({unit})", done.stdout)


if __name__ == "__main__":
    unittest.main()
