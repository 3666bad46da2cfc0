"""The field list and the JSON form of a run come from the program's one table
of fields; the physics they report holds its invariants."""

import glob
import json
import math
import os
import unittest

import numpy as np

import hifus

SOURCE = os.environ["HIFUS_SOURCE_DIR"]


class Fields(unittest.TestCase):
    def test_every_field_is_a_result_attribute_and_a_json_key_of_the_same_value(self):
        for reaction in ((16, 8, 208, 82), (12, 6, 12, 6), (238, 92, 238, 92)):
            r = hifus.run(*reaction)
            document = json.loads(r.to_json())
            for field in hifus.FIELDS:
                value = getattr(r, field.name)
                if field.text:
                    self.assertIsInstance(value, str, field.name)
                    self.assertEqual(document[field.name], value, field.name)
                elif value is None or not math.isfinite(value):
                    self.assertIsNone(document[field.name], field.name)
                else:
                    # The shortest text that reads back: the same double.
                    self.assertEqual(document[field.name], value, field.name)
                self.assertEqual(document["units"][field.name], field.unit)
            # Each warning is its text (a str) and keeps its code.
            self.assertEqual([(w["code"], w["text"]) for w in document["warnings"]],
                             [(w.code, w) for w in r.warnings])
            for name in ("xsec", "deff", "potential"):
                table = getattr(r, name)
                self.assertEqual(document[name]["columns"], list(table.dtype.names))
                rows = np.array(document[name]["rows"], dtype=float).reshape(len(table), -1)
                np.testing.assert_array_equal(rows, table.view(np.float64).reshape(len(table), -1))

    def test_the_summary_columns_are_the_fields_that_the_csv_carries(self):
        with open(os.path.join(SOURCE, "tests", "golden", "o16_pb208", "hifus-summary.csv")) as summary:
            header = summary.readline().strip().split(",")
        columns = [field.column for field in hifus.FIELDS if field.column]
        self.assertEqual([c for c in header if c in columns], columns)
        self.assertEqual(len(header), len(columns) + 5)  # line, reaction, status, warnings, error


class Invariants(unittest.TestCase):
    def test_bm_is_the_first_moment_of_the_printed_deff(self):
        # Deff.DAT prints D_eff normalised to 1 with 6 decimals; Bm (full
        # precision from the summary) is sum B D_eff dB over the rows. Each
        # printed D_eff is off by at most 5e-7, so the sum by at most
        # n * max(B) * 5e-7 * dB, and its norm by n * 5e-7 * dB.
        folders = [os.path.dirname(path) for path in
                   glob.glob(os.path.join(SOURCE, "tests", "golden", "*", "hifus-summary.csv"))]
        checked = 0
        for folder in folders:
            r = hifus.read(folder)
            if len(r.deff) < 2:
                continue
            dB = 0.1
            B, D = r.deff["B"], r.deff["D_eff"]
            moment, norm = np.sum(B * D) * dB, np.sum(D) * dB
            n = len(r.deff)
            bound = n * np.max(np.abs(B)) * 5e-7 * dB + abs(r.Bm) * n * 5e-7 * dB
            self.assertLess(abs(moment - r.Bm), bound + 1e-12, folder)
            self.assertLess(abs(norm - 1), n * 5e-7 * dB + 1e-12, folder)
            checked += 1
        self.assertGreater(checked, 3)

    def test_far_above_the_barrier_fusion_approaches_the_geometric_limit(self):
        # Above E/B = 1.3 for every barrier of the grid (which ends below
        # 1.2 B0), each barrier gives 10 pi R0^2 (1 - B/E) mb exactly, so the
        # average is 10 pi R0^2 (N - M/E) with N the norm of the weights on the
        # grid (within 1 % of 1) and M their first moment, within 0.08 B0 of
        # B0 (the grid's centre lies at 0.963 B0, D_1's at 0.9445 B0). Against
        # 10 pi R0^2 (1 - B0/E) the relative difference is then below
        # 0.01 + 0.08 B0 / (E - B0).
        for reaction in ((16, 8, 208, 82), (40, 20, 90, 40), (12, 6, 12, 6)):
            r = hifus.run(*reaction)
            for factor in (4.0, 10.0):
                E = factor * r.B0
                sigma = r.cross_sections([E])["sigfus"][0]
                limit = 10 * math.pi * r.R0 ** 2 * (1 - r.B0 / E)
                tolerance = 0.01 + 0.08 * r.B0 / (E - r.B0)
                self.assertLess(abs(sigma / limit - 1), tolerance, (reaction, factor, sigma, limit))


if __name__ == "__main__":
    unittest.main()
