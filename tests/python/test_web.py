"""hifus-web's JSON API against the program: every field of a run equals the
hifus program's summary for the same input and the module's Result; the
files it offers are the program's bytes; bad requests get 4xx JSON errors;
uploads are capped; a foreign Host header or Origin is refused; concurrent
requests are answered or refused cleanly, in bounded time and memory."""

import concurrent.futures
import csv
import json
import math
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import tomllib
import unittest
import urllib.parse
from pathlib import Path

import numpy as np

import hifus
from support import BINARY, SOURCE_DIR
from web_support import WEB, Server, program_run, wait_until

HIFUS_FIT = Path(BINARY).resolve().parent / "hifus-fit"

# (what is typed, the same reaction as the program reads it, mass table):
# light, medium with a measured barrier and a validation set, heavy, one with
# a warning (1H has no neutron to transfer), one beyond the model's limits
# (no barrier within the grid).
REACTIONS = (
    ("12C+12C", "12 6 12 6", "ame1995"),
    ("16O+208Pb", "16 8 208 82", "ame2020"),
    ("48Ca+238U", "48 20 238 92", "ame2020"),
    ("p+208Pb", "1 1 208 82", "ame1995"),
    ("1 1 1 1", "1 1 1 1", "ame1995"),
)


def run_path(reaction, **parameters):
    return "/api/run?" + urllib.parse.urlencode({"reaction": reaction, **parameters})


def as_json_value(value):
    """A Result's value as the JSON form holds it: null for absent or not finite."""
    if value is None or (isinstance(value, float) and not math.isfinite(value)):
        return None
    return value


