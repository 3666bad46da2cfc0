"""Bad input: the program's messages as ValueError, wrong types as TypeError,
missing and malformed mass tables."""

import math
import os
import tempfile
import unittest

import hifus
from support import ProgramRun


class BadReactions(unittest.TestCase):
    # Each is rejected by the program with the message run and scan give.
    CASES = [
        ("mass number below 1", (0, 8, 208, 82), "0 8 208 82"),
        ("element 0", (16, 0.5, 208, 82), "16 0.5 208 82"),
        ("element beyond 110", (16, 8, 300, 111), "16 8 300 111"),
        ("charge above mass", (16, 8, 208, 209), "16 8 208 209"),
        ("not a number", (float("nan"), 8, 208, 82), "nan 8 208 82"),
        ("infinite", (16, 8, math.inf, 82), "16 8 inf 82"),
        ("huge", (1e300, 8, 208, -1e300), "1e+300 8 208 -1e+300"),
        ("beyond a double", (10 ** 400, 8, 208, 82), str(10 ** 400) + " 8 208 82"),
    ]

    def test_the_programs_messages(self):
        for name, numbers, line in self.CASES:
            with self.subTest(name):
                program = ProgramRun(line, masses=None)
                try:
                    self.assertEqual(program.returncode, 2)
                    expected = program.error()
                finally:
                    program.close()
                with self.assertRaises(ValueError) as raised:
                    hifus.run(*numbers)
                self.assertEqual(str(raised.exception), expected)
                with self.assertRaises(ValueError) as raised:
                    hifus.scan([(16, 8, 16, 8), numbers])
                self.assertEqual(str(raised.exception), "reaction 1: " + expected)

    def test_reaction_strings(self):
        # The program's reader and its messages, for run and scan alike.
        self.assertEqual(hifus.scan(["16 8 16 8"])[0].reaction, (16.0, 8.0, 16.0, 8.0))
        for text, message in [
                ("16Xx+208Pb", "'16Xx' is not a nuclide: Xx is no element symbol of Z = 1 to 110"),
                ("O+208Pb", "'O' is not a nuclide such as 16O, 208Pb or p, d, t, a"),
                ("16O+208Pb+4He", "'16O+208Pb+4He' is not two nuclides such as 16O+208Pb"),
                ("16 8 208", "input ended after 3 of 4 numbers; "
                             "expected four numbers A1, Z1, A2, Z2 (projectile, then target)"),
                ("16 8 208 82 5", "a fifth value '5' follows Z2 = 82; "
                                  "expected four numbers A1, Z1, A2, Z2 (projectile, then target)"),
                ("7O+16O", "charge number Z1 = 8 is above mass number A1 = 7")]:
            with self.subTest(text):
                with self.assertRaises(ValueError) as raised:
                    hifus.scan([text])
                self.assertEqual(str(raised.exception), "reaction 0: " + message)
                with self.assertRaises(ValueError) as raised:
                    hifus.run(text)
                self.assertEqual(str(raised.exception), message)

    def test_wrong_types(self):
        for call in [lambda: hifus.run("16", 8, 208, 82),
                     lambda: hifus.run(True, 8, 208, 82),
                     lambda: hifus.run(16, 8, 208, None),
                     lambda: hifus.run(16, 8, 208, 82, masses=42),
                     lambda: hifus.run(16, 8, 208, 82, gamma="1.5"),
                     lambda: hifus.scan("16O+208Pb"),
                     lambda: hifus.scan([object()]),
                     lambda: hifus.scan([(16, 8, 208, "82")]),
                     lambda: hifus.scan(["16O+208Pb"], jobs=1.5),
                     lambda: hifus.MassTable.load(None)]:
            with self.assertRaises(TypeError):
                call()

    def test_wrong_values_of_the_options(self):
        for call in [lambda: hifus.run(16, 8, 208, 82, gamma=0),
                     lambda: hifus.run(16, 8, 208, 82, gamma=math.nan),
                     lambda: hifus.scan(["16O+208Pb"], jobs=0),
                     lambda: hifus.scan([(16, 8, 208)])]:
            with self.assertRaises(ValueError):
                call()


