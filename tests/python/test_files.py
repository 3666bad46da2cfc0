"""Result.write and hifus.read: a round trip keeps every printed digit and
every byte; a summary file supplies the scalars at full precision; files that
are not a run's are reported with file and line."""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import hifus
from support import FILES, F, row

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fifo_reader import read_fifo  # noqa: E402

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
                  "warnings": "first; with a comma | second"}
        for name in SUMMARY_COLUMNS.split(","):
            if name not in values:
                values[name] = repr(getattr(r, name))
        with open(self.folder / "hifus-summary.csv", "w") as stream:
            stream.write(SUMMARY_COLUMNS + "\n" + ",".join(values[n] for n in SUMMARY_COLUMNS.split(",")) + "\n")
        back = hifus.read(self.folder)
        for name in ("B0", "R0", "hw", "Q", "Q0", "gamma", "alpha", "Bm", "Bmp", "Estar", "Rfus", "measured"):
            self.assertEqual(getattr(back, name), getattr(r, name), name)
        # Joined by " | ", which no warning holds.
        self.assertEqual(back.warnings, ["first; with a comma", "second"])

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


class Trust(unittest.TestCase):
    """Files read only when they are a run's files, of one run, in bounded memory and time."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.folder = Path(self.scratch.name)
        hifus.run(16, 8, 208, 82).write(self.folder)

    def tearDown(self):
        self.scratch.cleanup()

    def refused(self, message):
        with self.assertRaises(ValueError) as raised:
            hifus.read(self.folder)
        self.assertIn(message, str(raised.exception))

    def test_no_regular_file_is_read(self):
        # Each would take the machine's memory (/dev/zero, /dev/urandom) or hang (a FIFO) if read.
        for name, make, kind in [("Deff.DAT", lambda p: p.symlink_to("/dev/zero"), "a character device"),
                                 ("XSECOUT.DAT", lambda p: p.symlink_to("/dev/urandom"), "a character device"),
                                 ("POTENTIAL.DAT", os.mkfifo, "a FIFO")]:
            with self.subTest(name=name):
                kept = (self.folder / name).read_bytes()
                (self.folder / name).unlink()
                make(self.folder / name)
                self.refused(f"{self.folder / name}: is {kind}, not a regular file")
                (self.folder / name).unlink()
                (self.folder / name).write_bytes(kept)

    def test_files_of_two_runs_are_refused(self):
        other = self.folder / "other"
        hifus.run(16, 8, 144, 62).write(other)
        same_reaction = self.folder / "gamma"
        hifus.run(16, 8, 208, 82, gamma=3.0).write(same_reaction)
        own = {name: (self.folder / name).read_bytes() for name in FILES + ("hifus-summary.csv",)}
        cases = [("hifus-summary.csv", other, "reaction 16O+144Sm differs from 16O + 208Pb in XSECOUT.DAT"),
                 # Deff.DAT names no reaction: its barrier grid starts at B0 (f - 2.5 (1 - f)) of its own run.
                 ("Deff.DAT", other, "Deff.DAT: its barriers start at"),
                 # The same reaction with another gamma: Bm and Bmp of the summary are not Deff.DAT's.
                 ("hifus-summary.csv", same_reaction, "hifus-summary.csv: Bm = "),
                 # gamma changes neither B0, R0 nor hw: XSECOUT.DAT's gamma is checked against the width and height
                 # of Deff.DAT's D_1, a Gaussian whose peak grows as sqrt(gamma).
                 ("XSECOUT.DAT", same_reaction, "XSECOUT.DAT: gamma = 3.0000 but the D_1 of Deff.DAT is that of "
                                                "gamma = 1.50"),
                 ("Deff.DAT", same_reaction, "the D_1 of Deff.DAT is that of gamma = 3.00")]
        for name, source, message in cases:
            with self.subTest(name=name, source=source.name):
                (self.folder / name).write_bytes((source / name).read_bytes())
                self.refused(message)
                (self.folder / name).write_bytes(own[name])
        hifus.read(self.folder)

    def test_a_huge_summary_field_is_a_value_error(self):
        summary = (self.folder / "hifus-summary.csv").read_text()
        # 200 kB: beyond the csv module's field limit of 128 kB.
        (self.folder / "hifus-summary.csv").write_text(summary.rstrip("\n") + "x" * 200_000 + "\n")
        self.refused(f"{self.folder / 'hifus-summary.csv'}: not a summary of a hifus run")

    def test_write_replaces_all_four_files(self):
        # A Result read from files without a summary, written over a newer run, leaves no summary of that run.
        (self.folder / "hifus-summary.csv").unlink()
        back = hifus.read(self.folder)
        newer = self.folder / "newer"
        hifus.run(16, 8, 144, 62).write(newer)
        back.write(newer)
        again = hifus.read(newer)
        self.assertEqual(again.reaction, (16.0, 8.0, 208.0, 82.0))
        self.assertEqual(again.B0, back.B0)
        summary = (newer / "hifus-summary.csv").read_text().splitlines()
        self.assertEqual(summary[0], hifus._core.SUMMARY_HEADER)
        self.assertTrue(summary[1].startswith("1,16O+208Pb,16,8,208,82,ok,"), summary[1])


ALL_FILES = FILES + ("hifus-summary.csv",)




class WriteSafety(unittest.TestCase):
    """Result.write commits through the program's own commit: a device or FIFO
    at a name is written in place, and a file that cannot be replaced leaves
    the earlier set whole. (The failure of any rename part way, and putting the
    files back, is driven by the commit's C++ tests on any machine.)"""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.folder = Path(self.scratch.name) / "run"
        self.folder.mkdir()
        self.result = hifus.run(16, 8, 208, 82)
        self.result.write(Path(self.scratch.name) / "fresh")
        self.fresh = {name: (Path(self.scratch.name) / "fresh" / name).read_bytes() for name in ALL_FILES}

    def tearDown(self):
        self.scratch.cleanup()

    def test_a_device_or_fifo_is_written_in_place(self):
        try:  # a copy of /dev/null (character device 1, 3) in the scratch folder
            os.mknod(self.folder / "XSECOUT.DAT", stat.S_IFCHR | 0o666, os.makedev(1, 3))
        except PermissionError:
            self.skipTest("mknod of a character device needs root")
        fifo = self.folder / "Deff.DAT"
        received, finish = read_fifo(fifo)
        try:
            self.result.write(self.folder)
        finally:
            finish()
        self.assertTrue(stat.S_ISCHR(os.lstat(self.folder / "XSECOUT.DAT").st_mode))
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        self.assertEqual(received, [self.fresh["Deff.DAT"]])
        for name in ("POTENTIAL.DAT", "hifus-summary.csv"):
            self.assertEqual((self.folder / name).read_bytes(), self.fresh[name])

    def test_a_file_that_cannot_be_replaced_keeps_the_earlier_set(self):
        # chattr +i Deff.DAT (EPERM) and POTENTIAL.DAT the target of a bind
        # mount (EBUSY), each staged for real where the machine allows.
        def immutable(name):
            if subprocess.run(["chattr", "+i", str(self.folder / name)], capture_output=True).returncode != 0:
                return None
            return lambda: subprocess.run(["chattr", "-i", str(self.folder / name)], capture_output=True)

        def bind_mounted(name):
            source = Path(self.scratch.name) / "mounted"
            shutil.copyfile(self.folder / name, source)
            if subprocess.run(["mount", "--bind", str(source), str(self.folder / name)],
                              capture_output=True).returncode != 0:
                return None
            return lambda: subprocess.run(["umount", "-l", str(self.folder / name)], capture_output=True)

        hifus.run(16, 8, 16, 8).write(self.folder)
        earlier = {name: (self.folder / name).read_bytes() for name in ALL_FILES}
        for stage, name, reason in [(immutable, "Deff.DAT", "Operation not permitted"),
                                    (bind_mounted, "POTENTIAL.DAT", "Device or resource busy")]:
            with self.subTest(stage.__name__):
                undo = stage(name)
                if undo is None:
                    print(f"skipped: {stage.__name__} cannot be staged on this machine")
                    continue
                self.addCleanup(undo)
                with self.assertRaises(OSError) as raised:
                    self.result.write(self.folder)
                self.assertEqual(str(raised.exception), f"cannot write {name}: {reason}")
                self.assertEqual({n: (self.folder / n).read_bytes() for n in ALL_FILES}, earlier)
                self.assertEqual(sorted(os.listdir(self.folder)), sorted(ALL_FILES))  # no lock file left
                undo()


if __name__ == "__main__":
    unittest.main()