class Api(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server("--max-upload", "1000")

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_every_field_equals_the_program_and_the_module(self):
        for typed, line, masses in REACTIONS:
            with self.subTest(typed):
                status, _, answer = self.server.get_json(run_path(typed, masses=masses))
                self.assertEqual(status, 200, answer)
                run = answer["run"]
                done, row, _ = program_run(line, masses)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(run["reaction"], row["reaction"])
                for field in hifus.FIELDS:
                    if not field.column:
                        continue
                    text = row[field.column]
                    if field.text:
                        self.assertEqual(run[field.name], text, field.name)
                    elif text == "":
                        self.assertIsNone(run[field.name], field.name)
                    else:
                        self.assertEqual(run[field.name], float(text), field.name)
                # The CSV keeps no comma or double quote inside a field and joins warnings by " | ".
                self.assertEqual(" | ".join(w["text"].replace(",", ";").replace('"', "'") for w in run["warnings"]),
                                 row["warnings"])
                self.assertEqual(run["units"], {field.name: field.unit for field in hifus.FIELDS})

                # Fields without a CSV column, and the tables, against the module.
                result = hifus.run(*hifus.parse_reaction(line), masses=masses)
                for field in hifus.FIELDS:
                    self.assertEqual(run[field.name], as_json_value(getattr(result, field.name)), field.name)
                for table in ("xsec", "deff", "potential"):
                    rows = np.array(run[table]["rows"], dtype=float).reshape(-1, len(run[table]["columns"]))
                    expected = getattr(result, table)
                    self.assertEqual(run[table]["columns"], list(expected.dtype.names))
                    matrix = expected.view(np.float64).reshape(len(expected), -1)
                    np.testing.assert_array_equal(rows, np.where(np.isfinite(matrix), matrix, np.nan))

    def test_downloads_are_the_programs_files(self):
        done, row, files = program_run("16 8 208 82", "ame2020")
        self.assertEqual(done.returncode, 0, done.stderr)
        for name, content in files.items():
            with self.subTest(name):
                status, headers, body = self.server.request(
                    "GET", "/api/download?" + urllib.parse.urlencode(
                        {"reaction": "16O+208Pb", "masses": "ame2020", "file": name}))
                self.assertEqual(status, 200)
                self.assertEqual(body, content)
                self.assertEqual(headers["Content-Disposition"], f'attachment; filename="16O+208Pb-{name}"')
        status, _, body = self.server.request("GET", "/api/download?reaction=16O%2B208Pb&masses=ame2020&file=csv")
        self.assertEqual(status, 200)
        lines = body.decode().splitlines()
        for name, unit in (("B0", "MeV"), ("Q", "MeV"), ("Bm", "MeV")):
            self.assertIn(f"{name},{float(row[name])!r},{unit}", lines)

    def test_a_light_reaction_is_computed_well_under_100_ms(self):
        # The server's own clock around the computation; a cached run would say nothing.
        _, _, answer = self.server.get_json(run_path("12C+12C", gamma="1.25"))
        self.assertLess(answer["seconds"], 0.1)

    def test_energies_chosen_are_the_modules_cross_sections(self):
        result = hifus.run(16, 8, 208, 82, masses="ame1995")
        # FROM:TO:STEP is FROM + k STEP up to TO, which belongs to the range
        # within a millionth of a step as in hifus --energies (60.99999999 is
        # 1e-7 of a step below 61: 11 energies); a list is taken as it is.
        for energies, values in (("60:80:5", [60.0, 65.0, 70.0, 75.0, 80.0]), ("72.5, 61", [72.5, 61.0]),
                                 ("60:60.99999999:0.1", [60 + k * 0.1 for k in range(11)])):
            with self.subTest(energies):
                status, _, answer = self.server.get_json(run_path("16O+208Pb", energies=energies))
                self.assertEqual(status, 200, answer)
                expected = result.cross_sections(values)
                self.assertEqual(answer["energies"]["columns"], list(expected.dtype.names))
                self.assertEqual(answer["energies"]["rows"], [list(row) for row in expected.tolist()])

    def test_laboratory_energies_are_the_modules_lab_cross_sections(self):
        result = hifus.run(16, 8, 208, 82, masses="ame1995")
        expected = result.cross_sections([80.0, 85.0, 90.0], lab=True)
        status, _, answer = self.server.get_json(run_path("16O+208Pb", energies="80:90:5", lab="1"))
        self.assertEqual(status, 200, answer)
        self.assertTrue(answer["energies"]["lab"])
        self.assertEqual(answer["energies"]["columns"], list(expected.dtype.names))
        self.assertEqual(answer["energies"]["rows"], [list(row) for row in expected.tolist()])
        self.assertIn("--energies 80:90:5 --lab", answer["command"])
        self.assertIn("lab=True", answer["python"])

    def test_the_validation_set_comes_with_its_reaction(self):
        with open(SOURCE_DIR / "validation" / "data" / "16O+208Pb.csv", newline="") as file:
            rows = [row for row in csv.reader(line for line in file if not line.startswith("#"))][1:]
        expected = sorted([float(e), float(s), float(d) if d else None] for e, s, d, _ in rows)
        _, _, answer = self.server.get_json(run_path("16O+208Pb"))
        self.assertEqual(answer["measured_data"]["name"], "16O+208Pb")
        self.assertEqual(answer["measured_data"]["points"], expected)
        _, _, answer = self.server.get_json(run_path("16O+209Bi"))
        self.assertIsNone(answer["measured_data"])

    def test_bad_requests_get_json_errors(self):
        done, _, _ = program_run("8 16 208 82", "ame1995")
        program_message = done.stderr.strip().removeprefix("hifus: ")
        cases = (
            # (method, path, status, the error says)
            ("GET", run_path("8 16 208 82"), 400, program_message),
            ("GET", run_path("16Xx+208Pb"), 400, "16Xx"),
            ("GET", "/api/run", 400, "no reaction"),
            ("GET", run_path("16O+208Pb", masses="/etc/passwd"), 400, "not a bundled table"),
            ("GET", run_path("16O+208Pb", masses="../data/ame2020.dat"), 400, "not a bundled table"),
            ("GET", run_path("16O+208Pb", gamma="0"), 400, "finite positive"),
            ("GET", run_path("16O+208Pb", gamma="abc"), 400, "not a number"),
            # The energies are read by the programs' grammar (hifus.parse_energies), in its words.
            ("GET", run_path("16O+208Pb", energies="80:60:1"), 400, "the range ends below its start"),
            ("GET", run_path("16O+208Pb", energies="1:1e9:1e-3"), 400, "at most"),
            # Counted, not built: a range of 10^608 energies is refused at once.
            ("GET", run_path("16O+208Pb", energies="1:1e308:1e-300"), 400, "more than 10^15 energies"),
            ("GET", run_path("16O+208Pb", energies="1:1e12:1"), 400, "asks for 1000000000000 energies"),
            # Digits of other scripts, and the words float() takes, are not energies to the program.
            ("GET", run_path("16O+208Pb", energies="\u0666\u0660"), 400, "is not a number"),
            ("GET", run_path("16O+208Pb", energies="1_000"), 400, "is not a number"),
            ("GET", run_path("16O+208Pb", energies="inf"), 400, "'inf' is not a positive energy"),
            ("GET", run_path("16O+208Pb", energies="-5"), 400, "positive"),
            # The programs read @FILE from their disk; the page must not read the server's files.
            ("GET", run_path("16O+208Pb", energies="@/etc/passwd"), 400, "the page reads no files"),
            ("GET", "/api/download?reaction=16O%2B208Pb&file=..%2F..%2Fetc%2Fpasswd", 400, "choose one of"),
            ("GET", "/api/run?reaction=16O%2B208Pb&reaction=12C%2B12C", 400, "given 2 times"),
            ("GET", "/app.py", 404, "no such page"),
            ("GET", "/../../etc/passwd", 404, "no such page"),
            ("POST", "/api/run", 405, "takes GET"),
            ("GET", "/api/data", 405, "takes POST"),
            ("POST", "/api/data", 411, "Content-Length"),
        )
        for method, path, status, message in cases:
            with self.subTest(path):
                got, headers, body = self.server.request(method, path)
                self.assertEqual(got, status, body)
                self.assertEqual(headers["Content-Type"], "application/json")
                answer = json.loads(body)
                self.assertEqual(list(answer), ["error"])
                self.assertIn(message, answer["error"])

    def test_a_fit_is_the_workbenchs_fit_of_the_same_table(self):
        path = SOURCE_DIR / "validation" / "data" / "16O+154Sm.csv"
        expected = hifus.fit(hifus.Measurement.load(path), model="default", free=["dB", "gamma"], masses="ame1995")
        request = {"reaction": "16O+154Sm", "masses": "ame1995", "data": path.read_text(), "name": "16O+154Sm",
                   "free": ["dB", "gamma"]}
        # The table is larger than this server's 1000-byte upload cap; a fit request may
        # carry it with 64 KiB for its wrapping.
        status, _, body = self.server.request("POST", "/api/fit", body=json.dumps(request).encode(),
                                              headers={"Content-Type": "application/json"})
        self.assertEqual(status, 200, body)
        answer = json.loads(body)
        self.assertEqual(answer["values"], expected.values)
        self.assertEqual(answer["errors"], expected.errors)
        self.assertEqual(answer["chi2"], expected.chi2)
        # A coupled-channels fit is the workbench's, on one core: the same values as hifus.fit with threads = 1.
        # Three points of 16O+208Pb (the 2+ and 3- vibrations of both nuclei: 9 channels, within this
        # server's work for a fit at three energies, not at five), sigma from the default model: a cheap
        # fit of V0 alone.
        energies = [72.0, 74.0, 76.0]
        sigma = hifus.run("16O+208Pb").cross_sections(energies)["sigfus"]
        table = "".join(f"{e} {s:.6g} {0.1 * s:.6g}\n" for e, s in zip(energies, sigma))
        measurement = hifus.Measurement((16, 8, 208, 82), energies, [float(f"{s:.6g}") for s in sigma],
                                        [float(f"{0.1 * s:.6g}") for s in sigma], name="uploaded table")
        expected = hifus.fit(measurement, model="cc", free=["V0"], masses="ame1995", numerics={"threads": 1})
        status, _, body = self.server.request("POST", "/api/fit", body=json.dumps(
            {"reaction": "16O+208Pb", "masses": "ame1995", "data": table, "model": "cc", "free": ["V0"]}).encode(),
            headers={"Content-Type": "application/json"})
        self.assertEqual(status, 200, body)
        self.assertEqual(json.loads(body)["values"], expected.values)
        # 60 points of 16O+154Sm (6 levels of the band, so 6 channels; a fit solves at the points only) are
        # 60 x 6^3 x 1000 grid points = 1.3e7 per evaluation, above this server's 1e7 for a fit.
        many = "".join(f"{50 + 0.3 * k:.1f} 10 1\n" for k in range(60))
        status, _, body = self.server.request("POST", "/api/fit", body=json.dumps(
            {"reaction": "16O+154Sm", "data": many, "model": "cc"}).encode(),
            headers={"Content-Type": "application/json"})
        self.assertEqual(status, 400, body)
        self.assertIn("hifus-fit --model cc", json.loads(body)["error"])
        # Quasi-elastic ratios ('# kind: qel'): the workbench's fit of the default model's Sigqel.
        energies = [56.0, 58.0, 60.0, 62.0, 64.0, 66.0]
        ratios = [float(f"{r:.6g}") for r in hifus.workbench.DefaultModel((16, 8, 154, 62), masses="ame1995")
                  .quasi_elastic(energies, dB=-1.0)]
        qel = "# kind: qel\n" + "".join(f"{e} {r} 0.01\n" for e, r in zip(energies, ratios))
        expected = hifus.fit(hifus.Measurement((16, 8, 154, 62), energies, ratios, [0.01] * 6, kind="qel",
                                               name="qel"), model="default", free=["dB"], masses="ame1995")
        status, _, body = self.server.request("POST", "/api/fit", body=json.dumps(
            {"reaction": "16O+154Sm", "masses": "ame1995", "data": qel, "free": ["dB"]}).encode(),
            headers={"Content-Type": "application/json"})
        self.assertEqual(status, 200, body)
        answer = json.loads(body)
        self.assertEqual((answer["kind"], answer["values"]), ("qel", expected.values))
        self.assertAlmostEqual(answer["values"]["dB"], -1.0, delta=0.01)
        self.assertIn("D_qel", answer["curve"])
        for bad, message in (({"data": "60 1\n"}, "no reaction"), ({"data": 5}, '"data"'),
                             ({"reaction": "16O+154Sm", "data": "60 1\n", "model": "bogus"}, "not one of default, cc"),
                             ({"reaction": "16O+154Sm", "data": "60 1\n62 2\n64 8\n", "free": ["x"]}, "unknown parameter"),
                             ({"reaction": "16O+154Sm", "data": "60 1\n62 2\n64 8\n", "free": ["dB", "dB"]},
                              "names a parameter twice"),
                             ("[" * 30000 + "]" * 30000, "nested too deeply"),
                             ('{"data": "60 1", "reaction": NaN}', "NaN is not a number JSON allows")):
            with self.subTest(str(bad)[:60]):
                text = bad if isinstance(bad, str) else json.dumps(bad)
                status, _, body = self.server.request("POST", "/api/fit", body=text.encode(),
                                                      headers={"Content-Type": "application/json"})
                self.assertEqual(status, 400, body)
                self.assertIn(message, json.loads(body)["error"])

    def test_the_fitted_curve_has_at_most_400_points_over_the_datas_range(self):
        # A point at 10 000 MeV made a curve of 200 000 points on the model's 0.05 MeV grid.
        table = "60 1 0.1\n62 10 1\n64 60 6\n66 150 15\n10000 1000 100\n"
        status, _, body = self.server.request("POST", "/api/fit", body=json.dumps(
            {"reaction": "16O+144Sm", "data": table, "free": ["dB"]}).encode(), headers={"Content-Type": "application/json"})
        self.assertEqual(status, 200, body)
        curve = json.loads(body)["curve"]
        self.assertLessEqual(len(curve["E"]), 400)
        self.assertEqual(len(curve["sigma"]), len(curve["E"]))
        # The measured range widened by two steps of D (2 MeV) on either side.
        self.assertEqual(curve["E"][0], 56.0)
        self.assertAlmostEqual(curve["E"][-1], 10004.0, places=6)

    def test_uploads_are_parsed_in_memory_and_capped(self):
        table = b"# reaction: 16 8 144 62\nEcm_MeV,sigma_mb,dsigma_mb\n60,1,0.1\n62,10,1\n64,60,2\n66,150,\n"
        status, _, body = self.server.request("POST", "/api/data?name=mine.csv", body=table)
        self.assertEqual(status, 200, body)
        answer = json.loads(body)
        self.assertEqual(answer["points"], [[60, 1, 0.1], [62, 10, 1], [64, 60, 2], [66, 150, None]])
        self.assertEqual(answer["reaction"], [16, 8, 144, 62])
        # E sigma = 60, 620, 3840, 9900 at steps of 2 MeV: D = (f0 - 2 f1 + f2)/4 at the mean energy, with
        # dD = sqrt(df0^2 + 4 df1^2 + df2^2)/4, df = E dsigma = 6, 62, 128; none where a point has no error.
        self.assertEqual(answer["step"], 2.0)
        self.assertEqual(answer["barrier_distribution"],
                         [[62, (3840 - 2 * 620 + 60) / 4, math.sqrt(6 ** 2 + 4 * 62 ** 2 + 128 ** 2) / 4, 60, 62, 64],
                          [64, (9900 - 2 * 3840 + 620) / 4, None, 62, 64, 66]])
        # The server was started with --max-upload 1000: one byte more is
        # refused by hifus-web, far more by waitress before the body is read.
        for size in (1001, 1000 + 64 * 1024 + 1):
            with self.subTest(size):
                status, _, body = self.server.request("POST", "/api/data", body=b"1 1\n" * (size // 4) + b"\n" * (size % 4))
                self.assertEqual(status, 413, body)
        # E sigma near 1e308 overflows: D is null there, the answer is JSON.
        status, _, body = self.server.request("POST", "/api/data", body=b"60 1\n61 1e308\n62 1\n")
        self.assertEqual(status, 200, body)
        self.assertEqual(json.loads(body)["barrier_distribution"], [[61, None, None, 60, 61, 62]])
        status, _, body = self.server.request("POST", "/api/data", body=b"60 1\n62 x\n")
        self.assertEqual(status, 400)
        self.assertIn("line 2", json.loads(body)["error"])

    def test_the_pages_barrier_distribution_is_hifus_fits(self):
        # One table, two ways in: uploaded to the page and fitted by hifus-fit. Its D (values, errors and the
        # three points of each) must be the same; the CSV holds 10 significant digits.
        path = SOURCE_DIR / "validation" / "data" / "16O+144Sm.csv"
        with tempfile.TemporaryDirectory(prefix="hifus-web-d-") as out:
            done = subprocess.run([str(HIFUS_FIT), str(path), "--out", out, "--no-figures"], capture_output=True,
                                  text=True, timeout=600)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(out, "barrier-distribution.csv"), newline="") as stream:
                fitted = list(csv.DictReader(stream))
        # The validation set travels with the page: /api/run attaches it; an upload of its text gives the same.
        _, _, run = self.server.get_json(run_path("16O+144Sm"))
        status, _, body = self.server.request("POST", "/api/data?name=16O%2B144Sm.csv", body=path.read_bytes())
        self.assertEqual(status, 200, body)
        for page in (run["measured_data"]["barrier_distribution"], json.loads(body)["barrier_distribution"]):
            self.assertEqual(len(page), len(fitted))
            for mine, theirs in zip(page, fitted):
                for value, column in zip(mine, ("E_MeV", "D_mb_per_MeV", "dD_mb_per_MeV", "E0", "E1", "E2")):
                    if theirs[column] == "":  # a point without an error: no error of D
                        self.assertIsNone(value)
                    else:
                        self.assertAlmostEqual(value, float(theirs[column]), delta=1e-9 * abs(value))

    def test_foreign_hosts_and_origins_are_refused(self):
        port = self.server.port
        for host, status in ((f"evil.example:{port}", 421), (f"127.0.0.1:{port + 1}", 421), ("127.0.0.1", 421),
                             (f"localhost:{port}", 200), (f"[::1]:{port}", 200), (f"LOCALHOST:{port}", 200)):
            with self.subTest(host):
                got, _, body = self.server.request("GET", "/api/info", host=host)
                self.assertEqual(got, status, body)
        got, _, body = self.server.request("POST", "/api/data", body=b"60 1\n",
                                           headers={"Origin": "http://evil.example"})
        self.assertEqual(got, 403, body)
        got, _, _ = self.server.request("POST", "/api/data", body=b"60 1\n",
                                        headers={"Origin": f"http://localhost:{port}"})
        self.assertEqual(got, 200)

    def test_pages_carry_a_policy_without_inline_script(self):
        for path in ("/", "/app.js", "/api/info"):
            with self.subTest(path):
                status, headers, body = self.server.request("GET", path)
                self.assertEqual(status, 200)
                policy = dict(part.strip().split(" ", 1) for part in headers["Content-Security-Policy"].split(";"))
                self.assertEqual(policy["script-src"], "'self'")
                self.assertEqual(policy["default-src"], "'none'")
                self.assertEqual(headers["X-Content-Type-Options"], "nosniff")
        _, _, page = self.server.request("GET", "/")
        self.assertNotIn(b"<script>", page)
        self.assertNotIn(b"onclick", page.lower())


# A projectile band and two target vibrations (one with two phonons), a given
# bare potential and laboratory energies: every reading path of the input, on
# a coarse grid so that it stays cheap under the sanitizers.
CC_TOML = """reaction = "16O + 144Sm"
[potential]
V0 = 105.1
r0 = 1.1
a = 0.75
[projectile]
radius = 1.2
rotation = { e2 = 6.92, beta2 = 0.1, levels = 2 }
[target]
radius = 1.06
[[target.vibration]]
energy = 1.66
beta = 0.11
lambda = 2
[[target.vibration]]
energy = 1.81
beta = 0.21
lambda = 3
phonons = 2
[energies]
min = 66
max = 78
step = 4
lab = true
[numerics]
r_max = 20
dr = 0.1
"""
CC_TABLES = tomllib.loads(CC_TOML)


def cc_program(toml):
    """hifus-cc on `toml` in a scratch folder: the text of its hifus-cc.csv."""
    with tempfile.TemporaryDirectory(prefix="hifus-web-cc-") as folder:
        Path(folder, "case.toml").write_text(toml)
        done = subprocess.run([os.environ["HIFUS_CC_BINARY"], "case.toml"], cwd=folder, capture_output=True,
                              text=True, timeout=600)
        if done.returncode != 0:
            raise AssertionError(done.stderr)
        return Path(folder, "hifus-cc.csv").read_text()


class CoupledChannels(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def post(self, body, kind):
        status, headers, answer = self.server.request("POST", "/api/cc", body=body, headers={"Content-Type": kind})
        return status, headers, json.loads(answer)

    def test_a_toml_input_gives_the_programs_csv_and_json_the_same(self):
        status, _, answer = self.post(CC_TOML.encode(), "application/toml")
        self.assertEqual(status, 200, answer)
        program = cc_program(CC_TOML)
        # The CSV offered for download is hifus-cc.csv byte for byte, the description of the run included.
        self.assertEqual(answer["csv"], program)
        # The arrays are the module's doubles exactly (JSON keeps every bit of a
        # double); printed as the program prints them (%.10g) they are its text.
        module = hifus.cc(CC_TABLES["reaction"], **{k: v for k, v in CC_TABLES.items() if k != "reaction"})
        rows = list(csv.DictReader(line for line in program.splitlines() if not line.startswith("#")))
        for name in ("E", "sigma_fus", "sigma_bare", "mean_l", "D_fus", "D_bare"):
            expected = [float(v) if math.isfinite(v) else None for v in getattr(module, name)]
            self.assertEqual(answer[name], expected, name)
            self.assertEqual(["" if v is None else "%.10g" % v for v in answer[name]], [row[name] for row in rows])
        # Lab energies 66..78 MeV are converted to c.m. below them.
        self.assertTrue(all(e < lab for e, lab in zip(answer["E"], range(66, 79, 4))))
        self.assertEqual(answer["channels"], 2 * 4)  # band of 2 levels x (ground, mode 1, 1 and 2 phonons of mode 2)
        self.assertEqual(answer["potential"]["V0"], 105.1)
        self.assertEqual([f["unit"] for f in answer["fields"]], ["MeV", "mb", "mb", "hbar", "mb/MeV", "mb/MeV"])
        # The TOML shown on the page runs in hifus-cc to the same file.
        self.assertEqual(tomllib.loads(answer["toml"]), CC_TABLES)
        self.assertEqual(cc_program(answer["toml"]), program)

        status, _, as_json = self.post(json.dumps(CC_TABLES).encode(), "application/json")
        self.assertEqual(status, 200, as_json)
        for answer_ in (answer, as_json):
            del answer_["seconds"]
        self.assertEqual(as_json, answer)

    def test_bad_and_too_large_inputs_get_4xx_json(self):
        def toml(**changes):
            tables = {**CC_TABLES, **changes}
            return json.dumps({k: v for k, v in tables.items() if v is not None}).encode()
        rotor = {"radius": 1.2, "rotation": {"e2": 0.08, "beta2": 0.3, "levels": 12}}
        cases = (
            # (body, content type, status, the error says)
            (b'reaction = "16O + 144Sm"\n[energies\n', "application/toml", 400, "the TOML input"),
            (b"{", "application/json", 400, "the JSON input"),
            (b"reaction=1", "application/x-www-form-urlencoded", 415, "application/toml"),
            (toml(energies={"min": 60, "max": 70, "stepp": 1}), "application/json", 400, "energies.stepp: unknown key"),
            (toml(target={"radius": 1.06, "rotation": {"e2": "x", "beta2": 0.3, "levels": 3}}), "application/json",
             400, "target.rotation.e2: must be a number"),
            (toml(colour=1), "application/json", 400, "colour: unknown key"),
            (toml(reaction=None), "application/json", 400, "reaction: missing"),
            (toml(energies={"min": 60, "max": 80, "step": 0.01}), "application/json", 400, "at most 200"),
            # 12 levels x 3 = 36 channels.
            (toml(target=rotor, projectile={"radius": 1.2, "vibration": {"energy": 6, "beta": 0.3, "lambda": 3,
                                                                        "phonons": 2}}),
             "application/json", 400, "36 channels"),
            (toml(numerics={"r_max": 1000}), "application/json", 400, "numerics.r_max"),
            (toml(numerics={"r_max": 300, "dr": 0.001}), "application/json", 400, "grid points"),
            # 204 energies computed (48..251 MeV) x 16^3 channels x 6000 grid points = 5e9.
            (toml(energies={"min": 50, "max": 249, "step": 1}, projectile=None,
                  target={**rotor, "rotation": {**rotor["rotation"], "levels": 16}},
                  numerics={"r_max": 300}), "application/json", 400, "too large"),
            # Counted, not listed: 10^8 and 10^600 energies are refused at once.
            (toml(energies={"min": 1, "max": 100000001, "step": 1}), "application/json", 400,
             "100000001 energies asked for"),
            (toml(energies={"min": 1, "max": 1e300, "step": 1e-300}), "application/json", 400,
             "more than 10^15 energies"),
            # Partial waves count: 238U + 238U at 1500 MeV, inert, within every other cap.
            (toml(reaction="238U + 238U", projectile=None, target=None,
                  energies={"min": 1500, "max": 1509, "step": 1}, numerics={"j_max": 1000, "r_max": 500, "dr": 0.025}),
             "application/json", 400, "partial waves"),
            # Values no number of hifus-cc holds, and what JSON or TOML has that an answer cannot echo.
            (toml(energies={"list": [60, 10 ** 30]}), "application/json", 400, "energies.list[1]: 1000000000000000000"),
            (b'{"reaction": "16O + 144Sm", "energies": {"list": [Infinity]}}', "application/json", 400,
             "Infinity is not a number JSON allows"),
            (b'reaction = "16O + 144Sm"\nenergies = {list = [60, inf]}\n', "application/toml", 400,
             "energies.list[1]: inf is not a finite number"),
            (toml(potential={"V0": None, "r0": 1.1, "a": 0.65}), "application/json", 400,
             "potential.V0: null is not a value"),
            (b"#" * (64 * 1024 + 1), "application/toml", 413, "at most 65536"),
            (b"[" * 30000, "application/json", 400, "the JSON input"),
        )
        for body, kind, status, message in cases:
            with self.subTest(message):
                got, headers, answer = self.post(body, kind)
                self.assertEqual(got, status, answer)
                self.assertEqual(list(answer), ["error"])
                self.assertIn(message, answer["error"])

    def test_the_panel_is_prefilled_from_the_table_of_collective_states(self):
        from hifus import structure
        table = structure.read_table()
        for typed, name, mode in (("154sm", "154Sm", "rotation"), ("144Sm", "144Sm", "vibration"),
                                  ("16O", "16O", "vibration"), ("4He", "4He", "inert")):
            with self.subTest(typed):
                status, _, answer = self.server.get_json("/api/structure?nucleus=" + typed)
                self.assertEqual(status, 200, answer)
                self.assertEqual((answer["nucleus"], answer["mode"]), (name, mode))
                expected = structure.structure(table[name]) if name in table else None
                self.assertEqual(answer["arguments"], expected)
        status, _, answer = self.server.get_json("/api/structure?nucleus=../etc")
        self.assertEqual(status, 400, answer)

    def test_a_reaction_prefills_both_nuclei_and_the_default_potential(self):
        # Both nuclei as their own look-ups, the potential and bare barrier as hifus.cc's run of
        # the reaction alone (hifus-cc's default potential, hifus-cc's barrier search).
        status, _, answer = self.server.get_json("/api/structure?reaction=40ca%2B96Zr")
        self.assertEqual(status, 200, answer)
        for side, nucleus in (("projectile", "40Ca"), ("target", "96Zr")):
            status, _, alone = self.server.get_json("/api/structure?nucleus=" + nucleus)
            self.assertEqual(answer[side], alone)
        run = hifus.cc("40Ca + 96Zr", energies=[95.0], barrier_distribution=False)
        self.assertEqual((answer["potential"], answer["bare_barrier"]), (run.bare_potential, run.bare_barrier))
        for query in ("reaction=40Ca%2B", "reaction=", "reaction=a&reaction=b"):
            with self.subTest(query):
                status, _, answer = self.server.get_json("/api/structure?" + query)
                self.assertEqual(status, 400, answer)


class Tables(unittest.TestCase):
    def test_one_range_rule_for_the_programs_and_the_page(self):
        # 1.99999999 is 1e-7 of a step below 2 (11 energies); 1.9999 is 1e-3 below (10).
        from hifus.web import cc
        for stop, count in ((1.99999999, 11), (1.9999, 10)):
            with self.subTest(stop):
                values = hifus.parse_energies(f"1:{stop}:0.1")
                self.assertEqual(len(values), count)
                self.assertEqual(cc.energy_values({"min": 1, "max": stop, "step": 0.1}), values)

    def test_the_work_of_a_cc_request_counts_the_energies_of_d(self):
        from hifus.web import cc
        oxygen_lead = (16.0, 8.0, 208.0, 82.0)
        cases = (
            # (energies, d_step, energies computed): E and E +- d_step where E - d_step > 0.
            ({"min": 60, "max": 70, "step": 2}, 2.0, [58, 60, 62, 64, 66, 68, 70, 72]),
            ({"list": [60, 61.1]}, 2.0, [58, 59.1, 60, 61.1, 62, 63.1]),   # each with its own two neighbours
            ({"list": [1.5]}, 2.0, [1.5]),                                   # 1.5 - 2 <= 0: no D there
            # Lab energies by hifus's rule, E_cm = E_lab M_T / (M_P + M_T) with nuclear masses A u + D - Z m_e
            # (CODATA 2018 u = 931.49410242 MeV, m_e = 0.51099895 MeV; D(16O) = -4.736999, D(208Pb) = -21.763426
            # MeV of data/Mexcess95.dat): 224 * 193687.10796 / 208582.18861 = 208.003916694 MeV, where mass
            # numbers would give 208.
            ({"list": [224], "lab": True}, 2.0, [206.003916694, 208.003916694, 210.003916694]),
        )
        for energies, d_step, expected in cases:
            with self.subTest(energies):
                tables = {"reaction": "16O + 208Pb", "energies": energies}
                got = cc.computed_energies(tables, cc.energy_values(energies), d_step)
                self.assertEqual(got, [round(e, 9) for e in expected])
        # The one rule: what hifus computes from the same laboratory energy.
        self.assertEqual(cc.computed_energies({"reaction": "16O + 208Pb", "energies": {"list": [224], "lab": True}},
                                              [224.0], 0.0),
                         [round(hifus.run(*oxygen_lead).cross_sections([224.0], lab=True)["Ecm"][0], 9)])
        # Counted, not listed: 10^8 or 10^608 energies are a number at once.
        self.assertEqual(cc.energy_count({"min": 1, "max": 100000001, "step": 1}), 100000001)
        self.assertEqual(cc.energy_count({"min": 1, "max": 1e300, "step": 1e-300}), math.inf)
        self.assertIsNone(cc.energy_values({"min": 1, "max": 100000001, "step": 1}))

    def test_the_partial_waves_counted_are_at_least_those_solved(self):
        # hifus.cc solves J = 0, 1, ... until (2J+1) P_J is a 1e-9 share of the sum; its P_J
        # rows are as long as the most waves solved at any energy. Inert nuclei and a small band, cheap.
        from hifus.web import cc
        cases = (("16O + 208Pb", [66.0, 90.0], None), ("58Ni + 58Ni", [92.0, 110.0], None),
                 ("16O + 154Sm", [55.0, 70.0], {"radius": 1.2, "rotation": {"e2": 0.082, "beta2": 0.34, "levels": 3}}))
        for reaction, energies, target in cases:
            with self.subTest(reaction):
                result = hifus.cc(reaction, energies={"list": energies}, target=target, per_j=True,
                                  barrier_distribution=False)
                solved = max(len(row) for row in result.P_J)
                counted = cc.partial_waves(cc.masses_and_charges(reaction), max(energies), cc.DEFAULT_J_MAX)
                self.assertGreaterEqual(counted, solved)
                self.assertLess(counted, 3 * solved)  # an upper estimate, not a wild one

    def test_tables_are_read_by_the_workbenchs_reader(self):
        # The page's uploads are hifus.Measurement.parse: blanks, tabs, commas and semicolons, a heading of words.
        plain = hifus.Measurement.parse("E sigma err\n66 150 5\n60\t1\t0.1\n\n62;10;0.5\n", "plain",
                                        require_reaction=False)
        self.assertEqual(plain.E.tolist(), [60.0, 62.0, 66.0])
        self.assertEqual(plain.dsigma.tolist(), [0.1, 0.5, 5.0])
        self.assertIsNone(plain.reaction)
        for text, message in (("60 1\n61\n", "plain: line 2: 1 columns"),
                              ("E sigma\nsixty 1\n", "plain: line 2: energy 'sixty' is not a number"),
                              ("60 -1\n", "plain: line 1: cross section '-1' must not be below 0"),
                              ("# reaction: 16 8\n60 1\n", "plain: line 1: reaction '16 8'"),
                              ("# nothing\n", "plain: no measured point")):
            with self.subTest(text):
                with self.assertRaises(hifus.MeasurementError) as caught:
                    hifus.Measurement.parse(text, "plain", require_reaction=False)
                self.assertIn(message, str(caught.exception))


class Load(unittest.TestCase):
    """One computing slot, no waiting for it, and more requests at once than it can take: each is
    answered with the right numbers or refused with 503 and a retry hint, the
    rounds finish in bounded time, and the server's memory does not grow
    from round to round."""

    ROUNDS, REQUESTS, CLIENTS = 4, 16, 8

    def test_concurrent_requests_are_answered_or_refused_cleanly(self):
        server = Server("--workers", "1", "--wait", "0")
        try:
            reference = hifus.run(16, 8, 208, 82, masses="ame1995")
            resident = []
            refused = answered = 0
            started = time.monotonic()
            for round_ in range(self.ROUNDS):
                # A gamma of its own per request, so that none comes from the cache of recent runs.
                gammas = [1 + (round_ * self.REQUESTS + k) / 1000 for k in range(self.REQUESTS)]
                with concurrent.futures.ThreadPoolExecutor(self.CLIENTS) as pool:
                    replies = list(pool.map(
                        lambda gamma: server.request("GET", run_path("16O+208Pb", gamma=repr(gamma))), gammas))
                for (status, headers, body), gamma in zip(replies, gammas):
                    answer = json.loads(body)
                    if status == 503:
                        refused += 1
                        self.assertEqual(headers["Retry-After"], "1")
                        self.assertIn("busy", answer["error"])
                    else:
                        answered += 1
                        self.assertEqual(status, 200, answer)
                        self.assertEqual(answer["run"]["B0"], reference.B0)
                        self.assertEqual(answer["run"]["gamma"], gamma)
                resident.append(server.rss_kib())
            elapsed = time.monotonic() - started
            self.assertGreater(answered, 0)
            self.assertGreater(refused, 0)
            self.assertLess(elapsed, 60)
            # After the first round has filled the cache and the allocator's pools. Under
            # AddressSanitizer freed memory sits in its quarantine: the Release run checks this.
            if "asan" not in os.environ.get("LD_PRELOAD", ""):
                self.assertLess(resident[-1] - resident[1], 8 * 1024, resident)
            print(f"load: {answered} answered, {refused} refused in {elapsed:.1f} s; RSS {resident} KiB")
        finally:
            server.stop()

    def test_coupled_channels_share_the_computing_slots(self):
        # Four at once on one slot without waiting: the first holds it for a
        # tenth of a second or more, so at least one is refused.
        server = Server("--workers", "1", "--wait", "0")
        try:
            tables = {"reaction": "16O + 154Sm", "energies": {"min": 50, "max": 70, "step": 1},
                      "target": {"radius": 1.2, "rotation": {"e2": 0.082, "beta2": 0.34, "levels": 6}}}
            body = json.dumps(tables).encode()
            with concurrent.futures.ThreadPoolExecutor(4) as pool:
                replies = list(pool.map(lambda _: server.request("POST", "/api/cc", body=body, headers={
                    "Content-Type": "application/json"}), range(4)))
            statuses = sorted(status for status, _, _ in replies)
            self.assertIn(200, statuses)
            self.assertIn(503, statuses)
            self.assertEqual(set(statuses), {200, 503})
            for status, headers, _ in replies:
                if status == 503:
                    self.assertEqual(headers["Retry-After"], "1")
        finally:
            server.stop()


class ShownCommands(unittest.TestCase):
    """The command line and the Python call the page shows run as shown and
    give the page's numbers: a range of more than 8 energies, and a list typed
    with a newline (which must not become a second shell command)."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_the_command_and_the_call_give_the_pages_numbers(self):
        for energies, lab in (("60:80:1", ""), ("62.5\n70, 75", "1")):
            with self.subTest(energies=energies, lab=lab):
                status, _, answer = self.server.get_json(run_path("16O+208Pb", energies=energies, lab=lab))
                self.assertEqual(status, 200, answer)
                rows = answer["energies"]["rows"]
                columns = answer["energies"]["columns"]
                self.assertNotIn("\n", answer["command"])
                self.assertNotIn("...", answer["python"])
                # The shell command, with this build's hifus for the word hifus.
                self.assertTrue(answer["command"].startswith("echo 16 8 208 82 | hifus "), answer["command"])
                with tempfile.TemporaryDirectory(prefix="hifus-web-") as folder:
                    done = subprocess.run(answer["command"].replace("| hifus ", f"| {BINARY} ", 1), shell=True,
                                          cwd=folder, capture_output=True, text=True, timeout=300)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    with open(os.path.join(folder, "hifus-energies.csv"), newline="") as file:
                        table = [row for row in csv.DictReader(line for line in file if not line.startswith("#"))]
                # hifus-energies.csv holds every double in full: the same numbers, bit for bit.
                self.assertEqual(len(table), len(rows))
                sigma = next(k for k, name in enumerate(columns) if name.lower() == "sigfus")
                self.assertEqual([float(printed["Sigfus"]) for printed in table], [row[sigma] for row in rows])
                # The Python call, run as shown: the same doubles.
                namespace = {}
                exec(answer["python"], namespace)
                lines = answer["python"].splitlines()
                got = eval(lines[-1], namespace)
                self.assertEqual([[_json_cell(v) for v in row] for row in got.tolist()], rows)


def _json_cell(value):
    return value if isinstance(value, str) else as_json_value(float(value))


class Guards(unittest.TestCase):
    """Limits that hold the server's time: a computation past its time limit
    is stopped (its process killed, its slot free again), and connections
    that trickle their headers are closed after the request timeout without
    keeping anyone else out."""

    def test_a_computation_past_its_time_limit_is_stopped(self):
        server = Server("--workers", "1", "--wait", "0", "--time-limit", "0.5")
        try:
            # 12 levels of 154Sm at 11 energies (with D, 14 computed): some seconds on one core, within the work cap.
            tables = {"reaction": "16O + 154Sm", "energies": {"min": 50, "max": 70, "step": 2},
                      "target": {"radius": 1.2, "rotation": {"e2": 0.082, "beta2": 0.34, "levels": 12}}}
            started = time.monotonic()
            status, _, body = server.request("POST", "/api/cc", body=json.dumps(tables).encode(),
                                             headers={"Content-Type": "application/json"})
            self.assertEqual(status, 503, body)
            self.assertIn("longer than this server's limit of 0.5 s and was stopped", json.loads(body)["error"])
            self.assertLess(time.monotonic() - started, 60)
            # No computation is left running under the server, and its one slot is free: a run that
            # may not wait for it (--wait 0) is answered.
            self.assertTrue(wait_until(lambda: not computing(server.process.pid), 30))
            status, _, body = server.request("GET", run_path("16O+208Pb"))
            self.assertEqual(status, 200, body)
        finally:
            server.stop()

    def test_slow_connections_are_closed_and_keep_no_one_out(self):
        # 70 connections that send a header line every half second (more than waitress's
        # 64 connections of before): an ordinary request is still answered, and after the
        # 2 s request timeout (checked each second) the slow ones are closed by the server.
        server = Server("--request-timeout", "2")
        slow = []
        try:
            for _ in range(70):
                connection = socket.create_connection(("127.0.0.1", server.port), timeout=10)
                connection.sendall(b"GET /api/info HTTP/1.1\r\n")
                slow.append(connection)
            status, _, _ = server.request("GET", "/api/info")
            self.assertEqual(status, 200)
            closed = set()
            end = time.monotonic() + 30
            while len(closed) < len(slow) and time.monotonic() < end:
                for k, connection in enumerate(slow):
                    if k in closed:
                        continue
                    try:
                        connection.sendall(f"X-Slow-{k}: {time.monotonic()}\r\n".encode())
                    except OSError:
                        closed.add(k)
                time.sleep(0.5)
            self.assertEqual(len(closed), len(slow))
            status, _, _ = server.request("GET", "/api/info")
            self.assertEqual(status, 200)
        finally:
            for connection in slow:
                connection.close()
            server.stop()


def computing(pid):
    """Processes under `pid` other than multiprocessing's fork server and
    resource tracker: the computations still running."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                command = cmdline.read()
        except (OSError, ValueError, IndexError):
            continue
        found.append((int(entry), parent, command))
    descendants, frontier = [], {pid}
    while frontier:
        children = [(p, command) for p, parent, command in found if parent in frontier]
        descendants += children
        frontier = {p for p, _ in children}
    return [p for p, command in descendants if b"forkserver" not in command and b"resource_tracker" not in command]


class Startup(unittest.TestCase):
    """What stops the server from starting is one line and a non-zero status."""

    def start(self, *arguments, env=None):
        return subprocess.run([WEB, *arguments], capture_output=True, text=True, timeout=120, env=env)

    def test_a_port_in_use_is_one_line(self):
        with socket.socket() as holder:
            holder.bind(("127.0.0.1", 0))
            holder.listen()
            done = self.start("--port", str(holder.getsockname()[1]))
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertRegex(done.stderr, r"^hifus-web: cannot listen on 127.0.0.1 port \d+: Address already in use "
                                      r"\(another program has it: choose another --port, or --port 0 for a free one\)\n$")

    def test_an_ipv4_mapped_address_is_its_ipv4_address(self):
        # It serves on 127.0.0.1, without the warning for an address outside this machine.
        server = Server("--host", "::ffff:127.0.0.1")
        try:
            status, _, _ = server.request("GET", "/api/info")
            self.assertEqual(status, 200)
            os.kill(server.process.pid, signal.SIGTERM)
            server.process.wait(timeout=30)
            # Only the warning matters: waitress may log "Task queue depth is 1" on a busy machine.
            self.assertNotIn("hifus-web: warning", server.process.stderr.read())
        finally:
            server.stop()

    def test_a_missing_mass_table_stops_the_start(self):
        # A copy of the package finds no bundled table (it looks beside the build's module or under
        # an install prefix only): the server says so instead of answering every run with 500.
        with tempfile.TemporaryDirectory(prefix="hifus-web-") as folder:
            shutil.copytree(Path(hifus.__file__).parent, Path(folder) / "hifus")
            env = dict(os.environ, PYTHONPATH=folder)
            done = subprocess.run([sys.executable, "-m", "hifus.web", "--port", "0"], capture_output=True,
                                  text=True, timeout=120, env=env, cwd=folder)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertRegex(done.stderr, r"^hifus-web: cannot start: the mass table ame1995 cannot be read: .*\n$")


if __name__ == "__main__":
    unittest.main()
