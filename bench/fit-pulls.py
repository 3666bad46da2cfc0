#!/usr/bin/python3
"""Usage: bench/fit-pulls.py [--build DIR] [--fits N]

The pull study of the workbench's fits: N (default 300) synthetic excitation
functions of 16O+154Sm from the default model with dB = 0.6 MeV, gamma = 1.4
and 5 % Gaussian noise (fixed seeds 0..N-1), each fitted for dB and gamma;
prints the mean and width of the pulls (fit - truth)/error and the coverage
of +-1 error, for three cases:

  log / noise in ln sigma      the fit's own noise model: pulls N(0, 1)
  linear / noise in sigma      likewise for the linear fit
  log / noise in sigma         Gaussian noise in sigma fitted in ln sigma with
                               errors relative to the measured points: the
                               weights correlate with the noise and bias dB

Exit status 1 when a fit of the first two cases fails or their pulls leave
mean 0 +- 3/sqrt(N) or width 1 +- 3/sqrt(2N). Needs a build with the Python
module (default build/).
"""

import argparse
import os
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def main():
    parser = argparse.ArgumentParser(usage=__doc__.splitlines()[0][len("Usage: "):])
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--fits", type=int, default=300)
    options = parser.parse_args()
    sys.path.insert(0, os.path.join(options.build, "python"))
    sys.path.insert(0, str(ROOT / "tests" / "python"))
    os.environ.setdefault("HIFUS_BINARY", os.path.join(options.build, "hifus"))
    os.environ.setdefault("HIFUS_SOURCE_DIR", str(ROOT))
    import numpy as np
    import hifus
    from hifus import workbench
    from test_workbench import REACTION, RoundTrip, synthetic

    model = workbench.DefaultModel(REACTION)
    truth = RoundTrip.TRUTH
    n = options.fits
    failed = False
    for space, noise, checked in (("log", "log", True), ("linear", "linear", True), ("log", "linear", False)):
        started = time.perf_counter()
        pulls = {name: [] for name in truth}
        invalid = 0
        for seed in range(n):
            result = hifus.fit(synthetic(model, seed=seed, space=noise, **truth), model=model, space=space)
            invalid += not result.valid
            for name, value in truth.items():
                pulls[name].append((result.values[name] - value) / result.errors[name])
        seconds = time.perf_counter() - started
        print(f"fit in {space} sigma, noise in {'ln sigma' if noise == 'log' else 'sigma'}: {n} fits, "
              f"{invalid} not converged, {seconds:.1f} s")
        for name, values in pulls.items():
            values = np.array(values)
            mean, width = values.mean(), values.std(ddof=1)
            coverage = np.mean(np.abs(values) < 1)
            print(f"  {name:6s} pull mean {mean:+.3f}  width {width:.3f}  within 1 error {100 * coverage:.1f} %")
            if checked and (invalid or abs(mean) > 3 / np.sqrt(n) or abs(width - 1) > 3 / np.sqrt(2 * n)):
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
