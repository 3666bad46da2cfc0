#!/usr/bin/python3
"""Tests of hifus-plot.

  hifus_plot_test.py fixtures   figures from the files of o16_o16/ and of a hifus-cc.csv, and the refusals of bad input
  hifus_plot_test.py real-run   hifus on 16O + 208Pb and on three heavy systems with the bundled mass table,
                                then hifus-plot

The files of o16_o16/ are a run of 16O + 16O in the layouts hifus writes: the cross sections of
R0 = 8.5 fm, B0 = 10 MeV, hw = 3, gamma = 1 (rows 1, 36 and 65 as 6.499999762 / 0.4053007,
9.999999814 / 148.19666 / 0.2296161, 12.899999857 / 591.69706 / -0.0014648), the weight function of
B0 = 10 (Bm 9.5692, Bmp 9.5100) and the potential table whose console summary reads
BASS80 10.20 at 7.90, proximity 11.12 at 7.50, modified Woods-Saxon 10.48 at 7.90.

Environment: HIFUS_PLOT (the script as built), HIFUS_BINARY, HIFUS_SOURCE_DIR.
"""

import errno
import io
import math
import importlib.machinery
import importlib.util
import os
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import weakref
from unittest import mock

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from fifo_reader import read_fifo  # noqa: E402

PLOT = os.environ["HIFUS_PLOT"]
HIFUS = os.environ.get("HIFUS_BINARY", "")
SOURCE_DIR = os.environ.get("HIFUS_SOURCE_DIR", "")
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "o16_o16")
INPUTS = ("XSECOUT.DAT", "Deff.DAT", "POTENTIAL.DAT")
FIGURES = ("fusion", "elastic", "barriers", "potentials")


def load_plot_module():
    sys.dont_write_bytecode = True  # the script has no .py name; leave no cache beside it
    loader = importlib.machinery.SourceFileLoader("hifus_plot", PLOT)
    spec = importlib.util.spec_from_loader("hifus_plot", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


plot = load_plot_module()


def run_plot(arguments, cwd=None, path=None):
    environment = dict(os.environ)
    if path is not None:
        environment["PATH"] = path
    return subprocess.run([PLOT] + arguments, cwd=cwd, env=environment, capture_output=True, text=True, timeout=120)


def read_text(path):
    with open(path, encoding="latin-1") as file:
        return file.read()


def write_text(path, text):
    with open(path, "w", encoding="latin-1", newline="") as file:
        file.write(text)


def png_image(path):
    """Width, height and the RGB pixels of a PNG, decoded by Pillow (Debian's python3-pil)."""
    with Image.open(path) as image:
        image.load()
        if image.format != "PNG":
            raise AssertionError(f"{path}: not a PNG file")
        rgb = image.convert("RGB")
        return rgb.width, rgb.height, list(rgb.getdata())


def pdf_text(path):
    """The text of a PDF as poppler's pdftotext reads it; it fails on a damaged file."""
    result = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError(f"{path}: pdftotext cannot read it: {result.stderr.strip()}")
    return result.stdout


# Words every figure's PDF must carry: its title and its axis labels.
FIGURE_TEXT = {
    "fusion": ("fusion excitation function", "σfus (mb)", "Ec.m. (MeV)"),
    "elastic": ("elastic and quasi-elastic excitation functions", "Ec.m. (MeV)"),
    "barriers": ("barrier distributions", "B (MeV)"),
    "potentials": ("nucleus–nucleus potentials", "V (MeV)", "r (fm)"),
}


class FigureChecks(unittest.TestCase):
    def assert_figures(self, directory):
        """Four PNGs of 1200x800 with curves drawn in colour, four PDFs that carry the titles and axis labels,
        nothing else left behind."""
        for name in FIGURES:
            width, height, pixels = png_image(os.path.join(directory, name + ".png"))
            self.assertEqual((width, height), (1200, 800), name)
            background = pixels[0]
            other = sum(1 for pixel in pixels if pixel != background)
            coloured = sum(1 for pixel in pixels if max(pixel) - min(pixel) > 60)
            self.assertGreater(other, 0.01 * width * height, f"{name}.png is nearly blank")
            self.assertGreater(coloured, 2000, f"{name}.png has no curves drawn in colour")
            # pdftotext breaks lines and spaces around sub- and superscripts.
            text = "".join(pdf_text(os.path.join(directory, name + ".pdf")).split())
            for words in FIGURE_TEXT[name]:
                self.assertIn("".join(words.split()), text, f"{name}.pdf")
        self.assertEqual([entry for entry in os.listdir(directory) if entry.startswith(".hifus-plot")], [])


class FixtureDirectory(unittest.TestCase):
    """A scratch directory holding the fixture run."""

    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="hifus-plot-test-")
        self.copy_inputs()

    def tearDown(self):
        shutil.rmtree(self.directory, ignore_errors=True)

    def copy_inputs(self):
        for entry in os.listdir(self.directory):
            os.remove(self.path(entry))
        for name in INPUTS:
            shutil.copy(os.path.join(FIXTURES, name), self.directory)

    def path(self, name):
        return os.path.join(self.directory, name)


