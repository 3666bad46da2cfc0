"""hifus.run against the program: every field and every table row, rounded
with the program's formats, is the program's text; the module's files are the
program's bytes; cross_sections reproduces the table; gamma overrides."""

import unittest

import numpy as np

import hifus
from support import FILES, F, I, ProgramRun, row

# Light, medium, heavy, non-integer (mass and charge), with warnings: 238U+238U
# has no barrier within the grid, and A2 = 300 for Z2 = 100 is in no table.
REACTIONS = [
    ("light 16O+16O", (16, 8, 16, 8)),
    ("medium 40Ca+90Zr", (40, 20, 90, 40)),
    ("heavy 48Ca+238U", (48, 20, 238, 92)),
    ("non-integer 16.5,8 + 208,82.5", (16.5, 8, 208, 82.5)),
    ("warnings 238U+238U", (238, 92, 238, 92)),
    ("warnings 16O+300Fm", (16, 8, 300, 100)),
]


def console(r):
    """The transcript the program prints for the values of `r`."""
    lines = [" INPUT REACTION: A1, Z1, A2, Z2",
             "FUSION BARRIER: B0, R0, hw0=" + row([r.B0, r.R0, r.hw], 12, 4),
             "Q=" + F(r.Q, 12, 4)]
    if r.reference is not None:
        T1, Z1, T2, Z2 = r.reference
        lines += ["The reference system is:" + I(T1, 8) + F(Z1, 8, 0) + I(T2, 8) + F(Z2, 8, 0),
                  "Q0=" + F(r.Q0, 12, 4),
                  "Gamma=" + F(r.reference_gamma, 12, 2)]
    lines += ["alpha=" + F(r.alpha, 12, 4),
              "Mean value of barrier by Deff: Bm = " + F(r.Bm, 12, 4),
              "Most probable barrier height : Bmp= " + F(r.Bmp, 12, 4),
              "Excitation energy at Ecm=Bm:" + F(r.Estar, 12, 4),
              "  ",
              "BASS80:\t    Bbs,   Rbs =" + row([r.Bbs, r.Rbs], 12, 2),
              "BASS74:            Bfu,   Bint=" + row([r.Bfu, r.Bint], 12, 2),
              "Proximity potential: Bprox, Rprox=" + row([r.Bprox, r.Rprox], 12, 2),
              "Modified Woods-Saxon: Bws,   Rfus=" + row([r.Bws, r.Rfus], 12, 2)]
    if r.measured is not None:
        lines.append("Experimental data:   Bmean, Rfus =" + row(r.measured, 12, 2))
    return "\n".join(lines) + "\n"


def same_bits(a, b):
    return a.shape == b.shape and a.tobytes() == b.tobytes()


class AgreesWithTheProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.table = hifus.MassTable.load(hifus.bundled_table_path())
        cls.cases = []
        for name, reaction in REACTIONS:
            program = ProgramRun(" ".join(str(v) for v in reaction))
            cls.cases.append((name, reaction, program, hifus.run(*reaction, masses=cls.table)))

    @classmethod
    def tearDownClass(cls):
        for _, _, program, _ in cls.cases:
            program.close()

    def test_console_fields_and_warnings(self):
        for name, reaction, program, r in self.cases:
            with self.subTest(name):
                self.assertEqual(program.returncode, 0, program.stderr)
                self.assertEqual(r.reaction, tuple(float(v) for v in reaction))
                self.assertFalse(r.gamma_overridden)
                self.assertEqual(console(r), program.stdout)
                # The program reads ./Mexcess95.dat; the warnings name the table as given.
                warnings = [w.replace(self.table.name, "Mexcess95.dat") for w in r.warnings]
                self.assertEqual("".join(f"hifus: warning: {w}\n" for w in warnings), program.stderr)
        self.assertTrue(all(r.warnings for name, _, _, r in self.cases if name.startswith("warnings")))
        self.assertTrue(any(r.reference is None for *_, r in self.cases))
        self.assertTrue(any(r.measured is not None for *_, r in self.cases))

    def test_table_rows_and_headers(self):
        for name, _, program, r in self.cases:
            with self.subTest(name):
                xsec = program.files["XSECOUT.DAT"].decode().splitlines()
                self.assertEqual(xsec[3], row([r.R0, r.B0, r.hw, r.f, r.gamma], 10, 4))
                self.assertEqual(xsec[6:], [row(x, 15, 9) for x in r.xsec.tolist()])
                deff = program.files["Deff.DAT"].decode().splitlines()
                self.assertEqual(deff[1:-3], [row(d, 12, 6) for d in r.deff.tolist()])
                self.assertEqual(deff[-2:], ["Mean value of barrier by Deff: Bm = " + F(r.Bm, 12, 4),
                                             "Most probable barrier height : Bmp= " + F(r.Bmp, 12, 4)])
                potential = program.files["POTENTIAL.DAT"].decode().splitlines()
                self.assertEqual(potential[2:], [row(p, 12, 2) for p in r.potential.tolist()])
                self.assertGreater(len(r.potential), 0)

    def test_written_files_are_the_programs_bytes(self):
        import tempfile
        for name, _, program, r in self.cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                r.write(folder + "/out")  # a folder that does not exist yet
                for file in FILES:
                    with open(f"{folder}/out/{file}", "rb") as stream:
                        self.assertEqual(stream.read(), program.files[file], file)

    def test_read_on_the_programs_files_gives_the_printed_values(self):
        for name, _, program, r in self.cases:
            with self.subTest(name):
                back = hifus.read(program.folder)
                self.assertEqual(back.reaction, r.reaction, "the summary keeps non-integer numbers")
                for field, width, decimals in [("R0", 10, 4), ("B0", 10, 4), ("hw", 10, 4), ("f", 10, 4),
                                               ("gamma", 10, 4), ("Bm", 12, 4), ("Bmp", 12, 4)]:
                    self.assertEqual(F(getattr(back, field), width, decimals),
                                     F(getattr(r, field), width, decimals), field)
                # The summary file beside the three carries the console's values whole.
                for field in ("Q", "alpha", "Estar", "Q0", "Bbs", "measured"):
                    self.assertEqual(getattr(back, field), getattr(r, field), field)
                for table, width, decimals in [("xsec", 15, 9), ("deff", 12, 6), ("potential", 12, 2)]:
                    ours, theirs = getattr(r, table).tolist(), getattr(back, table).tolist()
                    self.assertEqual([row(x, width, decimals) for x in theirs],
                                     [row(x, width, decimals) for x in ours], table)
                    self.assertEqual(getattr(back, table).dtype, getattr(r, table).dtype)


