#!/usr/bin/python3
"""Tests of tools/validate and its package tools/validation.

  validate_test.py guard    the bundled measurements against the committed report in validation/report
  validate_test.py inputs   a folder the project has never seen (unseen/), interpolation, bad input

Environment: HIFUS_BINARY, HIFUS_SOURCE_DIR, HIFUS_WORK_DIR (a scratch folder inside the build folder).
"""

import csv
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HIFUS = os.environ["HIFUS_BINARY"]
SOURCE_DIR = os.environ["HIFUS_SOURCE_DIR"]
WORK_DIR = os.environ["HIFUS_WORK_DIR"]
VALIDATE = os.path.join(SOURCE_DIR, "tools", "validate")
REFERENCE = os.path.join(SOURCE_DIR, "validation", "report")
UNSEEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "unseen")


sys.dont_write_bytecode = True  # leave no cache beside the package in the source tree
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools"))
from validation import cc, centroid, compare  # noqa: E402


def run_validate(arguments):
    return subprocess.run([VALIDATE, "--hifus", HIFUS] + arguments, capture_output=True, text=True, timeout=600)


def read_csv(path):
    with open(path, encoding="utf-8") as file:
        return list(csv.DictReader(file))


def scratch(name):
    path = os.path.join(WORK_DIR, name)
    shutil.rmtree(path, ignore_errors=True)
    return path


# --- the committed report -------------------------------------------------------------------------------------------

class RegressionGuard(unittest.TestCase):
    """The summary figures of a fresh run against those of validation/report.

    hifus is deterministic to the last bit (no fused multiply-add, no reassociation) and the comparison's own
    arithmetic is plain IEEE double, so a fresh run reproduces the committed CSV exactly. The tolerance, two
    units of the fourth decimal that the CSV keeps, only allows for a last digit that rounds the other way on
    another libm. Anything larger is a change of the physics (a new mass table, a changed fit): regenerate the
    report with `tools/validate --out validation/report` and review the difference."""

    TOLERANCE = 2e-4
    out = None

    @classmethod
    def setUpClass(cls):
        cls.out = scratch("validation-guard")
        cls.result = run_validate(["--out", cls.out, "--no-figures"])

    def test_runs_on_the_bundled_data(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)

    def assert_same_table(self, name, key):
        fresh, committed = read_csv(os.path.join(self.out, name)), read_csv(os.path.join(REFERENCE, name))
        self.assertEqual([row[key] for row in fresh], [row[key] for row in committed], name)
        for new, old in zip(fresh, committed):
            for column, value in old.items():
                with self.subTest(table=name, row=old[key], column=column):
                    try:
                        expected = float(value)
                    except ValueError:
                        self.assertEqual(new[column], value)
                        continue
                    actual = float(new[column])
                    if math.isnan(expected):
                        self.assertTrue(math.isnan(actual))
                    else:
                        self.assertAlmostEqual(actual, expected, delta=self.TOLERANCE)

    def test_barrier_summary_matches_the_committed_report(self):
        self.assert_same_table("barrier-summary.csv", "model")

    def test_excitation_summary_matches_the_committed_report(self):
        self.assert_same_table("excitation-summary.csv", "system")

    def test_report_names_every_file_read(self):
        with open(os.path.join(self.out, "report.md"), encoding="utf-8") as file:
            report = file.read()
        data = os.path.join(SOURCE_DIR, "validation", "data")
        for name in sorted(os.listdir(data)):
            if name.endswith(".csv"):
                self.assertIn(f"`{name}`", report)

    def test_barriers_of_16O_208Pb_are_the_values_hifus_prints(self):
        # Worked numbers of 16O + 208Pb: B0 78.7201, BASS80 line 74.99 at 11.10 fm while the Bass 1980
        # column peaks at 75.94 at 11.60 fm, Bass 1974 77.22 / 75.36, proximity 79.59, modified Woods-Saxon
        # 78.76, measured 74.18 at 10.92 fm.
        row = next(row for row in read_csv(os.path.join(self.out, "barriers.csv")) if row["reaction"] == "16O+208Pb")
        # The report keeps the run's values whole; printed as the console prints them, they are these.
        expected = {"B0": "78.7201", "Bbs": "74.99", "Rbs": "11.10", "Bbass_max": "75.94", "Rbass_max": "11.60",
                    "Bfu": "77.22", "Bint": "75.36", "Bprox": "79.59", "Bws": "78.76", "Bmean_exp": "74.18",
                    "Rfus_exp": "10.92"}
        self.assertEqual({name: f"{float(row[name]):.{len(text.split('.')[1])}f}" for name, text in expected.items()},
                         expected)
        # hbar*omega = hbar*c * sqrt(2 hw / (mu c^2)), mu c^2 = 16*208/224 * 931.494 MeV = 13 839.3 MeV,
        # hw = 3.6539 MeV/fm^2: 197.327 * sqrt(7.3078 / 13839.3) = 4.534 MeV.
        self.assertAlmostEqual(float(row["hbar_omega"]), 4.534, delta=0.001)