class FixtureRun(FixtureDirectory, FigureChecks):
    def test_writes_four_figures_as_png_and_pdf(self):
        result = run_plot([self.directory])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assert_figures(self.directory)

    def test_reads_files_with_crlf_line_ends(self):
        for name in INPUTS:
            write_text(self.path(name), read_text(self.path(name)).replace("\n", "\r\n"))
        result = run_plot([self.directory])
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_figures_name_the_reaction_and_mark_the_values_of_the_files(self):
        fusion, elastic, barriers, potentials = plot.figures(plot.read_run(self.directory))
        self.assertEqual(fusion.title, "^{16}O + ^{16}O: fusion excitation function")
        self.assertEqual(barriers.title, "^{16}O + ^{16}O: barrier distributions")
        self.assertEqual((fusion.log, fusion.xlabel, fusion.ylabel), (True, "E_{c.m.} (MeV)", "σ_{fus} (mb)"))
        self.assertEqual((potentials.xlabel, potentials.ylabel, barriers.xlabel), ("r (fm)", "V (MeV)", "B (MeV)"))
        # The fixture's printed values: B0 of XSECOUT.DAT's header, Bm and Bmp of Deff.DAT's summary.
        self.assertEqual([(m.label, m.x) for m in fusion.marks],
                         [("B_0 = 10.0000 MeV", 10.0), ("B_m = 9.5692 MeV", 9.5692)])
        self.assertEqual([(m.label, m.x) for m in barriers.marks],
                         [("B_m = 9.5692 MeV", 9.5692), ("B_{mp} = 9.5100 MeV", 9.51)])
        # No summary beside the files: the run's barriers are not marked, and the key says why.
        self.assertEqual([m.label for m in potentials.marks][:3],
                         [f"{symbol}: not marked, no hifus-summary.csv beside the files"
                          for symbol in ("B_{prox}", "B_{ws}", "B_{bs}")])


class LargestVbass(unittest.TestCase):
    """The maximum of Vbass is the largest printed value over the rows outside the overlap (Vprox not 0)."""

    @staticmethod
    def rows(table):
        return [tuple(plot.Printed(float(text), text) for text in row.split()) for row in table]

    def test_overlap_rows_are_left_out_and_the_first_of_equal_values_stays(self):
        mark = plot.largest_outside_overlap(self.rows([
            "4.00 0.00 164.76 80.00",   # surfaces overlap: not taken, although Vbass is largest here
            "9.10 64.45 62.10 55.67",
            "11.60 78.00 77.90 75.94",
            "11.70 77.90 77.80 75.94",
        ]), 3)
        self.assertEqual((mark.V.text, mark.r.text), ("75.94", "11.60"))
        self.assertIsNone(plot.largest_outside_overlap(self.rows(["4.00 0.00 5.00 4.00", "4.10 -1.00 -2.00 -3.00"]),
                                                       3))


class SummaryFile(FixtureDirectory):
    """With the run's hifus-summary.csv beside the files, the barriers of the potentials are the run's own."""

    SUMMARY = os.path.join(os.path.dirname(FIXTURES), "..", "golden", "o16_o16", "hifus-summary.csv")

    def test_marks_are_the_runs_values(self):
        # The summary with the files of its own run: beside the fixture's files it would be refused as another run's.
        for name in ("XSECOUT.DAT", "Deff.DAT", "POTENTIAL.DAT", "hifus-summary.csv"):
            shutil.copy(os.path.join(os.path.dirname(self.SUMMARY), name), self.directory)
        potentials = plot.figures(plot.read_run(self.directory))[3]
        # The golden 16O + 16O run: Bprox = 11.12..., Bws = 10.4801... and Bbs = 10.2012... at 7.9000... fm.
        # Each point stands at the run's value, which the label prints.
        self.assertEqual([(m.label, f"{m.x:.2f}", f"{m.y:.2f}") for m in potentials.marks[:3]],
                         [("B_{prox} = 11.12 MeV at r = 7.50 fm", "7.50", "11.12"),
                          ("B_{ws} = 10.48 MeV at r = 7.90 fm", "7.90", "10.48"),
                          ("B_{bs} = 10.20 MeV at r = 7.90 fm", "7.90", "10.20")])

    def test_a_summary_of_another_run_is_refused(self):
        write_text(self.path("hifus-summary.csv"),
                   read_text(self.SUMMARY).replace("16O+16O,16,8,16,8", "16O+208Pb,16,8,208,82"))
        result = run_plot([self.directory])
        self.assertEqual(result.returncode, 1)
        self.assertIn("hifus-summary.csv: reaction 16O+208Pb differs from 16O + 16O in XSECOUT.DAT", result.stderr)


