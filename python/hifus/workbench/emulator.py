"""An interpolating emulator of the coupled-channels cross sections at the
measured energies, for the sampler.

Which and why: the sampler needs ln sigma(E_i; theta) at a fixed, small set of
energies (the data's) for 10^4-10^5 parameter points theta in a box of a few
dimensions (V0, r0, a, the betas, dB). ln sigma is a smooth function of theta
there (the cross sections move the barrier and the spread of the barriers;
the logarithm takes out the exponential fall below the barrier), so a radial
basis interpolant of the full solver's ln sigma over a space-filling design
reaches a 1e-3 error with a few dozen to a few hundred training runs, and
costs microseconds per point. A reduced basis or eigenvector continuation
would also need the solver's matrices at each theta, which the module does
not expose; the interpolant needs nothing but the solver's answers, and its
error is measured the same way whatever the model.

    z = L^-1 (theta - theta_max)     L L^T the Hesse covariance at the maximum
    box |z_i| <= h                   h = 4 (then 3, 2.5 if 4 cannot be met)
    ln sigma_i(z) ~ sum_k w_ik |z - z_k|^3 + p_i(z)
                                     scipy's RBFInterpolator, cubic kernel,
                                     quadratic polynomial p

The error is measured at fresh points of the box (not used in training) as
max_i |sigma_emulated/sigma_full - 1|; training grows (the fresh points join
it, and as many new ones again) until the largest error is below the
tolerance (1 %) or the budget is spent, then a smaller box is tried. Outside
its box the emulator is not used.
"""

import math
import time

import numpy as np


class Emulator:
    """ln sigma at the data's energies over a box of the model's parameters,
    the box in the coordinates z = L^-1 (theta - centre), |z_i| <= half_width,
    with L L^T the covariance at the maximum (Hesse): a box along the
    posterior's axes, so that a narrow, correlated posterior is not drowned in
    a box of mostly empty corners."""

    def __init__(self, names, centre, transform, half_width, x, y):
        from scipy.interpolate import RBFInterpolator
        self.names = list(names)
        self.centre = np.asarray(centre, dtype=np.float64)
        self.transform = np.asarray(transform, dtype=np.float64)
        self.half_width = float(half_width)
        self._inverse = np.linalg.inv(self.transform)
        self.x = np.asarray(x, dtype=np.float64)
        self.y = np.asarray(y, dtype=np.float64)
        self._rbf = RBFInterpolator(self._unit(self.x), self.y, kernel="cubic", degree=2)

    def z(self, x):
        return (np.atleast_2d(x) - self.centre) @ self._inverse.T

    def _unit(self, x):
        return (self.z(x) + self.half_width) / (2 * self.half_width)

    def point(self, u):
        """Parameters at unit-cube coordinates u."""
        return self.centre + ((2 * np.atleast_2d(u) - 1) * self.half_width) @ self.transform.T

    def inside(self, x):
        return np.all(np.abs(self.z(x)) <= self.half_width, axis=1)

    def __call__(self, x):
        """ln sigma, shape (n, number of energies), at the points x (n, dimensions)."""
        return self._rbf(self._unit(x))

    def describe(self):
        """The box's extent along each parameter (its bounding ranges)."""
        reach = self.half_width * np.sum(np.abs(self.transform), axis=1)
        return {n: [float(c - r), float(c + r)] for n, c, r in zip(self.names, self.centre, reach)}

    def save(self, path, **extra):
        np.savez(path, names=np.array(self.names), centre=self.centre, transform=self.transform,
                 half_width=self.half_width, x=self.x, y=self.y, **extra)

    @classmethod
    def load(cls, path):
        with np.load(path, allow_pickle=False) as data:
            return cls([str(n) for n in data["names"]], data["centre"], data["transform"],
                       float(data["half_width"]), data["x"], data["y"])


def design(rng, n, dimensions):
    """n points of a scrambled Sobol sequence in the unit cube (space-filling;
    fixed by the generator's seed)."""
    import warnings

    from scipy.stats import qmc
    sampler = qmc.Sobol(d=dimensions, scramble=True, seed=rng)
    with warnings.catch_warnings():
        # Balance needs a power of two; a first part of the sequence is still well spread.
        warnings.simplefilter("ignore", UserWarning)
        return sampler.random(n)


def relative_errors(emulated, full):
    """max over energies of |sigma_emulated/sigma_full - 1| per point, from ln sigma."""
    return np.max(np.abs(np.expm1(np.asarray(emulated) - np.asarray(full))), axis=1)


