"""hifus.scan: the same Results as hifus.run one by one, in input order, on
any number of jobs; reactions computed at the same time, the GIL released."""

import os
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
        table = hifus.MassTable.load(hifus._bundled_mass_table_path())
        for jobs in (1, 2):
            with self.subTest(jobs=jobs):
                scanned = hifus.scan(reactions, masses=table, jobs=jobs)
                self.assertEqual(len(scanned), len(singles))
                for k, (s, r) in enumerate(zip(scanned, singles)):
                    self.assertIsNone(same(s, r), f"reaction {k}")

    def test_gamma_and_an_empty_scan(self):
        self.assertEqual(hifus.scan([]), [])
        scanned = hifus.scan(["16O+208Pb"], gamma=2.0, jobs=1)[0]
        self.assertIsNone(same(scanned, hifus.run(16, 8, 208, 82, gamma=2.0)))

    @unittest.skipIf((os.cpu_count() or 1) < 2, "one core")
    def test_reactions_overlap_and_python_runs_meanwhile(self):
        def timed(jobs):
            wall, cpu = time.perf_counter(), time.process_time()
            hifus.scan(MEDIUM, jobs=jobs)
            return time.perf_counter() - wall, time.process_time() - cpu

        # On two free cores two jobs take clearly less time than one. Where
        # other programs hold the cores, more CPU time than wall time still
        # shows two threads at work at once; best of a few tries.
        seen = []
        for _ in range(3):
            one, _cpu = timed(1)
            two, cpu = timed(2)
            seen.append(f"jobs 1 {one:.3f} s, jobs 2 {two:.3f} s wall {cpu:.3f} s CPU")
            if two < 0.8 * one or cpu > 1.3 * two:
                break
        else:
            load = os.getloadavg()[0]
            if load > os.cpu_count():
                self.skipTest(f"cores busy (load {load:.1f}): {seen}")
            self.fail(f"no overlap: {seen}")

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