def lines_of(name):
    return read_text(os.path.join(FIXTURES, name)).splitlines(keepends=True)


def replace_field(line, start, width, text):
    return line[:start] + text.rjust(width) + line[start + width:]


# (what is wrong, file, its new text or None to remove it, what the message says)
BAD_INPUTS = [
    ("missing", "XSECOUT.DAT", None, "XSECOUT.DAT: no such file"),
    ("empty", "Deff.DAT", "", "Deff.DAT: is empty"),
    ("cut inside the header", "XSECOUT.DAT", "".join(lines_of("XSECOUT.DAT")[:4]),
     "XSECOUT.DAT: truncated: 4 of its 6 header lines, no data row"),
    ("header without rows", "XSECOUT.DAT", "".join(lines_of("XSECOUT.DAT")[:6]),
     "XSECOUT.DAT: truncated: no data row after the header"),
    ("cut inside a row", "XSECOUT.DAT", "".join(lines_of("XSECOUT.DAT"))[:-40],
     "XSECOUT.DAT: truncated: line 71 is cut short (36 of 75 characters)"),
    ("cut after a row", "XSECOUT.DAT", "".join(lines_of("XSECOUT.DAT")[:-10]),
     "XSECOUT.DAT: truncated: the energies end at 11.899999842 MeV, more than one step short of 1.3*B0 = 13.0000 MeV"),
    ("not a number", "XSECOUT.DAT",
     "".join(lines_of("XSECOUT.DAT")[:9] + [replace_field(lines_of("XSECOUT.DAT")[9], 15, 15, "0.4x")]
             + lines_of("XSECOUT.DAT")[10:]),
     "XSECOUT.DAT: line 10: Sigfus '0.4x' is not a number"),
    ("terminal escape in a field", "XSECOUT.DAT",
     "".join(lines_of("XSECOUT.DAT")[:9] + [replace_field(lines_of("XSECOUT.DAT")[9], 15, 15, "\x1b[2J0.4")]
             + lines_of("XSECOUT.DAT")[10:]),
     "XSECOUT.DAT: line 10: Sigfus '\\x1b[2J0.4' is not a number"),
    ("no summary", "Deff.DAT", "".join(lines_of("Deff.DAT")[:46]),
     "Deff.DAT: truncated: no summary (Bm, Bmp) after the table"),
    ("summary without Bmp", "Deff.DAT", "".join(lines_of("Deff.DAT")[:48]),
     "Deff.DAT: truncated: the summary ends before its Bmp line"),
    ("rows missing", "POTENTIAL.DAT", "".join(lines_of("POTENTIAL.DAT")[:122]),
     "POTENTIAL.DAT: truncated: 120 of its 160 rows"),
    ("another reaction", "POTENTIAL.DAT",
     "          16 O +         208 Pb\n" + "".join(lines_of("POTENTIAL.DAT")[1:]),
     "POTENTIAL.DAT: reaction 16O + 208Pb differs from 16O + 16O in XSECOUT.DAT: files of two runs"),
]


