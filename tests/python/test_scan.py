"""hifus.scan: the same Results as hifus.run one by one, in input order, on
any number of jobs, the GIL released while it computes."""

import itertools
import threading
import time
import unittest

import hifus

MEDIUM = ["16O+144Sm", "16O 154Sm", (28, 14, 92, 40), "32S+89Y", (36, 16, 64, 28), "40Ca 90Zr",
          "37Cl+74Ge", (48, 22, 58, 28)]


def same(a, b):
    for name in hifus.Result._SCALARS:
        if getattr(a, name) != getattr(b, name):
            return f"{name}: {getattr(a, name)!r} != {getattr(b, name)!r}"
    for table in ("xsec", "deff", "potential"):
        if getattr(a, table).tobytes() != getattr(b, table).tobytes():
            return table
    return None


class Scan(unittest.TestCase):
    def test_equals_run_one_by_one_in_input_order(self):
        reactions = MEDIUM[:4] + ["a+208Pb", "p 16O", (16.5, 8, 208, 82)]
        singles = [hifus.run(*r) for r in [(16, 8, 144, 62), (16, 8, 154, 62), (28, 14, 92, 40),
                                           (32, 16, 89, 39), (4, 2, 208, 82), (1, 1, 16, 8),
                                           (16.5, 8, 208, 82)]]
        table = hifus.MassTable.load(hifus.bundled_table_path())
        for jobs in (1, 2):
            with self.subTest(jobs=jobs):
                scanned = hifus.scan(reactions, masses=table, jobs=jobs)
                self.assertEqual(len(scanned), len(singles))
                for k, (s, r) in enumerate(zip(scanned, singles)):
                    self.assertIsNone(same(s, r), f"reaction {k}")

    def test_scan_iter_streams(self):
        # The same Results as scan, in order, read from the list as they are computed: an endless generator
        # works, which a form holding every Result could not serve.
        table = hifus.MassTable.load(hifus.bundled_table_path())
        whole = hifus.scan(MEDIUM[:5], masses=table, jobs=2)
        streamed = list(hifus.scan_iter(iter(MEDIUM[:5]), masses=table, jobs=2, chunk=2))
        self.assertEqual(len(streamed), 5)
        for k, (a, b) in enumerate(zip(streamed, whole)):
            self.assertIsNone(same(a, b), f"reaction {k}")
        endless = itertools.cycle(["16O+208Pb", "12C 12C"])
        first = list(itertools.islice(hifus.scan_iter(endless, masses=table, jobs=2, chunk=3), 4))
        self.assertEqual([r.reaction for r in first], [(16.0, 8.0, 208.0, 82.0), (12.0, 6.0, 12.0, 6.0)] * 2)
        # A bad reaction is reported by its position when its chunk is reached.
        stream = hifus.scan_iter(["16O+208Pb", "16O+208Xx"], masses=table, chunk=1)
        self.assertEqual(next(stream).reaction[0], 16.0)
        with self.assertRaisesRegex(ValueError, "reaction 1: '208Xx' is not a nuclide"):
            next(stream)

    def test_gamma_and_an_empty_scan(self):
        self.assertEqual(hifus.scan([]), [])
        scanned = hifus.scan(["16O+208Pb"], gamma=2.0, jobs=1)[0]
        self.assertIsNone(same(scanned, hifus.run(16, 8, 208, 82, gamma=2.0)))

    def test_python_runs_while_a_scan_computes(self):
        # Whether two jobs overlap in time is a timing of the machine:
        # bench/python-scan-overlap measures it.
        ticks = 0
        done = threading.Event()

        def count():
            nonlocal ticks
            while not done.is_set():
                ticks += 1
                time.sleep(0.001)

        counter = threading.Thread(target=count)
        counter.start()
        try:
            start = time.perf_counter()
            hifus.scan(MEDIUM[:4], jobs=1)
            elapsed = time.perf_counter() - start
        finally:
            done.set()
            counter.join()
        # A held GIL would leave the counter a tick or two.
        self.assertGreater(ticks, 10, f"{ticks} ticks in {elapsed:.2f} s")


if __name__ == "__main__":
    unittest.main()
