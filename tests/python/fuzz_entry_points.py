"""Random values into every entry point of the module for a bounded time
(HIFUS_PY_FUZZ_SECONDS, default 3): each call returns or raises ValueError,
TypeError or OSError; nothing may crash the interpreter. Under the sanitizer
build, any memory or undefined-behaviour fault ends the run."""

import os
import random
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

import hifus

EXPECTED = (ValueError, TypeError, OSError)
SPECIAL = [0.0, -0.0, 1.0, -1.0, 0.5, 110.0, 110.99999999999999, 111.0, 1e-320, 5e-324, 1e300, -1e300,
           float("inf"), float("-inf"), float("nan"), 2.0 ** 31, -(2.0 ** 31), 2.0 ** 63, 10 ** 400, -(10 ** 400)]
PIECES = ["16", "O", "208", "Pb", "+", " ", ",", "p", "a", "Xx", "1e400", "nan", "-", ".", "\t", "\n", "*",
          "0", "110", "Ds", "Mt", "4He", "'", '"', "\x00", "é"]


def number(rng):
    pick = rng.random()
    if pick < 0.2:
        return rng.choice(SPECIAL)
    if pick < 0.3:
        return rng.randint(-5, 400)
    return rng.uniform(-2, 60) if rng.random() < 0.5 else float(rng.randint(1, 60))


def reaction(rng):
    if rng.random() < 0.3:
        return "".join(rng.choice(PIECES) for _ in range(rng.randint(0, 8)))
    return tuple(number(rng) for _ in range(rng.randint(3, 5) if rng.random() < 0.1 else 4))


def attempt(call):
    try:
        call()
    except EXPECTED:
        pass


def main():
    seconds = float(os.environ.get("HIFUS_PY_FUZZ_SECONDS", "3"))
    seed = int(os.environ.get("HIFUS_PY_FUZZ_SEED", str(int(time.time()))))
    print(f"seed {seed}, {seconds} s", flush=True)
    rng = random.Random(seed)
    deadline = time.monotonic() + seconds
    calls = 0
    with tempfile.TemporaryDirectory() as scratch:
        scratch = Path(scratch)
        table = hifus.MassTable.load(hifus.bundled_table_path())
        good = hifus.run(16, 8, 40, 20)
        good.write(scratch / "run")
        originals = {name: (scratch / "run" / name).read_bytes() for name in ("XSECOUT.DAT", "Deff.DAT",
                                                                              "POTENTIAL.DAT")}
        while time.monotonic() < deadline:
            calls += 1
            kind = rng.randrange(6)
            gamma = rng.choice([None, None, number(rng), "x"])
            if kind == 0:
                r = reaction(rng)
                attempt(lambda: hifus.run(*r, masses=table, gamma=gamma) if isinstance(r, tuple)
                        else hifus.run(r, 8, 16, 8))
            elif kind == 1:
                attempt(lambda: hifus.scan([reaction(rng) for _ in range(rng.randint(0, 3))],
                                           masses=table, jobs=rng.choice([None, 1, 2, 0, -1, 3]), gamma=gamma))
            elif kind == 2:
                energies = [number(rng) for _ in range(rng.randint(0, 4))]
                attempt(lambda: good.cross_sections(np.array(energies)))
            elif kind == 3:
                attempt(lambda: table.mass_excess(number(rng), number(rng)))
            elif kind == 4:
                path = scratch / "masses.dat"
                raw = bytes(rng.choice(b"0123456789 .,-+eE\n\r\tx") for _ in range(rng.randint(0, 80)))
                path.write_bytes(raw)
                attempt(lambda: hifus.run(16, 8, 16, 8, masses=path))
            else:
                name = rng.choice(list(originals))
                data = bytearray(originals[name])
                for _ in range(rng.randint(1, 5)):
                    if data:
                        data[rng.randrange(len(data))] = rng.randrange(256)
                if rng.random() < 0.3:
                    data = data[:rng.randrange(len(data) + 1)]
                (scratch / "run" / name).write_bytes(bytes(data))
                attempt(lambda: hifus.read(scratch / "run"))
                (scratch / "run" / name).write_bytes(originals[name])
    print(f"{calls} calls, no crash", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