class BadInput(FixtureDirectory):
    EARLIER_FIGURE = "figure of an earlier run"

    def assert_refused(self, message, path=None):
        """Exit 1, one line naming what is wrong, and the directory as it was: no figure written or replaced."""
        write_text(self.path("fusion.png"), self.EARLIER_FIGURE)
        before = sorted(os.listdir(self.directory))
        result = run_plot([self.directory], path=path)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr, f"hifus-plot: {message}\n")
        self.assertEqual(sorted(os.listdir(self.directory)), before)
        self.assertEqual(read_text(self.path("fusion.png")), self.EARLIER_FIGURE)

    def test_a_bad_input_file_is_named_and_no_figure_is_written(self):
        for case, name, text, message in BAD_INPUTS:
            with self.subTest(case):
                self.copy_inputs()
                if text is None:
                    os.remove(self.path(name))
                else:
                    write_text(self.path(name), text)
                self.assert_refused(os.path.join(self.directory, message))

    def test_only_a_regular_file_of_sensible_size_is_read(self):
        def fifo(path):
            os.mkfifo(path)

        def device(path):
            os.symlink("/dev/zero", path)

        def huge(path):
            with open(path, "ab") as file:
                file.truncate(plot.MAX_INPUT_BYTES + 1)  # sparse: no disk needed

        for make, message in ((fifo, "is a FIFO, not a regular file"),
                              (device, "is a character device, not a regular file"),
                              (huge, "is larger than 16 MiB: not a file of a hifus run")):
            with self.subTest(message):
                self.copy_inputs()
                os.remove(self.path("XSECOUT.DAT"))
                make(self.path("XSECOUT.DAT"))
                self.assert_refused(os.path.join(self.directory, "XSECOUT.DAT: " + message))

    def test_a_limit_on_file_size_ends_in_one_line_and_keeps_old_figures(self):
        # RLIMIT_FSIZE stands in for a full disk, in the first figure or in a later one.
        for limit, message in ((100, f"{self.directory}: cannot write figures here: File too large"),
                               (40_000, f"{self.directory}: cannot write figures here: File too large")):
            with self.subTest(limit):
                self.copy_inputs()
                write_text(self.path("fusion.png"), self.EARLIER_FIGURE)
                before = sorted(os.listdir(self.directory))
                result = subprocess.run(
                    [PLOT, self.directory], capture_output=True, text=True, timeout=120,
                    preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)))
                self.assertEqual((result.returncode, result.stderr), (1, f"hifus-plot: {message}\n"))
                self.assertEqual(sorted(os.listdir(self.directory)), before)
                self.assertEqual(read_text(self.path("fusion.png")), self.EARLIER_FIGURE)


class Arguments(unittest.TestCase):
    USAGE = "usage: hifus-plot [-h | --help] [--version] [--cc] [--] [DIR]"

    def test_wrong_arguments_are_named(self):
        scratch = tempfile.mkdtemp(prefix="hifus-plot-args-")
        try:
            write_text(os.path.join(scratch, "XSECOUT.DAT"), "")
            write_text(os.path.join(scratch, "notes.txt"), "")
            cases = [
                (["-x"], 2, f"unknown option '-x'; {self.USAGE}"),
                (["a", "b"], 2, f"one folder at most, got 2: a b; {self.USAGE}"),
                (["--", "-h"], 1, "-h: no such folder"),
                (["missing"], 1, "missing: no such folder"),
                (["XSECOUT.DAT"], 1, "XSECOUT.DAT is a file; give the folder of the run: hifus-plot ."),
                (["notes.txt"], 1, "notes.txt is a file, not a folder; give the folder that holds "
                                   "XSECOUT.DAT, Deff.DAT and POTENTIAL.DAT"),
            ]
            for arguments, code, message in cases:
                with self.subTest(arguments):
                    result = run_plot(arguments, cwd=scratch)
                    self.assertEqual((result.returncode, result.stderr), (code, f"hifus-plot: {message}\n"))
                    self.assertEqual(result.stdout, "")
            self.assertEqual(sorted(os.listdir(scratch)), ["XSECOUT.DAT", "notes.txt"])
        finally:
            shutil.rmtree(scratch)

    def test_help_wherever_it_stands_before_a_double_dash(self):
        for arguments in (["-h"], ["--help"], ["dir", "--help"]):
            with self.subTest(arguments):
                result = run_plot(arguments)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith("Usage: hifus-plot [-h | --help] [--version] [--cc] [--] [DIR]\n"))

    @unittest.skipUnless(HIFUS, "needs HIFUS_BINARY")
    def test_version_is_the_programs(self):
        # The same version and commit as hifus, from the same build.
        hifus = subprocess.run([HIFUS, "--version"], capture_output=True, text=True, timeout=60)
        result = run_plot(["--version"])
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(result.stdout, "hifus-plot" + hifus.stdout[len("hifus"):])


def modified(name, change_row=None, header=None):
    """The fixture file `name` with its data rows passed through change_row(index, line) and, for XSECOUT.DAT,
    its parameter line replaced by `header`."""
    lines = lines_of(name)
    first_row = {"XSECOUT.DAT": 6, "Deff.DAT": 1, "POTENTIAL.DAT": 2}[name]
    last_row = len(lines) - 4 if name == "Deff.DAT" else len(lines) - 1  # Deff.DAT ends in a 3-line summary
    if header is not None:
        lines[3] = header
    if change_row is not None:
        lines = [change_row(index, line) if first_row <= index <= last_row else line
                 for index, line in enumerate(lines)]
    return "".join(lines)


def xsec_header(R0, hw):
    return f"{R0:>10}{'10.0000':>10}{hw:>10}{'0.9260':>10}{'1.0000':>10}\n"


