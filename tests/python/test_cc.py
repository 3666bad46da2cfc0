"""hifus.cc against the program hifus-cc on the same input: every value of
the module, printed as hifus-cc.csv prints it (%.10g), is the file's text."""

import json
import math
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import hifus

CC_BINARY = os.environ["HIFUS_CC_BINARY"]

# A projectile with a rotational band and a target with two vibrational
# modes, the default potential, and laboratory energies: every reading path.
TOML = """reaction = "16O + 144Sm"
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
min = 62
max = 74
step = 3
lab = true
[output]
sigma_j = true
"""
ARGUMENTS = dict(
    projectile={"radius": 1.2, "rotation": {"e2": 6.92, "beta2": 0.1, "levels": 2}},
    target={"radius": 1.06, "vibration": [{"energy": 1.66, "beta": 0.11, "lambda": 2},
                                         {"energy": 1.81, "beta": 0.21, "lambda": 3, "phonons": 2}]},
    energies={"min": 62, "max": 74, "step": 3, "lab": True})


def printed(value):
    return "" if not math.isfinite(value) else "%.10g" % value


def program_files(toml):
    with tempfile.TemporaryDirectory(prefix="hifus-cc-py-") as folder:
        (Path(folder) / "case.toml").write_text(toml)
        subprocess.run([CC_BINARY, "case.toml"], cwd=folder, check=True, capture_output=True, timeout=600)
        # Past the comment lines (the run's description, the units) and the column names.
        return ([line for line in (Path(folder) / "hifus-cc.csv").read_text().splitlines()
                 if not line.startswith("#")][1:],
                (Path(folder) / "hifus-cc-sigmaJ.csv").read_text().splitlines()[2:])