def train(full, names, centre, transform, limits, rng, tolerance=0.01, half_widths=(4.0, 3.0, 2.5), start=None,
          checks=50, budget=None, progress=None, known=None, keep=False):
    """Trains an emulator of ``full`` (a function mapping a list of parameter
    vectors to a list of ln sigma arrays, None where the model cannot be
    computed) over the box |L^-1 (theta - centre)| <= h, L = ``transform``,
    within ``limits`` (low, high arrays: points beyond them are not computed,
    the prior is 0 there).

    half_widths  h tried in turn: the first whose emulator meets the tolerance is kept
    start        training points of a first round (default 20 per dimension)
    checks       fresh points at which the error is measured each round
    budget       most full runs for one h (default 150 per dimension)
    known        (x, y): full runs made before; those in the box are training points
    keep         return the last emulator even where it missed the tolerance

    Returns (emulator or None, study): study holds the errors at the last
    round's fresh points, the number of full runs and their time. None when
    no h met the tolerance (the sampler then uses the full model)."""
    d = len(names)
    low, high = (np.asarray(v, dtype=np.float64) for v in limits)
    start = start or 20 * d
    budget = budget or 150 * d
    runs, full_time, rounds = 0, 0.0, []
    emulator, errors = None, np.array([math.inf])
    done_x, done_y = ([], []) if known is None else (list(known[0]), list(known[1]))
    centre, transform = np.asarray(centre, dtype=np.float64), np.asarray(transform, dtype=np.float64)
    for h in half_widths:
        # The full runs of a larger box that lie in this one are training points already.
        if done_x:
            z = np.abs((np.array(done_x) - centre) @ np.linalg.inv(transform).T)
            in_box = np.all(z <= h, axis=1)
            xs = [x for x, k in zip(done_x, in_box) if k]
            ys = [y for y, k in zip(done_y, in_box) if k]
        else:
            xs, ys = [], []
        spent, n_new = 0, max(start - len(xs), d + 1)
        pending = None
        while True:
            u = design(rng, n_new + checks, d)
            fresh = np.asarray(centre) + ((2 * u - 1) * h) @ np.asarray(transform).T
            within = np.all((fresh >= low) & (fresh <= high), axis=1)
            fresh = fresh[within]
            n_train = int(np.sum(within[:n_new]))
            t0 = time.perf_counter()
            answers = full(list(fresh))
            full_time += time.perf_counter() - t0
            runs += len(fresh)
            spent += len(fresh)
            if pending is not None:
                # The previous round's check points are full runs already: they join the training.
                xs.extend(pending[0])
                ys.extend(pending[1])
            xs.extend(fresh[k] for k in range(n_train) if answers[k] is not None)
            ys.extend(answers[k] for k in range(n_train) if answers[k] is not None)
            checked = [k for k in range(n_train, len(fresh)) if answers[k] is not None]
            emulator = Emulator(names, centre, transform, h, np.array(xs), np.array(ys))
            cx = np.array([fresh[k] for k in checked])
            cy = np.array([answers[k] for k in checked])
            errors = relative_errors(emulator(cx), cy) if len(cx) else np.array([math.inf])
            pending = (list(cx), list(cy))
            done_x[:], done_y[:] = xs + pending[0], ys + pending[1]
            rounds.append({"half_width": h, "training": len(xs), "checks": len(cx),
                           "max_error": float(np.max(errors))})
            if progress is not None:
                progress(rounds[-1])
            if np.max(errors) < tolerance or spent >= budget:
                break
            n_new = min(len(xs), budget - spent - checks)
            if n_new <= 0:
                break
        if np.max(errors) < tolerance:
            break
    ok = bool(np.max(errors) < tolerance)
    # Time of the emulator per point, in batches as the sampler calls it.
    batch = emulator.point(design(rng, 256, d))
    t0 = time.perf_counter()
    repeats = 20
    for _ in range(repeats):
        emulator(batch)
    emulator_time = (time.perf_counter() - t0) / (repeats * len(batch))
    study = {
        "tolerance": tolerance,
        "half_width": emulator.half_width,
        "training_points": len(emulator.x),
        "check_points": int(len(errors)),
        "errors": [float(e) for e in errors],
        "error_median": float(np.median(errors)),
        "error_p90": float(np.quantile(errors, 0.9)),
        "error_max": float(np.max(errors)),
        "full_runs": runs,
        "full_seconds": full_time,
        "emulator_seconds_per_point": emulator_time,
        "rounds": rounds,
        "used": ok,
        "box": emulator.describe(),
    }
    return (emulator if ok or keep else None), study