class RunWarnings(FixtureDirectory):
    """The heavy-system conditions hifus warns of on stderr, taken from the files, in every figure title."""

    def test_conditions_from_the_files(self):
        negative_rows = lambda index, line: replace_field(line, 15, 15, "-0.000000001") if index < 9 else line
        cases = [
            ("a valid run", None, None, []),
            ("barrier at the inner edge", xsec_header("7.0000", "-11.0613"), negative_rows,
             ["no barrier within the grid (R_0 = 7.0000 fm is its inner edge)", "3 of 65 rows with σ_{fus} < 0"]),
            ("hw below 0 alone", xsec_header("8.5000", "-0.0001"), None, ["hw = -0.0001 ≤ 0"]),
            ("hw exactly 0", xsec_header("8.5000", "0.0000"), None, ["hw = 0.0000 ≤ 0"]),
            ("hw not a number", xsec_header("8.5000", "NaN"), None, ["hw is not a number"]),
        ]
        for case, header, change_row, expected in cases:
            with self.subTest(case):
                self.copy_inputs()
                write_text(self.path("XSECOUT.DAT"), modified("XSECOUT.DAT", change_row, header))
                run = plot.read_run(self.directory)
                self.assertEqual(plot.run_warnings(run), expected)
                figures = plot.figures(run)
                self.assertEqual(len(figures), 4)
                for figure in figures:
                    self.assertEqual(figure.warned, bool(expected))
                    if expected:
                        self.assertIn("\nnot physical: " + "; ".join(expected), figure.title)
                    else:
                        self.assertNotIn("not physical", figure.title)


class EmptyColumns(FixtureDirectory, FigureChecks):
    def test_columns_with_nothing_to_draw_are_named_in_the_key(self):
        # Sigfus all 0 (nothing on a log scale), Sigel and Sigqel all NaN, every D column NaN, Vprox 0
        # everywhere (the surfaces overlap) and the other potentials NaN.
        write_text(self.path("XSECOUT.DAT"), modified(
            "XSECOUT.DAT", lambda i, line: line[:15] + f"{'0.000000000':>15}" * 2 + f"{'NaN':>15}" * 2 + "\n"))
        write_text(self.path("Deff.DAT"), modified("Deff.DAT", lambda i, line: line[:12] + f"{'NaN':>12}" * 3 + "\n"))
        write_text(self.path("POTENTIAL.DAT"), modified(
            "POTENTIAL.DAT", lambda i, line: line[:12] + f"{'0.00':>12}" + f"{'NaN':>12}" * 2 + "\n"))
        keys = [c.label for figure in plot.figures(plot.read_run(self.directory)) for c in figure.curves
                if not c.drawn]
        for key in ("σ_{fus}, γ = 1  (Sigfus(gamma=1)): no value above 0 to draw", "elastic  (Sigel): no value to draw",
                    "D_2: no value to draw", "V_{prox}, proximity: no value to draw"):
            self.assertIn(key, keys)

        result = run_plot([self.directory])
        self.assertEqual(result.returncode, 0, result.stderr)
        for name in FIGURES:
            for extension in ("png", "pdf"):
                self.assertTrue(plot.whole_figure(self.path(f"{name}.{extension}")), f"{name}.{extension}")


class Replacement(FixtureDirectory):
    """New figures replace the old ones all together or not at all."""
    OUTPUTS = [f"{name}.{extension}" for name in FIGURES for extension in ("png", "pdf")]

    def old_figures(self, names):
        for name in names:
            write_text(self.path(name), f"old {name}")

    def assert_old_figures(self, names):
        for name in names:
            self.assertEqual(read_text(self.path(name)), f"old {name}", name)

    def test_a_directory_in_a_figures_place_keeps_every_old_figure(self):
        kept = [name for name in self.OUTPUTS if name != "potentials.pdf"]
        self.old_figures(kept)
        os.mkdir(self.path("potentials.pdf"))
        result = run_plot([self.directory])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, f"hifus-plot: {self.path('potentials.pdf')}: cannot replace it: "
                                        "it is a directory\n")
        self.assert_old_figures(kept)
        self.assertTrue(os.path.isdir(self.path("potentials.pdf")))

    def test_a_move_that_fails_half_way_puts_the_old_figures_back(self):
        # Figures 1 to 4 had an old file (restored), 5 had none (removed again); the move of figure 6 fails.
        self.old_figures(self.OUTPUTS[:4])
        work = tempfile.mkdtemp(dir=self.directory)
        for name in self.OUTPUTS:
            write_text(os.path.join(work, name), f"new {name}")
        real_replace = os.replace

        def failing_replace(source, target):
            if target == self.path(self.OUTPUTS[5]):
                raise OSError(errno.EIO, os.strerror(errno.EIO))
            real_replace(source, target)

        with mock.patch.object(plot.files.os, "replace", failing_replace):
            with self.assertRaises(plot.files.ReplaceError) as raised:
                plot.files.replace_as_set(work, self.directory, self.OUTPUTS)
        self.assertEqual(str(raised.exception),
                         f"{self.path(self.OUTPUTS[5])}: cannot replace it: Input/output error")
        self.assert_old_figures(self.OUTPUTS[:4])
        for name in self.OUTPUTS[4:]:
            self.assertFalse(os.path.exists(self.path(name)), name)

    def test_a_standard_output_that_cannot_be_written_is_an_error(self):
        with open("/dev/full", "w") as full:
            result = subprocess.run([PLOT, self.directory], stdout=full, stderr=subprocess.PIPE, text=True,
                                    timeout=120)
        self.assertEqual((result.returncode, result.stderr),
                         (1, "hifus-plot: cannot write to standard output: No space left on device\n"))