# --- any folder of files in the same format -------------------------------------------------------------------------

class UnseenFolder(unittest.TestCase):
    """unseen/ holds made-up points in the measured files' layout: 16O + 92Zr with CRLF line ends, a byte-order
    mark, unsorted energies, a point below the computed range (0.65 B0 is about 28 MeV) and one above it
    (1.3 B0 is about 56 MeV), a measured 0; and 136Xe + 208Pb, where the barrier search finds no barrier."""

    out = None

    @classmethod
    def setUpClass(cls):
        cls.out = scratch("validation-unseen")
        cls.result = run_validate(["--data", UNSEEN, "--out", cls.out])

    def test_report_names_each_file_and_draws_each_system(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        with open(os.path.join(self.out, "report.md"), encoding="utf-8") as file:
            report = file.read()
        self.assertIn("`16O+92Zr.csv`: 16O+92Zr, not stated, 6 points", report)
        self.assertIn("`xe136-pb208.csv`: 136Xe+208Pb, not stated, 1 points", report)
        for name in ("barriers-bm", "16O+92Zr", "xe136-pb208"):
            for extension in ("png", "pdf"):
                self.assertGreater(os.path.getsize(os.path.join(self.out, "figures", f"{name}.{extension}")), 1000)

    def test_points_the_model_cannot_judge_are_counted_not_used(self):
        statuses = {(row["system"], float(row["Ecm_MeV"])): row["status"]
                    for row in read_csv(os.path.join(self.out, "excitation-points.csv"))}
        self.assertEqual(statuses, {
            ("16O+92Zr", 20.0): "outside the computed energy range",
            ("16O+92Zr", 40.0): "used",
            ("16O+92Zr", 42.0): "used",
            ("16O+92Zr", 44.0): "measured 0",
            ("16O+92Zr", 50.0): "used",
            ("16O+92Zr", 60.0): "outside the computed energy range",
            ("xe136-pb208", 440.0): "no barrier found",
        })
        summary = {row["system"]: row for row in read_csv(os.path.join(self.out, "excitation-summary.csv"))}
        self.assertEqual((summary["16O+92Zr"]["used"], summary["16O+92Zr"]["outside"]), ("3", "2"))
        self.assertEqual(summary["xe136-pb208"]["note"], "no barrier found (hw <= 0)")


@unittest.skipUnless(os.environ.get("HIFUS_FIT_TESTS") == "1", "the build has no Python module to fit with")
class Fits(unittest.TestCase):
    """--fit on unseen/: 16O + 92Zr has errors for three of its five positive points; 136Xe + 208Pb has no
    barrier to shift."""

    @classmethod
    def setUpClass(cls):
        cls.out = scratch("validation-fits")
        cls.result = run_validate(["--data", UNSEEN, "--out", cls.out, "--fit", "--no-figures"])

    def test_every_system_is_fitted_or_named_with_the_reason(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        rows = {row["system"]: row for row in read_csv(os.path.join(self.out, "fit-summary.csv"))}
        self.assertEqual(rows["xe136-pb208"]["status"], "no barrier found (hw <= 0)")
        zr = rows["16O+92Zr"]
        self.assertEqual(zr["status"], "converged")
        # 0.2/1.5, 5/60 and 30/900: the median is 5/60 = 8.33 %.
        self.assertIn("the 3 without an error take the median relative error of those, 8.33 %",
                      zr["error_policy"])
        self.assertEqual(zr["preferred"], "rule is 1")  # no reference system for 92Zr
        with open(os.path.join(self.out, "fits.md"), encoding="utf-8") as file:
            report = file.read()
        self.assertIn("1 of 2 systems converged.", report)
        self.assertIn("- xe136-pb208: no barrier found (hw <= 0)", report)
        self.assertTrue(os.path.isfile(os.path.join(self.out, "fits", "16O+92Zr", "report.md")))


class Interpolation(unittest.TestCase):
    # Grid rows (E, Sigfus, Sigfus(gamma=1)): a 1 -> 100 mb step and a 0 -> 2 mb step.
    TABLE = [(10.0, 1.0, 0.0), (10.1, 100.0, 2.0)]

    def test_log_linear_between_positive_values_linear_from_zero_none_outside(self):
        cases = (
            ("at a grid energy, the printed value", 10.0, 1, 1.0),
            ("halfway in log sigma: the geometric mean", 10.05, 1, 10.0),
            ("from 0 the interpolation is linear", 10.05, 2, 1.0),
            ("the last grid energy", 10.1, 1, 100.0),
        )
        for name, energy, column, expected in cases:
            with self.subTest(name):
                self.assertAlmostEqual(compare.interpolate(self.TABLE, energy, column), expected, places=9)
        for energy in (9.99, 10.11):
            self.assertIsNone(compare.interpolate(self.TABLE, energy, 1))


class BadInput(unittest.TestCase):
    HEADING = "Ecm_MeV,sigma_mb,dsigma_mb,source\n"
    REACTION = "# reaction: 16 8 208 82\n"

    def test_each_refusal_is_one_line_naming_the_file_and_line(self):
        cases = (
            ("no reaction line", self.HEADING + "70,1,,x\n", "no reaction"),
            ("a reaction of three numbers", "# reaction: 16 8 208\n" + self.HEADING, ":1: reaction '16 8 208'"),
            ("a word for a cross section", self.REACTION + self.HEADING + "70,many,,x\n",
             ":3: cross section 'many' is not a number"),
            ("a negative cross section", self.REACTION + self.HEADING + "70,-1,,x\n",
             ":3: cross section '-1' must not be below 0"),
            ("another heading", self.REACTION + "E,sigma\n70,1\n", "expected the heading"),
            ("no point", self.REACTION + self.HEADING, "no measured point"),
        )
        for name, text, message in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as data:
                path = os.path.join(data, "bad.csv")
                with open(path, "w", encoding="utf-8") as file:
                    file.write(text)
                out = os.path.join(data, "out")
                result = run_validate(["--data", data, "--out", out, "--no-figures"])
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertTrue(result.stderr.startswith(f"validate: {path}"), result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(out), "nothing is written for bad input")

    def test_missing_folder_and_failing_hifus(self):
        with tempfile.TemporaryDirectory() as data:
            missing = run_validate(["--data", os.path.join(data, "none"), "--no-figures"])
            self.assertEqual((missing.returncode, missing.stderr.strip()),
                             (1, f"validate: {os.path.join(data, 'none')}: no such folder"))
            # A build folder whose hifus-scan fails without a word.
            build = os.path.join(data, "build")
            os.makedirs(build)
            for name in ("hifus", "hifus-scan"):
                os.symlink("/bin/false", os.path.join(build, name))
            os.symlink(os.path.join(os.path.dirname(os.path.abspath(HIFUS)), "python"), os.path.join(build, "python"))
            failing = subprocess.run([VALIDATE, "--hifus", os.path.join(build, "hifus"), "--data", UNSEEN, "--out",
                                      data, "--no-figures"], capture_output=True, text=True, timeout=600)
            self.assertEqual((failing.returncode, failing.stderr), (1, "validate: hifus-scan failed: exit status 1\n"))


class CoupledChannels(unittest.TestCase):
    """--cc on three points of 16O + 144Sm, one in each region of its measured mean barrier B_m = 61.02 MeV (hifus's
    table): 57.5713 MeV is below B_m - 2, 61.1082 within 2 MeV, 64.6991 above B_m + 2."""

    def test_one_system_through_the_coupled_channels_table(self):
        data = scratch("validation-cc-data")
        os.makedirs(data)
        with open(os.path.join(SOURCE_DIR, "validation", "data", "16O+144Sm.csv"), encoding="utf-8") as file:
            lines = file.read().splitlines()
        kept = [line for line in lines if not line[:1].isdigit()]
        kept += [line for line in lines if line.split(",")[0] in ("57.5713", "61.1082", "64.6991")]
        with open(os.path.join(data, "16O+144Sm.csv"), "w", encoding="utf-8") as file:
            file.write("\n".join(kept) + "\n")
        out = scratch("validation-cc")
        result = run_validate(["--data", data, "--out", out, "--no-figures", "--cc"])
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = read_csv(os.path.join(out, "cc-points.csv"))
        self.assertEqual([(row["E"], row["Bm"], row["region"]) for row in rows],
                         [("57.5713", "61.02", "below"), ("61.1082", "61.02", "around"),
                          ("64.6991", "61.02", "above")])
        # The default model's column is the program's own sigma_fus at the energy.
        printed = subprocess.run([HIFUS, "16O+144Sm", "--energies", "57.5713,61.1082,64.6991", "--json"],
                                 capture_output=True, text=True, timeout=120, cwd=WORK_DIR)
        self.assertEqual(printed.returncode, 0, printed.stderr)
        energies = json.loads(printed.stdout)["energies"]
        sigfus = [row[energies["columns"].index("sigfus")] for row in energies["rows"]]
        self.assertEqual([float(row["default"]) for row in rows], sigfus)
        for row in rows:
            self.assertGreater(float(row["cc"]), 0)  # no silent zero, not even below the barrier
        with open(os.path.join(out, "report.md"), encoding="utf-8") as file:
            section = file.read().split("## Coupled channels", 1)[1]
        # 16O's 3- and 144Sm's 2+ and 3- are coupled.
        self.assertIn("1 systems, 1 with couplings", section)
        # One point per region: the median is that point's ratio and the rms of log10 its |log10|.
        table = {line.split("|")[1].strip(): [cell.strip() for cell in line.strip().strip("|").split("|")[1:]]
                 for line in section.splitlines() if line.startswith("| default") or line.startswith("| cc ")}
        for model in ("default", "cc"):
            expected = []
            for row in rows:
                ratio = float(row[model]) / float(row["measured"])
                expected.append(f"{ratio:.3g}, {abs(math.log10(ratio)):.2f} (1, 0)")
            self.assertEqual(table[model], expected, model)


class CoupledChannelsStatistics(unittest.TestCase):
    def test_zeros_are_counted_and_left_out_of_the_rms_not_the_median(self):
        # ratios 0, 1, 100: median 1; rms of log10 over 1 and 100: sqrt((0 + 4) / 2) = 1.414; 3 points, 1 zero.
        self.assertEqual(cc.statistics_of([0.0, 1.0, 100.0]), (1.0, math.sqrt(2), 3, 1))
        self.assertIsNone(cc.statistics_of([]))
        regions = [(58.9, "below"), (59.0, "around"), (63.0, "around"), (63.1, "above")]  # B_m = 61 MeV
        self.assertEqual([cc.region_of(energy, 61.0) for energy, _ in regions], [name for _, name in regions])


class CoupledBarrierCentroid(unittest.TestCase):
    def test_line_zero_is_the_centroid_above_every_barrier_and_below_it_inside(self):
        # Two parabolic barriers, 58 and 62 MeV with weights 0.3 and 0.7 (centroid 60.8 MeV), hbar omega 4 MeV,
        # R 10 fm: E sigma = sum of w (hbar omega R^2 / 2) ln(1 + exp(2 pi (E - B) / hbar omega)) (Wong). Above
        # both by x >= 3 MeV, ln(1 + e^y) = y + ln(1 + e^-y) differs from the straight line pi R^2 (E - B) by at
        # most (hbar omega / 2 pi) e^(-2 pi x / hbar omega) = 0.006 MeV, so the zero is 60.8 within 0.02 MeV and
        # the slope pi R^2 = 314.16 fm^2. Inside the distribution E sigma lies above that line with a smaller
        # slope, so the zero there falls below the centroid.
        def e_sigma(energy):
            return sum(w * 2.0 * 100.0 * math.log1p(math.exp(2 * math.pi * (energy - b) / 4.0))
                       for w, b in ((0.3, 58.0), (0.7, 62.0)))
        above = [65.0, 67.0, 69.0, 72.0]
        zero, slope = centroid.line_zero(above, [e_sigma(e) for e in above])
        self.assertAlmostEqual(zero, 60.8, delta=0.02)
        self.assertAlmostEqual(slope, math.pi * 100.0, delta=0.5)
        inside = [59.0, 60.0, 61.0, 62.0]
        self.assertLess(centroid.line_zero(inside, [e_sigma(e) for e in inside])[0], 60.8 - 0.5)


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else ""
    cases = {"guard": [RegressionGuard], "inputs": [UnseenFolder, Fits, Interpolation, BadInput, CoupledChannels,
                                                    CoupledChannelsStatistics, CoupledBarrierCentroid]}.get(mode)
    if cases is None:
        raise SystemExit(__doc__)
    os.makedirs(WORK_DIR, exist_ok=True)
    loader = unittest.TestLoader()
    suite = unittest.TestSuite(loader.loadTestsFromTestCase(case) for case in cases)
    return 0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