class ReactionAsText(unittest.TestCase):
    def test_every_notation_computes_the_same_run(self):
        numbers = hifus.run(16, 8, 208, 82)
        files = numbers.file_texts()
        for given in [("16O+208Pb",), ("16o 208pb",), ("16O", "208Pb"), ("16 8 208 82",),
                      ("\ufeff16O,208Pb",)]:
            with self.subTest(given):
                r = hifus.run(*given)
                self.assertEqual(r.reaction, (16.0, 8.0, 208.0, 82.0))
                self.assertEqual(r.file_texts(), files)
        self.assertEqual(hifus.scan(["28si,92zr"])[0].reaction, (28.0, 14.0, 92.0, 40.0))


class CrossSections(unittest.TestCase):
    def test_the_table_bit_for_bit_at_its_energies(self):
        for reaction, gamma in [((16, 8, 208, 82), None), ((40, 20, 90, 40), 2.5), ((16.5, 8, 16, 8.5), None)]:
            with self.subTest(reaction=reaction, gamma=gamma):
                r = hifus.run(*reaction, gamma=gamma)
                at = r.cross_sections(r.xsec["E"])
                self.assertTrue(same_bits(at, r.xsec))
                # Any order, any subset: each energy stands alone.
                picks = r.xsec[[7, 0, len(r.xsec) - 1, 3]]
                self.assertTrue(same_bits(r.cross_sections(picks["E"]), picks))

    def test_between_the_table_energies(self):
        r = hifus.run(16, 8, 144, 62)
        E = r.xsec["E"]
        mid = (E[:-1] + E[1:]) / 2
        at = r.cross_sections(mid)
        self.assertEqual(at.dtype, hifus.XSEC_DTYPE)
        np.testing.assert_array_equal(at["E"], mid)
        # Fusion rises with energy, so a midpoint lies between its neighbours.
        self.assertTrue(np.all(at["sigfus"] >= r.xsec["sigfus"][:-1]))
        self.assertTrue(np.all(at["sigfus"] <= r.xsec["sigfus"][1:]))
        # Only the lowest table energy is scaled to 1: just below it sigel is
        # the plain sum, near complete reflection, 12 MeV under the barrier.
        below = r.cross_sections(E[0] - 0.01)
        self.assertNotEqual(below["sigel"][0], 1.0)
        self.assertAlmostEqual(below["sigel"][0], 1.0, delta=1e-3)

    def test_energies_must_be_positive_and_finite(self):
        r = hifus.run(16, 8, 16, 8)
        for bad in (0.0, -5.0, np.nan, np.inf, [60.0, np.nan]):
            with self.subTest(bad=bad), self.assertRaises(ValueError):
                r.cross_sections(bad)


class Gamma(unittest.TestCase):
    def test_none_lets_the_reference_rule_decide_a_number_overrides_it(self):
        r = hifus.run(16, 8, 208, 82)
        self.assertEqual(r.gamma, r.reference_gamma)  # 208Pb: a closed neutron shell
        self.assertNotEqual(r.gamma, 1.0)
        same = hifus.run(16, 8, 208, 82, gamma=r.reference_gamma)
        self.assertTrue(same.gamma_overridden)
        self.assertTrue(same_bits(same.xsec, r.xsec))
        self.assertTrue(same_bits(same.deff, r.deff))

        wide = hifus.run(16, 8, 208, 82, gamma=3.0)
        self.assertEqual((wide.gamma, wide.reference_gamma), (3.0, r.reference_gamma))
        # Only D_1 changes: the gamma = 1 column and D_2 stay as they were.
        self.assertTrue(same_bits(wide.xsec["sigfus_gamma1"], r.xsec["sigfus_gamma1"]))
        self.assertTrue(same_bits(wide.deff["D_2"], r.deff["D_2"]))
        self.assertFalse(np.array_equal(wide.xsec["sigfus"], r.xsec["sigfus"]))
        with self.subTest("written"):
            import tempfile
            with tempfile.TemporaryDirectory() as folder:
                wide.write(folder)
                self.assertEqual(hifus.read(folder).gamma, 3.0)

    def test_without_a_reference_system_gamma_is_one(self):
        r = hifus.run(16, 8, 16, 8)
        self.assertIsNone(r.reference)
        self.assertIsNone(r.Q0)
        self.assertEqual(r.gamma, 1.0)
        self.assertFalse(r.gamma_overridden)


if __name__ == "__main__":
    unittest.main()