class SpecialTargets(FixtureDirectory):
    """A device or FIFO at a figure's name is written in place, never replaced."""

    def test_a_device_or_fifo_takes_its_figure_in_place(self):
        try:  # a copy of /dev/null (character device 1, 3) in the scratch folder
            os.mknod(self.path("elastic.pdf"), stat.S_IFCHR | 0o666, os.makedev(1, 3))
        except PermissionError:
            self.skipTest("mknod of a character device needs root")
        received, finish = read_fifo(self.path("fusion.png"))
        try:
            result = run_plot([self.directory])
        finally:
            finish()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(stat.S_ISCHR(os.lstat(self.path("elastic.pdf")).st_mode))
        self.assertTrue(stat.S_ISFIFO(os.lstat(self.path("fusion.png")).st_mode))
        self.assertTrue(received[0].startswith(b"\x89PNG") and received[0].endswith(b"IEND\xaeB`\x82"))
        self.assertTrue(stat.S_ISREG(os.lstat(self.path("elastic.png")).st_mode))


class StopSignals(FixtureDirectory):
    """SIGINT, SIGTERM and SIGHUP while the figures are drawn: one line, no traceback, no temporary folder, a
    whole set of figures (the old one, or the new one when the signal waited for the figures to be moved), and
    the end by that signal. The signal is sent as soon as the temporary folder appears, so it lands while the
    figures are drawn into it."""
    OUTPUTS = [f"{name}.{extension}" for name in FIGURES for extension in ("png", "pdf")]

    def test_a_stop_signal_ends_in_one_line_and_leaves_nothing(self):
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(number.name):
                self.copy_inputs()
                for name in self.OUTPUTS:
                    write_text(self.path(name), f"old {name}")
                with subprocess.Popen([PLOT, self.directory], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      text=True) as process:
                    deadline = time.monotonic() + 60
                    while not any(name.startswith(".hifus-plot-") for name in os.listdir(self.directory)):
                        self.assertIsNone(process.poll(), "hifus-plot ended before it drew")
                        self.assertLess(time.monotonic(), deadline, "no temporary folder appeared")
                        time.sleep(0.002)
                    process.send_signal(number)
                    out, err = process.communicate(timeout=60)
                self.assertEqual((process.returncode, err), (-number, f"hifus-plot: stopped by {number.name}\n"))
                self.assertEqual(out, "")
                self.assertEqual(sorted(os.listdir(self.directory)), sorted(list(INPUTS) + self.OUTPUTS))
                old = [read_text(self.path(name)) == f"old {name}" for name in self.OUTPUTS]
                self.assertTrue(all(old) or not any(old), "a mixture of old and new figures")

    def test_a_stop_whose_exception_python_swallowed_still_stops_before_the_figures_move(self):
        # Python ignores an exception raised in a weakref callback (an import's module lock has one); a signal
        # that lands there must still stop the program. Here the handler runs in such a callback by hand.
        previous = {number: signal.getsignal(number) for number in plot.STOP_SIGNALS}
        self.addCleanup(plot.stop_received.clear)
        for number, handler in previous.items():
            self.addCleanup(signal.signal, number, handler)
        for name in self.OUTPUTS:
            write_text(self.path(name), f"old {name}")
        plot.stop_on_signals()

        class Referent:
            pass

        referent = Referent()
        reference = weakref.ref(referent, lambda _: signal.getsignal(signal.SIGTERM)(signal.SIGTERM, None))
        with mock.patch("sys.stderr", new=io.StringIO()) as ignored:
            del referent
        self.assertIn("Stopped", ignored.getvalue())
        self.assertIsNone(reference())
        with self.assertRaises(plot.Stopped) as stopped:
            plot.main([PLOT, self.directory])
        self.assertEqual(stopped.exception.number, signal.SIGTERM)
        self.assertEqual(sorted(os.listdir(self.directory)), sorted(list(INPUTS) + self.OUTPUTS))
        self.assertTrue(all(read_text(self.path(name)) == f"old {name}" for name in self.OUTPUTS))


