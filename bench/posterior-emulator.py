#!/usr/bin/python3
"""Usage: bench/posterior-emulator.py [--build DIR] [--data FILE] [--cc FILE.toml] [--priors FILE.toml]
                                     [--free V0,beta2_T,beta4_T] [--points 50] [--seed 0]
                                     [--emulator RUN/emulator.npz]

The emulator of the coupled-channels posterior against the full solver, as
hifus-fit --posterior --model cc builds it: the maximum of the posterior for
the data (default validation/data/16O+154Sm.csv, V0, beta2_T and beta4_T
free; the structure of --cc, default the table's; the priors of --priors),
the emulator trained over a box of +-4 (3, 2.5) Hesse errors about it along the
axes of the covariance, then POINTS fresh parameter points drawn uniformly in that box (another generator than the
training's): the distribution of |sigma_emulated/sigma_full - 1| (largest over
the data's energies) at them, and the time per evaluation of each, the full
solver one call at a time, the emulator in batches of 256 as the sampler calls
it. Exit status 1 when the largest error is 1 % or more. Needs a build with
the Python module (default build/).

--emulator: measure instead the emulator a posterior run used (its box
shaped by the pilot chains, as hifus-fit --posterior --out RUN saved it in
RUN/emulator.npz, refitted with the runs of its growth), with the same DATA
and parameters; no training here.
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
    parser.add_argument("--data", default=str(ROOT / "validation" / "data" / "16O+154Sm.csv"))
    parser.add_argument("--cc")
    parser.add_argument("--priors")
    parser.add_argument("--free", default="V0,beta2_T,beta4_T")
    parser.add_argument("--points", type=int, default=50)
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--emulator")
    options = parser.parse_args()
    sys.path.insert(0, os.path.join(options.build, "python"))
    import numpy as np

    import hifus
    from hifus.workbench import emulator as emulation
    from hifus.workbench import pools, posterior, priors

    m = hifus.Measurement.load(options.data)
    model = hifus.workbench.make_model("cc", m.reaction, cc_file=options.cc)
    free = options.free.split(",")
    table = dict(getattr(model, "prior_table", None) or {})
    if options.priors:
        table.update(priors.read_priors(options.priors))
    problem = posterior.Problem([m], model, free, None, "log", table)
    k = len(free)
    limits = ([problem.priors[n].box[0] for n in free], [problem.priors[n].box[1] for n in free])
    if options.emulator:
        em = emulation.Emulator.load(options.emulator)
        if em.names != free:
            print(f"{options.emulator}: an emulator of {','.join(em.names)}, not of {options.free}")
            return 2
        print(f"emulator of {options.emulator}: {len(em.x)} training runs, box of +-{em.half_width:g}")
        return measure(em, problem, k, limits, options, np)
    t0 = time.perf_counter()
    best = posterior.maximum(problem, posterior.start_values(problem))
    print(f"maximum: {dict(zip(problem.names, np.round(best['values'], 5)))} "
          f"({best['evaluations']} evaluations, {time.perf_counter() - t0:.1f} s)")
    transform = posterior.box_transform(problem, best)
    pool = pools.make_pool("cores", problem.evaluator)
    try:
        t0 = time.perf_counter()
        em, study = emulation.train(lambda xs: pool.map([("lnsigma", tuple(x)) for x in xs]), free,
                                    best["values"][:k], transform, limits, np.random.default_rng(options.seed),
                                    progress=lambda r: print(f"  round: {r}", flush=True))
        print(f"trained on {study['training_points']} full runs in {time.perf_counter() - t0:.1f} s "
              f"({pool.size} processes), box of +-{study['half_width']:g} Hesse errors")
    finally:
        pool.close()
    if em is None:
        print("the emulator did not reach 1 % within its budget")
        return 1
    return measure(em, problem, k, limits, options, np)


def measure(em, problem, k, limits, options, np):
    from hifus.workbench import emulator as emulation
    rng = np.random.default_rng(options.seed + 1000)
    # Fresh points uniform in the emulator's box (within the priors), none used in training.
    fresh = []
    while len(fresh) < options.points:
        x = em.point(rng.random((1, k)))[0]
        if all(lo <= v <= hi for v, lo, hi in zip(x, *limits)):
            fresh.append(x)
    fresh = np.array(fresh)
    t0, c0 = time.perf_counter(), time.process_time()
    full = [problem.evaluator(("lnsigma", tuple(x))) for x in fresh]
    full_time = (time.perf_counter() - t0) / len(fresh)
    full_cpu = (time.process_time() - c0) / len(fresh)
    keep = [i for i, a in enumerate(full) if a is not None]
    errors = emulation.relative_errors(em(fresh[keep]), np.array([full[i] for i in keep]))
    batch = em.point(rng.random((256, k)))
    t0, c0 = time.perf_counter(), time.process_time()
    for _ in range(50):
        em(batch)
    em_time = (time.perf_counter() - t0) / (50 * len(batch))
    em_cpu = (time.process_time() - c0) / (50 * len(batch))
    print("box reaches " + ", ".join(f"{n} {lo:.4g}..{hi:.4g}" for n, (lo, hi) in em.describe().items()))
    print(f"{len(keep)} fresh points (of {len(fresh)}; the others without a pocket): |sigma_em/sigma_full - 1| "
          f"median {100 * np.median(errors):.3g} %, 90 % {100 * np.quantile(errors, 0.9):.3g} %, "
          f"largest {100 * np.max(errors):.3g} %")
    print("  sorted (%): " + " ".join(f"{100 * e:.3f}" for e in np.sort(errors)))
    print(f"time per evaluation: full solver {1e3 * full_time:.1f} ms (one call, all threads), emulator "
          f"{1e6 * em_time:.1f} us: ratio {full_time / em_time:.0f}")
    # On a shared machine the wall times carry the other processes; CPU seconds (user + sys, all threads) less so.
    print(f"CPU time per evaluation: full solver {1e3 * full_cpu:.1f} ms, emulator {1e6 * em_cpu:.1f} us: "
          f"ratio {full_cpu / em_cpu:.0f}; load average {os.getloadavg()[0]:.1f}")
    return 0 if np.max(errors) < 0.01 else 1


if __name__ == "__main__":
    sys.exit(main())