class CcModule(unittest.TestCase):
    def test_equals_the_programs_files(self):
        rows, per_j = program_files(TOML)
        c = hifus.cc("16O + 144Sm", per_j=True, **ARGUMENTS)
        self.assertEqual(c.channels, 2 * 4)  # band of 2 levels x (ground, 1 phonon of mode 1, 1 and 2 of mode 2)
        mine = [",".join(printed(v) for v in (c.E[i], c.sigma_fus[i], c.sigma_bare[i], c.mean_l[i],
                                               c.D_fus[i], c.D_bare[i])) for i in range(len(c.E))]
        self.assertEqual(mine, rows)
        mine_j = [f"{printed(c.E[i])},{J},{printed(c.P_J[i, J])},{printed(c.sigma_J[i, J])}"
                  for i in range(len(c.E)) for J in range(c.P_J.shape[1]) if c.P_J[i, J] != 0 or J == 0]
        self.assertEqual(mine_j, [row for row in per_j])

    def test_lab_energies_follow_hifuss_rule(self):
        # One laboratory rule: the c.m. energy of hifus.cc is the one hifus gives the same laboratory
        # energy (nuclear masses of the default table, E_cm = E_lab M_T / (M_P + M_T)), bit for bit,
        # and not the mass-number ratio E_lab A_T / (A_P + A_T).
        c = hifus.cc("16O + 154Sm", energies={"list": [70.0], "lab": True}, barrier_distribution=False)
        ecm = hifus.run("16O + 154Sm").cross_sections([70.0], lab=True)["Ecm"][0]
        self.assertEqual(c.E[0], ecm)
        self.assertNotAlmostEqual(c.E[0], 70.0 * 154 / 170, places=4)
        # Both nuclei are in the default table: no warning of the conversion (154Sm's low band
        # still warns of its longer r_max).
        self.assertEqual([w for w in c.warnings if "mass" in w], [])

    def test_without_the_barrier_distribution_sigma_is_the_same_and_d_is_absent(self):
        # Each energy is solved on its own, so leaving out E +- d_step cannot change sigma by a bit; the
        # program reads the same key from its file.
        arguments = dict(ARGUMENTS, energies={"list": [60.0, 61.5, 66.0]})
        full = hifus.cc("16O + 144Sm", **arguments)
        bare = hifus.cc("16O + 144Sm", barrier_distribution=False, **arguments)
        for name in ("E", "sigma_fus", "sigma_bare", "mean_l"):
            self.assertEqual(list(getattr(bare, name)), list(getattr(full, name)), name)
        self.assertTrue(all(math.isnan(v) for v in list(bare.D_fus) + list(bare.D_bare)))
        self.assertFalse(any(math.isnan(v) for v in full.D_fus))
        toml = TOML.replace("min = 62\nmax = 74\nstep = 3\nlab = true\n", "list = [60.0, 61.5, 66.0]\n") \
                   .replace("sigma_j = true\n", "barrier_distribution = false\n")
        with tempfile.TemporaryDirectory(prefix="hifus-cc-py-") as folder:
            (Path(folder) / "case.toml").write_text(toml)
            subprocess.run([CC_BINARY, "case.toml"], cwd=folder, check=True, capture_output=True, timeout=600)
            rows = [line for line in (Path(folder) / "hifus-cc.csv").read_text().splitlines()
                    if not line.startswith("#")][1:]
        self.assertEqual(rows, [",".join(printed(v) for v in (bare.E[i], bare.sigma_fus[i], bare.sigma_bare[i],
                                                               bare.mean_l[i], math.nan, math.nan))
                                for i in range(3)])

    def test_a_reaction_alone_runs_as_hifus_cc_reaction(self):
        # The same look-up of both nuclei, named potential, bare barrier and default
        # energies as the program given only the reaction: its --json, number for number
        # (it prints shortest round-trip doubles).
        for energies, potential, options in (([58.0, 64.0], "calibrated", ["--energies", "58,64", "--potential",
                                                                            "calibrated"]),
                                             (None, None, [])):
            with self.subTest(options=options):
                shown = subprocess.run([CC_BINARY, "16O+144Sm", "--json", *options], check=True, capture_output=True,
                                       text=True, timeout=600).stdout
                program = json.loads(shown)
                c = hifus.cc("16O+144Sm", energies=energies, potential=potential)
                self.assertEqual(c.channels, program["channels"])
                self.assertEqual(c.structure, program["structure"])
                self.assertEqual(c.bare_potential, program["potential"])
                self.assertEqual(c.bare_barrier, program["bare_barrier"])
                self.assertEqual(c.warnings, program["warnings"])
                for name in ("E", "sigma_fus", "sigma_bare", "mean_l"):
                    self.assertEqual(list(getattr(c, name)), program[name], name)

    MUTUAL = {"radius": 1.2, "mutual": True, "vibration": [{"energy": 2, "beta": 0.1, "lambda": 2, "phonons": 10},
                                                           {"energy": 3, "beta": 0.1, "lambda": 3, "phonons": 10}]}

    def test_energies_as_a_list_and_errors_name_the_key(self):
        c = hifus.cc("16O + 144Sm", energies=[60.0, 64.0], projectile={"inert": True}, target={"inert": True})
        self.assertEqual(list(c.E), [60.0, 64.0])
        self.assertTrue(all(c.sigma_fus == c.sigma_bare))  # both nuclei inert: no coupling
        cases = [({"target": {"radius": 1.06, "rotation": {"e2": "x", "beta2": 0.3, "levels": 3}}},
                  "target.rotation.e2: must be a number"),
                 ({"target": {"radius": 1.06, "vibration": {"energy": 1, "beta": 0.1, "lambda": 2, "colour": 1}}},
                  "target.vibration[0].colour: unknown key"),
                 ({"numerics": {"dr": 0}}, "numerics.dr: must be positive, at most 0.5 (fm)"),
                 ({"target": {"radius": 1.06, "vibration": {"energy": 1, "beta": 1e300, "lambda": 2}}},
                  "target.vibration[0].beta: must be from -2 to 2"),
                 # (10 + 1)^2 states of each nucleus: 14 641 channels, terabytes, refused before any allocation.
                 ({"projectile": self.MUTUAL, "target": self.MUTUAL}, "of memory for 1.46e+04 channels")]
        for arguments, message in cases:
            with self.subTest(message=message), self.assertRaises(hifus.CcInputError) as raised:
                hifus.cc("16O + 144Sm", energies=[60.0], **arguments)
            self.assertIn(message, str(raised.exception))
        with self.assertRaises(TypeError):
            hifus.cc("16O + 144Sm", energies=[60.0], target={"radius": object()})


if __name__ == "__main__":
    unittest.main()