# --- a real run ------------------------------------------------------------------------------------------------------

class RealRun(FigureChecks):
    directory = None
    console = ""

    def test_figures_of_the_run_in_the_current_directory(self):
        result = run_plot([], cwd=self.directory)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assert_figures(self.directory)

    def test_marks_are_the_values_hifus_printed(self):
        def console_values(label):
            match = re.search(re.escape(label) + r"((?:\s+-?\d+\.\d+)+)", self.console)
            self.assertIsNotNone(match, label)
            return match.group(1).split()

        run = plot.read_run(self.directory)
        self.assertEqual(plot.run_warnings(run), [])
        self.assertEqual(run["xsecout"]["B0"].text, console_values("FUSION BARRIER: B0, R0, hw0=")[0])
        self.assertEqual([run["deff"]["Bm"].text], console_values("Bm ="))
        self.assertEqual([run["deff"]["Bmp"].text], console_values("Bmp="))
        marks, bass_max = plot.barrier_marks(run)
        for key, label, expected in (("bass", "Bbs,   Rbs =", ["74.99", "11.10"]),
                                     ("prox", "Bprox, Rprox=", ["79.59", "11.10"]),
                                     ("ws", "Bws,   Rfus=", ["78.76", "11.10"])):
            self.assertEqual([marks[key].V.text, marks[key].r.text], console_values(label))
            self.assertEqual([marks[key].V.text, marks[key].r.text], expected)
        # The Bass potential goes on rising past the BASS80 record: 75.94 MeV at 11.60 fm.
        self.assertEqual([bass_max.V.text, bass_max.r.text], ["75.94", "11.60"])
        labels = [m.label for m in plot.figures(run)[3].marks]
        self.assertIn("max V_{bass} = 75.94 MeV at r = 11.60 fm", labels)


class HeavySystems(unittest.TestCase):
    """From Z1*Z2 of about 3200 the barrier search ends at the inner edge of its grid (88Sr + 208Pb is still
    fine, 90Zr + 208Pb is not): the figures of such a run say so; those of a valid run do not."""

    def test_titles_warn_exactly_for_the_systems_without_a_barrier(self):
        for reaction, physical in (("88 38 208 82", True), ("90 40 208 82", False), ("238 92 238 92", False)):
            with self.subTest(reaction):
                directory = run_hifus(reaction)
                try:
                    run = plot.read_run(directory)
                    warnings = plot.run_warnings(run)
                    if physical:
                        self.assertEqual(warnings, [])
                    else:
                        self.assertEqual(run["xsecout"]["R0"].text, "7.0000")
                        self.assertEqual(warnings[0], "no barrier within the grid (R_0 = 7.0000 fm is its inner edge)")
                        self.assertRegex(warnings[-1], r"^\d+ of \d+ rows with σ_\{fus\} < 0$")
                    result = run_plot([directory])
                    self.assertEqual(result.returncode, 0, result.stderr)
                finally:
                    shutil.rmtree(directory, ignore_errors=True)


def run_hifus(reaction):
    """Runs hifus on `reaction` with the bundled mass table in a fresh directory; returns the directory."""
    directory = tempfile.mkdtemp(prefix="hifus-plot-run-")
    shutil.copy(os.path.join(SOURCE_DIR, "data", "Mexcess95.dat"), directory)
    result = subprocess.run([HIFUS], input=reaction + "\n", cwd=directory, capture_output=True, text=True,
                            timeout=300)
    if result.returncode != 0:
        shutil.rmtree(directory)
        raise AssertionError(f"hifus failed on {reaction} (exit {result.returncode}): {result.stderr.strip()}")
    return directory


def prepare_real_run():
    """Runs hifus on 16O + 208Pb in a fresh directory; returns (directory, console)."""
    table = os.path.join(SOURCE_DIR, "data", "Mexcess95.dat")
    directory = tempfile.mkdtemp(prefix="hifus-plot-run-")
    shutil.copy(table, directory)
    result = subprocess.run([HIFUS], input="16 8 208 82\n", cwd=directory, capture_output=True, text=True,
                            timeout=300)
    if result.returncode != 0:
        shutil.rmtree(directory)
        raise SystemExit(f"hifus failed on 16O + 208Pb (exit {result.returncode}): {result.stderr.strip()}")
    return directory, result.stdout