class MassTables(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.folder = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def write(self, text):
        path = os.path.join(self.folder, "masses.dat")
        with open(path, "w") as stream:
            stream.write(text)
        return path

    def test_missing(self):
        path = os.path.join(self.folder, "none.dat")
        for call in [lambda: hifus.MassTable.load(path), lambda: hifus.run(16, 8, 16, 8, masses=path)]:
            with self.assertRaises(FileNotFoundError) as raised:
                call()
            self.assertEqual(raised.exception.filename, path)

    def test_malformed_names_file_line_and_token(self):
        path = self.write("16 8 0 -4.737\n17 8 0 -0.809\n32 16 0 x26.016\n")
        for call in [lambda: hifus.MassTable.load(path), lambda: hifus.scan(["16O+16O"], masses=path)]:
            with self.assertRaises(hifus.MassTableError) as raised:
                call()
            self.assertIsInstance(raised.exception, ValueError)
            self.assertEqual(str(raised.exception), f"{path}, line 3: 'x26.016' is not a number")

    def test_a_table_read_once_serves_every_run(self):
        # The oxygen isotopes and 32S (MeV): the worked 16O+16O fusion Q-value
        # is 2 * -4.737 - (-26.016) = 16.542.
        table = hifus.MassTable.load(self.write("15 8 0 2.855\n16 8 0 -4.737\n17 8 0 -0.809\n"
                                                "32 16 7.5 0\n32 16 -26.016 -26.016\n"))
        self.assertEqual(len(table), 5)
        self.assertEqual(table.mass_excess(16, 8), -4.737)
        self.assertEqual(table.mass_excess(32, 16), 7.5)  # first record; column 3 as column 4 is 0
        self.assertIsNone(table.mass_excess(18, 8))
        r = hifus.run(16, 8, 16, 8, masses=table)
        self.assertAlmostEqual(r.Q, 2 * -4.737 - 7.5, places=12)
        self.assertEqual(r.Q, hifus.run(16, 8, 16, 8, masses=table.name).Q)


class OneBaseError(unittest.TestCase):
    """Every error a user's input or files cause is a hifus.HifusError, and a ValueError as before it
    existed: a program catches input errors in one place."""

    def test_each_input_error_of_the_module(self):
        with tempfile.TemporaryDirectory(prefix="hifus-errors-") as folder:
            table = os.path.join(folder, "bad.dat")
            with open(table, "w") as stream:
                stream.write("16 8 0 x\n")
            for name in ("XSECOUT.DAT", "Deff.DAT", "POTENTIAL.DAT"):
                with open(os.path.join(folder, name), "w") as stream:
                    stream.write("not a run's file\n")
            cases = (
                ("a reaction", lambda: hifus.run("16X+208Pb")),
                ("a reaction of a scan", lambda: hifus.scan([(16, 8, 208)])),
                ("gamma", lambda: hifus.run("16O+208Pb", gamma=-1)),
                ("a mass table", lambda: hifus.run("16O+208Pb", masses=table)),
                ("energies", lambda: hifus.run("12C+12C").cross_sections([-1.0])),
                ("files that are not a run's", lambda: hifus.read(folder)),
                ("a scan CSV", lambda: hifus.read_scan(table)),
                ("a coupled-channels input", lambda: hifus.cc("16O+208Pb", energies={"min": 70})),
                ("a measured table", lambda: hifus.Measurement.parse("60 x\n", reaction="16O+208Pb")),
                ("a fit's parameters", lambda: hifus.fit(hifus.Measurement.parse("60 1\n62 5\n64 20\n",
                                                                                 reaction="16O+208Pb"), free=["x"])),
            )
            for name, call in cases:
                with self.subTest(name):
                    with self.assertRaises(hifus.HifusError) as raised:
                        call()
                    self.assertIsInstance(raised.exception, ValueError)


if __name__ == "__main__":
    unittest.main()