class Growth:
    """Widens an emulator's box after the posterior, with the full runs the
    sampler makes outside it.

    Each full run outside the box is first a fresh check: the current
    emulator, which has not seen it, predicts it and the error
    max_i |sigma_emulated/sigma_full - 1| is kept. Every ``every`` such runs
    the emulator is refitted with all of them as training points, and the box
    grows from h to h * ``factor`` when the latest ``checks`` runs of the
    shell h < max_i |z_i| <= h * factor were all below the tolerance as
    checked: the emulator is used only where its measured error is below it.
    A shell with an error above the tolerance stays with the full model until
    later checks there (by a refitted emulator) pass.

    The walkers check the shell only where they go; the box is a cube, and
    its corners there would be used unchecked. So with ``full`` (the model:
    a list of points -> a list of ln sigma, None where it has no answer) a
    widening also needs ``spread`` fresh points spread uniformly over the
    whole new shell (a scrambled Sobol design, within ``limits``) below the
    tolerance, as many as the first box was checked at; they join the
    training either way. A shell whose spread check failed is tried again
    only after as many new full runs of the walkers outside the box (each
    try costs ``spread`` full runs: at most as many as the walkers' own).

    every    full runs outside the box between refits (default 16; a tenth
             of the training set once that is larger: a refit is a dense
             solve of the training size, and the sampler waits for it)
    checks   fresh checks of the shell needed to widen (default 12)
    factor   growth of the half width per step (default 1.25)
    spread   uniform fresh checks of a new shell (default 50)"""

    def __init__(self, emulator, tolerance=0.01, every=16, checks=12, factor=1.25, full=None, limits=None,
                 seed=0, spread=50):
        self.emulator = emulator
        self.tolerance, self.every, self.checks, self.factor = tolerance, every, checks, factor
        self.full, self.limits, self.spread = full, limits, spread
        self.failed = {}
        self.rng = np.random.default_rng(seed)
        self.x, self.y, self.errors, self.reach = [], [], [], []
        self.new = 0
        self.steps = []
        self.spread_runs = 0

    def _spread_check(self, h):
        """Fresh full runs uniform over the shell h < max|z_i| <= h factor (within the limits):
        their largest error by the current emulator (inf where none could be computed); the runs
        are kept for the training."""
        e = self.emulator
        d = len(e.names)
        outer = h * self.factor
        points = []
        for _ in range(64):
            z = (2 * design(self.rng, 4 * self.spread, d) - 1) * outer
            z = z[np.max(np.abs(z), axis=1) > h]
            x = e.centre + z @ e.transform.T
            if self.limits is not None:
                low, high = (np.asarray(v, dtype=np.float64) for v in self.limits)
                x = x[np.all((x >= low) & (x <= high), axis=1)]
            points.extend(x)
            if len(points) >= self.spread:
                break
        points = np.array(points[:self.spread])
        if len(points) == 0:
            return math.inf
        answers = self.full(list(points))
        self.spread_runs += len(points)
        got = [k for k, a in enumerate(answers) if a is not None]
        if not got:
            return math.inf
        x, y = points[got], np.array([answers[k] for k in got])
        errors = relative_errors(e(x), y)
        self.x.extend(x)
        self.y.extend(y)
        return float(np.max(errors)) if len(got) == len(points) else math.inf

    def add(self, x, y):
        """Full runs x (n, dimensions) with their ln sigma y outside the box.
        Returns True when the emulator has been refitted (and perhaps widened)."""
        if len(x) == 0:
            return False
        x, y = np.atleast_2d(x), np.atleast_2d(y)
        self.errors.extend(relative_errors(self.emulator(x), y))
        self.reach.extend(np.max(np.abs(self.emulator.z(x)), axis=1))
        self.x.extend(x)
        self.y.extend(y)
        self.new += len(x)
        if self.new < max(self.every, len(self.emulator.x) // 10):
            return False
        self.new = 0
        e = self.emulator
        h = e.half_width
        reach, errors = np.array(self.reach), np.array(self.errors)
        passed = []
        while True:
            shell = np.flatnonzero((reach > h) & (reach <= h * self.factor))
            latest = errors[shell[-self.checks:]]
            if len(latest) < self.checks or np.max(latest) >= self.tolerance:
                break
            worst = float(np.max(latest))
            if self.full is not None:
                if len(self.errors) - self.failed.get(h, -math.inf) < self.spread:
                    break
                spread = self._spread_check(h)
                if not spread < self.tolerance:
                    self.failed[h] = len(self.errors)
                    break
                worst = max(worst, spread)
            passed.append(worst)
            h *= self.factor
        self.emulator = Emulator(e.names, e.centre, e.transform, h, np.vstack([e.x, self.x]),
                                 np.vstack([e.y, self.y]))
        # The runs are training points now; checks from here on are of new runs only.
        self.steps.append({"half_width": h, "training": len(self.emulator.x), "outside_runs": len(self.errors),
                           "shell_max_error": max(passed) if passed else None, "spread_checks": self.spread_runs})
        self.x, self.y = [], []
        return True