# A hifus-cc.csv in the layout hifus-cc writes: the run's description, the units, the columns; D is empty at the
# lowest energy (E - step <= 0 there).
CC_CSV = """# hifus-cc 0.2.0: 16O + 154Sm
# bare s-wave barrier: B = 60.530 MeV at R = 11.104 fm, hbar omega = 4.304 MeV
# E: c.m. energy (MeV); sigma: mb; mean_l: hbar; D = d2(E sigma)/dE2 (mb/MeV), three-point difference at step 2 MeV
E,sigma_fus,sigma_bare,mean_l,D_fus,D_bare
1,1e-30,1e-40,0,,
54,0.0541,0.00109,9.6,41.2,0.63
58,31.2,4.76,16.8,301.5,910.7
62,190.4,166.3,22.9,122.8,98.1
66,354.0,346.2,28.0,-20.5,-22.4
"""


class CcFigures(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="hifus-plot-cc-")

    def tearDown(self):
        shutil.rmtree(self.directory, ignore_errors=True)

    def write(self, text):
        write_text(os.path.join(self.directory, "hifus-cc.csv"), text)

    def test_three_figures_with_units_and_the_columns_they_draw(self):
        self.write(CC_CSV)
        result = run_plot(["--cc", self.directory])
        self.assertEqual(result.returncode, 0, result.stderr)
        expected = {"cc-fusion": ("σfus (mb)", "Ec.m. (MeV)", "σbare"),
                    "cc-barriers": ("(mb/MeV)", "Ec.m. (MeV)", "Dfus", "Dbare"),
                    "cc-mean-l": ("⟨l⟩ (ħ)", "Ec.m. (MeV)")}
        for name, words in expected.items():
            width, height, pixels = png_image(os.path.join(self.directory, name + ".png"))
            self.assertEqual((width, height), (1200, 800), name)
            self.assertGreater(sum(1 for pixel in pixels if max(pixel) - min(pixel) > 60), 2000, name)
            text = "".join(pdf_text(os.path.join(self.directory, name + ".pdf")).split())
            for word in words:
                self.assertIn("".join(word.split()), text, name)
        fusion, barriers, mean_l = plot.cc_figures(plot.read_cc(self.directory))
        # Columns of the file: 1 sigma_fus, 2 sigma_bare, 3 mean_l, 4 D_fus, 5 D_bare; sigma on a log axis.
        self.assertEqual((fusion.log, [c.y for c in fusion.curves]), (True, [1, 2]))
        self.assertEqual((barriers.log, [c.y for c in barriers.curves]), (False, [4, 5]))
        self.assertEqual([c.y for c in mean_l.curves], [3])
        self.assertTrue(all(c.drawn for figure in (fusion, barriers, mean_l) for c in figure.curves))
        # The empty D of the first row is no point, not a zero.
        self.assertTrue(math.isnan(plot.read_cc(self.directory)["rows"][0][4].value))
        # Every title names the reaction of the run.
        self.assertTrue(all("16O + 154Sm" in figure.title for figure in (fusion, barriers, mean_l)))

    def test_a_malformed_file_is_refused_by_name_and_line(self):
        path = os.path.join(self.directory, "hifus-cc.csv")
        cases = [(CC_CSV.replace("E,sigma_fus", "E,sigma"), f"{path}: not a hifus-cc.csv"),
                 (CC_CSV.replace("58,31.2", "58,x31.2"), f"{path}: line 7: sigma_fus is not a number"),
                 (CC_CSV.replace("62,190.4,", "62,"), f"{path}: line 8: 5 fields, expected 6"),
                 (None, f"{path}: no such file")]
        for text, message in cases:
            with self.subTest(message=message):
                if text is None:
                    os.remove(path)
                else:
                    self.write(text)
                result = run_plot(["--cc", self.directory])
                self.assertEqual(result.returncode, 1)
                self.assertTrue(result.stderr.startswith(f"hifus-plot: {message}"), result.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.directory, "cc-fusion.png")))


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else ""
    if mode == "fixtures":
        cases = [FixtureRun, LargestVbass, SummaryFile, BadInput, Arguments, RunWarnings, EmptyColumns,
                 Replacement, CcFigures, SpecialTargets, StopSignals]
    elif mode == "real-run":
        directory, console = prepare_real_run()
        RealRun.directory, RealRun.console = directory, console
        cases = [RealRun, HeavySystems]
    else:
        raise SystemExit(__doc__)
    loader = unittest.TestLoader()
    suite = unittest.TestSuite(loader.loadTestsFromTestCase(case) for case in cases)
    try:
        passed = unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful()
    finally:
        if mode == "real-run":
            shutil.rmtree(RealRun.directory, ignore_errors=True)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
