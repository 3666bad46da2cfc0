"""Result.write and hifus.read: a round trip keeps every printed digit and
every byte; a summary file supplies the scalars at full precision; files that
are not a run's are reported with file and line."""

import os
import tempfile
import unittest
from pathlib import Path

import hifus
from support import FILES, F, row

SUMMARY_COLUMNS = ("line,reaction,A1,Z1,A2,Z2,status,B0,R0,hw,Q,Q0,gamma,alpha,Bm,Bmp,Estar,Bbs,Rbs,Bfu,"
                   "Bint,Bprox,Rprox,Bws,Rfus,Bmean_exp,Rfus_exp,warnings,error")


class RoundTrip(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.folder = Path(self.scratch.name)

    def tearDown(self):
        self.scratch.cleanup()

    def test_write_read_write(self):
        r = hifus.run(16, 8, 154, 62)
        r.write(self.folder / "a")
        back = hifus.read(self.folder / "a")
        self.assertEqual(back.folder, str(self.folder / "a"))
        for name, width, decimals in [("B0", 10, 4), ("gamma", 10, 4), ("Bmp", 12, 4)]:
            self.assertEqual(F(getattr(back, name), width, decimals), F(getattr(r, name), width, decimals))
        self.assertEqual([row(x, 15, 9) for x in back.xsec.tolist()], [row(x, 15, 9) for x in r.xsec.tolist()])
        # A Result read back writes the very bytes it read, over a previous run.
        hifus.run(16, 8, 16, 8).write(self.folder / "b")
        back.write(self.folder / "b")
        for name in FILES:
            self.assertEqual((self.folder / "b" / name).read_bytes(), (self.folder / "a" / name).read_bytes())
        with self.assertRaises(ValueError):
            back.cross_sections([60.0])

    def test_a_summary_file_gives_every_scalar(self):
        r = hifus.run(16, 8, 208, 82)
        r.write(self.folder)
        values = {"line": "1", "reaction": "16O+208Pb", "status": "warning", "error": "",
                  "Bmean_exp": repr(r.measured[0]), "Rfus_exp": repr(r.measured[1]),
                  "warnings": "first; second"}
        for name in SUMMARY_COLUMNS.split(","):
            if name not in values:
                values[name] = repr(getattr(r, name))
        with open(self.folder / "hifus-summary.csv", "w") as stream:
            stream.write(SUMMARY_COLUMNS + "\n" + ",".join(values[n] for n in SUMMARY_COLUMNS.split(",")) + "\n")
        back = hifus.read(self.folder)
        for name in ("B0", "R0", "hw", "Q", "Q0", "gamma", "alpha", "Bm", "Bmp", "Estar", "Rfus", "measured"):
            self.assertEqual(getattr(back, name), getattr(r, name), name)
        # Joined by "; ", which a warning may itself hold: read back as one text.
        self.assertEqual(back.warnings, ["first; second"])

    def test_files_that_are_not_a_runs(self):
        with self.assertRaises(FileNotFoundError):
            hifus.read(self.folder / "nowhere")
        hifus.run(16, 8, 16, 8).write(self.folder)
        xsec = (self.folder / "XSECOUT.DAT").read_text().splitlines()
        xsec[9] = xsec[9][:20] + "x" + xsec[9][21:]
        (self.folder / "XSECOUT.DAT").write_text("\n".join(xsec) + "\n")
        with self.assertRaises(ValueError) as raised:
            hifus.read(self.folder)
        self.assertIn(f"{self.folder / 'XSECOUT.DAT'}: line 10: Sigfus", str(raised.exception))

        hifus.run(16, 8, 16, 8).write(self.folder)
        (self.folder / "Deff.DAT").write_text("effective weight function\n")
        with self.assertRaises(ValueError) as raised:
            hifus.read(self.folder)
        self.assertIn("Deff.DAT", str(raised.exception))

    def test_write_into_a_file_fails_cleanly(self):
        blocker = self.folder / "file"
        blocker.write_text("")
        with self.assertRaises(OSError):
            hifus.run(16, 8, 16, 8).write(blocker)
        self.assertEqual(os.listdir(self.folder), ["file"])


if __name__ == "__main__":
    unittest.main()
