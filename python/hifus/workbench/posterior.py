"""Posteriors of a model's parameters given one or more measurements of one
reaction, with the affine-invariant ensemble sampler of emcee.

Likelihood, per data set k with normalisation n_k (sampled only when several
sets are fitted together) in ln sigma (space 'log'):

    ln L_k = -1/2 sum_i ((ln sigma_model(E_i) + ln n_k - ln sigma_i)/e_i)^2 - sum_i ln e_i,

e_i the relative error of point i (space 'linear': the residual
(n_k sigma_model - sigma_i)/(e_i sigma_i)). A set without errors has one
relative error s_k for all its points, sampled with the scale-free prior 1/s
(the parameter scatter_k): its uncertainty, which a fit from the scatter about
the best fit with few degrees of freedom leaves out of the Hesse errors, is
then in the posterior. Points with the median relative error where only some
lack one, as in the fits.

The sampler starts in a small ball about the maximum of the posterior
(Migrad on -2 ln posterior, Hesse for the ball's shape), writes the chain to
chain.h5 every 100 steps (the layout of emcee's HDF5 backend: positions, log
posterior, acceptances and the generator's state; a whole new file renamed
over the old), so that a run stopped at any time continues the same chain
with resume=True, and stops when the chain is longer than 50
integrated autocorrelation times tau of every parameter and tau has moved by
less than 1 % since the last check (every 100 steps), or after a fixed number
of steps. The summary drops a burn-in of 2 max tau and thins by tau/2.

Coupled channels are evaluated by an emulator (emulator.py) inside a box of
+-4 (3, 2.5) Hesse errors about the maximum, where its error against the full solver at
fresh points is below 1 %; outside it, and for the default model, by the model
itself, the evaluations shared out over a pool (pools.py). The full runs the
sampler makes outside the box check the emulator there before they join its
training; the box widens where those checks stay below 1 % (emulator.Growth),
so that the emulator follows walkers that leave the first box. A random sample
of the posterior is checked against the full solver at the end.
"""

import json
import math
import os
import sys
import time

import numpy as np

from ..errors import HifusError
from . import priors as priors_module
from .likelihood import FitError, weights

# The chain stops once it is longer than this many autocorrelation times...
TAU_FACTOR = 50
# ...and the estimate of tau has moved by less than this since the last check.
TAU_STABLE = 0.01
CHECK_EVERY = 100
# Most steps of a run until convergence, unless steps= is given.
MAX_STEPS = 50000
# Posterior draws for the bands and the check of the emulator.
DRAWS = 30


class PosteriorError(HifusError, RuntimeError):
    """A posterior that cannot be set up or resumed."""


class Evaluator:
    """The model at the data's energies, as the pools call it: a task is
    ("lnsigma", theta) -> ln sigma at the energies (None where the model cannot
    be computed or gives sigma <= 0) or ("curve", theta, grid, step) -> sigma,
    D and a third curve (<l> for coupled channels, L = d ln(E sigma)/dE for the
    default model) on the grid."""

    def __init__(self, model, names, held, energies):
        self.model, self.names, self.held = model, list(names), dict(held)
        self.energies = np.asarray(energies, dtype=np.float64)

    def single_thread(self):
        """In a pool's worker: one thread per process, the processes share the cores out."""
        if hasattr(self.model, "numerics"):
            self.model.numerics["threads"] = 1

    def parameters(self, theta):
        p = dict(self.held)
        p.update(zip(self.names, (float(v) for v in theta)))
        return p

    def __call__(self, task):
        kind = task[0]
        p = self.parameters(task[1])
        try:
            if kind == "lnsigma":
                s = self.model.sigma(self.energies, **p)
                if not np.all(np.isfinite(s) & (s > 0)):
                    return None
                return np.log(s)
            if kind == "curve":
                return model_curves(self.model, np.asarray(task[2]), float(task[3]), p)
        except ValueError:
            # A bare potential without a pocket and the like: no answer there.
            return None
        raise ValueError(f"unknown task {kind!r}")


def model_curves(model, grid, step, parameters):
    """sigma (mb), D (mb/MeV) and the third curve on ``grid`` (MeV)."""
    if model.name == "cc":
        # <l> of the shifted model taken at E - dB, as sigma and D (the shift moves every barrier).
        dB = float(parameters.get("dB", 0.0))
        x = grid - dB
        result = model.solve(x, step, parameters)
        return np.stack([x / grid * result.sigma_fus, result.D_fus, result.mean_l])
    sigma, D, L = model.curve(grid, step, **parameters)
    return np.stack([sigma, D, L])


class DataSet:
    """The points of one measurement that enter the likelihood."""

    def __init__(self, measurement, space, index):
        relative, policy, none_given = weights(measurement)
        m = measurement
        used = m.sigma > 0
        if not np.any(used):
            raise FitError(f"{m.name}: no point to fit (every cross section is 0)")
        self.name, self.index, self.policy = m.name, index, policy
        self.E = m.E[used]
        self.sigma = m.sigma[used]
        self.log_sigma = np.log(self.sigma)
        self.relative = relative[used]
        # Absolute errors of a linear fit: given ones where there are, the relative rule elsewhere.
        self.absolute = np.where(m.has_errors[used], m.dsigma[used], self.relative * self.sigma)
        self.scatter = none_given
        self.space = space


class Problem:
    """Everything the log posterior needs: data sets, sampled names, priors."""

    def __init__(self, measurements, model, free, fixed, space, prior_table, fixed_scatter=None):
        if space not in ("log", "linear"):
            raise FitError(f"space must be 'log' or 'linear', not {space!r}")
        reactions = {tuple(m.reaction) for m in measurements}
        if len(reactions) != 1:
            raise FitError("the data sets are of different reactions: "
                           + ", ".join(sorted({m.reaction_text for m in measurements})))
        self.model, self.space = model, space
        self.model_names = list(model.default_free if free is None else free)
        unknown = [n for n in self.model_names + list(fixed or {}) if n not in model.parameters]
        if unknown:
            raise FitError(f"unknown parameter {unknown[0]!r}: the {model.name} model has "
                           f"{', '.join(model.parameters)}")
        if not self.model_names:
            raise FitError("no free parameter")
        self.held = model.defaults()
        self.held.update(fixed or {})
        self.sets = [DataSet(m, space, k) for k, m in enumerate(measurements)]
        for k, value in (fixed_scatter or {}).items():
            # The relative error of a set without errors held at a value (the fit's scatter).
            s = self.sets[k]
            s.relative = np.full(len(s.E), float(value))
            s.absolute = s.relative * s.sigma
            s.scatter = False
            s.policy = f"none given: {100 * value:.3g} % for every point, the scatter about the best fit, held"
        self.energies = np.concatenate([s.E for s in self.sets])
        bounds = np.cumsum([0] + [len(s.E) for s in self.sets])
        self.slices = [slice(int(a), int(b)) for a, b in zip(bounds[:-1], bounds[1:])]
        several = len(self.sets) > 1
        self.norm_names = [f"norm_{k + 1}" for k in range(len(self.sets))] if several else []
        self.scatter_names = [(f"scatter_{k + 1}" if several else "scatter") if s.scatter else None
                              for k, s in enumerate(self.sets)]
        self.names = self.model_names + self.norm_names + [n for n in self.scatter_names if n]
        limits = {n: model.parameters[n].limits for n in self.model_names}
        defaults = {}
        for n in self.norm_names:
            limits[n] = priors_module.NORM_LIMITS
            defaults[n] = priors_module.Gaussian(*priors_module.NORM_PRIOR, priors_module.NORM_LIMITS)
        for n in self.scatter_names:
            if n:
                limits[n] = priors_module.SCATTER_LIMITS
                defaults[n] = priors_module.LogUniform(*priors_module.SCATTER_LIMITS)
        self.priors = priors_module.build_priors(limits, prior_table, defaults)
        self.evaluator = Evaluator(model, self.model_names, self.held, self.energies)
        units = {n: model.parameters[n].unit for n in self.model_names}
        self.units = {n: units.get(n, "") for n in self.names}
        ndata = len(self.energies)
        if ndata <= len(self.model_names):
            raise FitError(f"{ndata} points cannot constrain {len(self.model_names)} parameters")

    def model_box(self):
        """(low, high): the prior's box of the model's parameters, where the model may be computed."""
        return ([self.priors[n].box[0] for n in self.model_names],
                [self.priors[n].box[1] for n in self.model_names])

    def fingerprint(self):
        """What a resumed run must share with the run it continues."""
        return {"model": self.model.name, "names": self.names, "space": self.space,
                "held": {k: float(v) for k, v in self.held.items()},
                "energies": [float(e) for e in self.energies],
                "sigma": [float(v) for s in self.sets for v in s.sigma],
                "relative": [float(v) for s in self.sets for v in s.relative],
                "priors": {n: p.to_json() for n, p in self.priors.items()}}

    def log_prior(self, x):
        return priors_module.log_prior(self.priors, self.names, x)

    def log_likelihood(self, x, log_sigma_model):
        """x (n, ndim), log_sigma_model (n, number of energies); rows of the
        latter that are None-like (NaN) give -inf."""
        x = np.atleast_2d(x)
        total = np.zeros(len(x))
        m = len(self.model_names)
        for k, (s, part) in enumerate(zip(self.sets, self.slices)):
            model = log_sigma_model[:, part]
            if self.norm_names:
                model = model + np.log(x[:, m + k])[:, None]
            if self.scatter_names[k]:
                e = x[:, self.names.index(self.scatter_names[k])][:, None] * np.ones_like(model)
            else:
                e = np.broadcast_to(s.relative, model.shape)
            if self.space == "log":
                r = (model - s.log_sigma) / e
            else:
                r = (np.exp(model) - s.sigma) / (e * s.sigma if self.scatter_names[k] else s.absolute)
            total = total - 0.5 * np.sum(r * r, axis=1) - np.sum(np.log(e), axis=1)
        total[~np.isfinite(total)] = -np.inf
        return total


def full_runs(pool):
    """The full model over the pool: a list of parameter points -> a list of ln sigma at the
    data's energies (None where the model cannot be computed)."""
    return lambda points: pool.map([("lnsigma", tuple(p)) for p in points])


class LogPosterior:
    """The vectorised log posterior emcee calls: the emulator where it holds,
    the model through the pool elsewhere; counts both."""

    def __init__(self, problem, pool, emulator=None, growth=None, on_growth=None):
        from .emulator import Growth
        self.problem, self.pool = problem, pool
        if emulator is not None and growth is not False:
            options = dict({"full": full_runs(pool), "limits": problem.model_box()}, **(growth or {}))
            self.growth = Growth(emulator, **options)
        else:
            self.growth = None
        self._emulator = emulator
        self.on_growth = on_growth
        self.emulated = 0
        self.full = 0

    @property
    def emulator(self):
        return self.growth.emulator if self.growth is not None else self._emulator

    def model_log_sigma(self, x):
        p = self.problem
        m = len(p.model_names)
        theta = x[:, :m]
        out = np.full((len(x), len(p.energies)), np.nan)
        inside = self.emulator.inside(theta) if self.emulator is not None else np.zeros(len(x), bool)
        if np.any(inside):
            out[inside] = self.emulator(theta[inside])
            self.emulated += int(np.sum(inside))
        rest = np.flatnonzero(~inside)
        if len(rest):
            answers = self.pool.map([("lnsigma", tuple(theta[k])) for k in rest])
            self.full += len(rest)
            for k, a in zip(rest, answers):
                if a is not None:
                    out[k] = a
            if self.growth is not None:
                got = [k for k, a in zip(rest, answers) if a is not None]
                if got and self.growth.add(theta[got], out[got]) and self.on_growth is not None:
                    self.on_growth(self.growth)
        return out

    def __call__(self, x):
        x = np.atleast_2d(x)
        lp = self.problem.log_prior(x)
        ok = np.isfinite(lp)
        out = np.full(len(x), -np.inf)
        if np.any(ok):
            ls = self.model_log_sigma(x[ok])
            out[ok] = lp[ok] + self.problem.log_likelihood(x[ok], ls)
        return out


def maximum(problem, start, progress=None, log_sigma=None):
    """Migrad on -2 ln posterior with the model itself, then Hesse: the
    start of the walkers and the Hesse errors beside the posterior."""
    from iminuit import Minuit

    names = problem.names
    m = len(problem.model_names)
    count = [0]

    def objective(x):
        count[0] += 1
        x = np.asarray(x, dtype=np.float64)[None, :]
        lp = problem.log_prior(x)[0]
        if not np.isfinite(lp):
            return 1e12
        a = (log_sigma(x[0, :m]) if log_sigma is not None else problem.evaluator(("lnsigma", tuple(x[0, :m]))))
        if a is None:
            return 1e12
        value = -2 * (lp + problem.log_likelihood(x, a[None, :])[0])
        if progress is not None:
            progress(count[0], value)
        return value if np.isfinite(value) else 1e12

    x0 = [start[n] for n in names]
    minuit = Minuit(objective, x0, name=names)
    minuit.errordef = Minuit.LEAST_SQUARES
    minuit.strategy = getattr(problem.model, "strategy", 1)
    steps = getattr(problem.model, "steps", {})
    for n in names:
        minuit.limits[n] = problem.priors[n].box
        minuit.errors[n] = steps.get(n, max(0.1 * abs(start[n]), 0.01))
    minuit.migrad()
    if not minuit.valid:
        minuit.migrad()
    minuit.hesse()
    values = np.array([minuit.values[n] for n in names])
    errors = np.array([minuit.errors[n] for n in names])
    cov = None if minuit.covariance is None else np.array(minuit.covariance, dtype=np.float64)
    return {"values": values, "errors": errors, "covariance": cov, "valid": bool(minuit.valid),
            "evaluations": count[0], "minus2lnp": float(minuit.fval)}


def usable_covariance(cov, m):
    if cov is None:
        return False
    cov = np.asarray(cov, dtype=np.float64)
    if cov.shape != (m, m) or not np.all(np.isfinite(cov)):
        return False
    try:
        np.linalg.cholesky(cov)
    except np.linalg.LinAlgError:
        return False
    return True


def full_maximum(problem, start, say):
    say(f"hifus-fit: posterior: maximum of the posterior ({len(problem.names)} parameters, the full model)")
    best = maximum(problem, start, progress=lambda count, value: count % 20 or say(
        f"hifus-fit: posterior: maximum, evaluation {count}: -2 ln P = {value:.6g}"))
    say("hifus-fit: posterior: maximum at " + ", ".join(
        f"{n} = {v:.5g} ± {e:.2g}" for n, v, e in zip(problem.names, best["values"], best["errors"]))
        + f" ({best['evaluations']} evaluations)")
    return best


def emulated_maximum(problem, emulator, start, say):
    """Migrad and Hesse on the emulator (the full model outside its box),
    from the pilots' best point; the full model's ln sigma at the maximum
    gives the emulator's error there (``error``)."""
    m = len(problem.model_names)
    full = [0]

    def log_sigma(theta):
        t = np.asarray(theta, dtype=np.float64)[None, :]
        if emulator.inside(t)[0]:
            return emulator(t)[0]
        full[0] += 1
        return problem.evaluator(("lnsigma", tuple(theta)))

    best = maximum(problem, start, log_sigma=log_sigma)
    exact = problem.evaluator(("lnsigma", tuple(best["values"][:m])))
    from .emulator import relative_errors
    best["error"] = None if exact is None else float(relative_errors(log_sigma(best["values"][:m])[None, :],
                                                                     exact[None, :])[0])
    best["emulated_evaluations"] = best["evaluations"]
    best["evaluations"] = full[0] + 1
    say("hifus-fit: posterior: maximum (on the emulator) at " + ", ".join(
        f"{n} = {v:.5g} ± {e:.2g}" for n, v, e in zip(problem.names, best["values"], best["errors"]))
        + ("" if best["error"] is None
           else f"; the emulator there within {100 * best['error']:.2g} % of the full model"))
    return best


def start_values(problem, fit_values=None):
    start = {n: problem.held[n] for n in problem.model_names}
    start.update({n: v for n, v in (fit_values or {}).items() if n in start})
    for n in problem.norm_names:
        start[n] = 1.0
    for k, n in enumerate(problem.scatter_names):
        if n:
            # The rms relative deviation at the start, the scatter's maximum for it.
            s = problem.sets[k]
            a = problem.evaluator(("lnsigma", tuple(start[x] for x in problem.model_names)))
            if a is not None:
                d = a[problem.slices[k]] - s.log_sigma
                start[n] = float(np.clip(np.sqrt(np.mean(d * d)), 0.01, 0.5))
            else:
                start[n] = 0.1
    return start


def initial_walkers(rng, problem, centre, errors, walkers, emulator):
    """A ball of a tenth of the Hesse errors about the maximum, every walker
    where the prior is positive (and inside the emulator's box)."""
    spread = np.where(np.isfinite(errors) & (errors > 0), errors,
                      [problem.priors[n].start_spread() * 0.01 for n in problem.names])
    m = len(problem.model_names)
    out = []
    for _ in range(100000):
        x = centre + 0.1 * spread * rng.standard_normal(len(centre))
        if not np.isfinite(problem.log_prior(x[None, :])[0]):
            continue
        if emulator is not None and not emulator.inside(x[None, :m])[0]:
            continue
        out.append(x)
        if len(out) == walkers:
            return np.array(out)
    raise PosteriorError("no start of the walkers where the prior is positive: check the priors")


def quantiles(samples):
    q = np.quantile(samples, [0.025, 0.16, 0.5, 0.84, 0.975], axis=0)
    return q


class PosteriorResult:
    """What the sampler found: per parameter median, lo68, hi68, lo95, hi95,
    tau; the samples (burn-in dropped, thinned), the maximum with Hesse
    errors, the acceptance fraction, the evaluations and the wall time, the
    emulator's study and the check against the full solver, the bands."""

    def __init__(self, **fields):
        self.__dict__.update(fields)

    def __repr__(self):
        shown = ", ".join(f"{n} = {s['median']:.4g} [{s['lo68']:.4g}, {s['hi68']:.4g}]"
                          for n, s in self.summary.items())
        return f"<hifus posterior: {shown}; converged {self.converged}>"


def _progress_line(step, total, tau, need, acceptance, elapsed, rate, converged_target):
    tau_text = "tau n/a" if tau is None else f"tau max {tau:.1f} (needs {need} steps)"
    if rate > 0 and converged_target is not None and converged_target > step:
        left = f", about {(converged_target - step) / rate:.0f} s left"
    else:
        left = ""
    upto = f"/{total}" if total else ""
    return (f"hifus-fit: posterior: step {step}{upto}, {tau_text}, acceptance {acceptance:.2f}, "
            f"{elapsed:.0f} s{left}")


def sample(measurements, model, free=None, fixed=None, space="log", prior_table=None, out=None, walkers=None,
           steps=None, seed=0, resume=False, pool="cores", processes=None, use_emulator=None, progress=None,
           fit_values=None, reference_errors=None, draws=DRAWS, curve_step=2.0, emulator_options=None, growth=None,
           scatter="sample", pilot=None, fit_covariance=None):
    """The posterior of ``model``'s parameters ``free`` given ``measurements``
    (one or more Measurement of one reaction).

    out          folder of the chain (chain.h5), the emulator (emulator.npz)
                 and the set-up (posterior-setup.json); None: a temporary one
    walkers      default max(32, 4 x parameters), even
    steps        a fixed number of steps; None: until converged (at most MAX_STEPS)
    resume       continue the chain in ``out``
    pool         'cores' (processes: default every core), 'mpi', 'serial', or a pool object
    use_emulator default: for coupled channels
    growth       options of the emulator's growth after the posterior (emulator.Growth:
                 every, checks, factor), False: a fixed box
    progress     function of one line of text, called at every check
    fit_values   start of the maximum search (e.g. a fit's best values)
    reference_errors
                 {name: error} to compare with (Hesse errors of a fit)
    fit_covariance
                 that fit's covariance of the model's free parameters: the
                 pilots' first box, and the maximum is then found on the emulator
    pilot        options of the pilot chains that shape the emulator's box
                 (steps, rounds, outside, first_tolerance, first_half_width, reach);
                 False: the box of the Hesse errors
    scatter      for data without errors: 'sample' their relative error (a
                 parameter), or 'fixed' at the scatter about fit_values,
                 sqrt(sum (ln sigma_model - ln sigma_i)^2/(N - free)), as the
                 fit's Hesse errors assume

    Returns a PosteriorResult."""
    import tempfile

    import emcee

    from . import pools
    from .emulator import Emulator, train

    t_start = time.perf_counter()
    if not isinstance(measurements, (list, tuple)):
        measurements = [measurements]
    if space in (None, "auto"):
        # A posterior has no convergence of Migrad to lose: ln sigma for cross sections, R for
        # quasi-elastic ratios, as the fits' defaults.
        space = "linear" if any(getattr(m, "quasi_elastic", False) for m in measurements) else "log"
    if scatter not in ("sample", "fixed"):
        raise PosteriorError(f"scatter must be 'sample' or 'fixed', not {scatter!r}")
    problem = Problem(measurements, model, free, fixed, space, prior_table)
    if scatter == "fixed" and any(problem.scatter_names):
        start = start_values(problem, fit_values)
        a = problem.evaluator(("lnsigma", tuple(start[n] for n in problem.model_names)))
        if a is None:
            raise PosteriorError("the model cannot be computed at the start values: no scatter to hold")
        held = {}
        for k, name in enumerate(problem.scatter_names):
            if name:
                d = a[problem.slices[k]] - problem.sets[k].log_sigma
                held[k] = math.sqrt(float(np.dot(d, d)) / max(len(d) - len(problem.model_names), 1))
        problem = Problem(measurements, model, free, fixed, space, prior_table, fixed_scatter=held)
    say = progress or (lambda line: None)
    if out is None:
        out = tempfile.mkdtemp(prefix="hifus-posterior-")
    os.makedirs(out, exist_ok=True)
    chain_path = os.path.join(out, "chain.h5")
    setup_path = os.path.join(out, "posterior-setup.json")
    emulator_path = os.path.join(out, "emulator.npz")
    ndim = len(problem.names)
    if use_emulator is None:
        use_emulator = model.name == "cc"
    own_pool = isinstance(pool, str)
    if own_pool:
        pool = pools.make_pool(pool, problem.evaluator, processes)
    if not pool.is_master:
        # An MPI rank other than 0: computes the model for rank 0 until it is done.
        pool.serve()
        return None
    try:
        if resume:
            if not (os.path.isfile(chain_path) and os.path.isfile(setup_path)):
                raise PosteriorError(f"{out}: nothing to resume (no chain.h5 and posterior-setup.json)")
            with open(setup_path, encoding="utf-8") as stream:
                setup = json.load(stream)
            if setup["fingerprint"] != problem.fingerprint():
                raise PosteriorError(f"{out}: the chain there is of other data, parameters or priors")
            walkers = setup["walkers"]
            emulator = Emulator.load(emulator_path) if setup["emulator"]["used"] else None
            best = {k: np.asarray(v, dtype=np.float64) if isinstance(v, list) else v
                    for k, v in setup["maximum"].items()}
            study = setup["emulator"]
            p0 = None
            say(f"hifus-fit: posterior: resuming the chain in {chain_path}")
        else:
            walkers = int(walkers or max(32, 4 * ndim))
            walkers += walkers % 2
            if walkers < 2 * ndim:
                raise PosteriorError(f"{walkers} walkers are too few for {ndim} parameters (at least {2 * ndim})")
            rng = np.random.default_rng(seed)
            start = start_values(problem, fit_values)
            m = len(problem.model_names)
            # With a fit's covariance the pilots need no maximum first: the maximum is then found
            # on the emulator (where it holds; the full model elsewhere) and checked by the full model.
            on_emulator = bool(use_emulator and pilot is not False and usable_covariance(fit_covariance, m))
            if on_emulator:
                cov = np.full((ndim, ndim), np.nan)
                cov[:m, :m] = np.asarray(fit_covariance, dtype=np.float64)
                best = {"values": np.array([start[n] for n in problem.names]),
                        "errors": np.sqrt(np.diag(cov)), "covariance": cov, "evaluations": 0}
            else:
                best = full_maximum(problem, start, say)
            emulator, study, p0 = None, {"used": False}, None
            if use_emulator:
                transform = box_transform(problem, best)
                limits = problem.model_box()
                full = full_runs(pool)

                def told(r):
                    say(f"hifus-fit: posterior: emulator over ±{r['half_width']:g} standard deviations, {r['training']} "
                        f"training runs: largest error {100 * r['max_error']:.3g} % at {r['checks']} fresh points")
                if pilot is not False:
                    emulator, study, p0, top = shaped_by_pilots(problem, best, transform, limits, full, rng, walkers,
                                                                seed, told, say, emulator_options, pilot)
                    if on_emulator and emulator is not None:
                        best = emulated_maximum(problem, emulator, dict(zip(problem.names, top)), say)
                        study["maximum_error"] = best.pop("error")
                    elif on_emulator:
                        best = full_maximum(problem, start, say)
                else:
                    emulator, study = train(full, problem.model_names, best["values"][:m], transform, limits, rng,
                                            progress=told, **(emulator_options or {}))
                # The full solver's own time per evaluation, one at a time as the sampler would call it.
                t0 = time.perf_counter()
                for k in range(3):
                    # Three points near the maximum that are in no memo of recent calls.
                    problem.evaluator(("lnsigma", tuple(best["values"][:m] + transform @ np.full(m, 0.37 + 0.1 * k))))
                single = (time.perf_counter() - t0) / 3
                study["full_seconds_single"] = single
                study["speed_ratio"] = single / study["emulator_seconds_per_point"]
                if emulator is not None:
                    emulator.save(emulator_path)
                else:
                    say("hifus-fit: posterior: the emulator did not reach 1 %; the full model is used")
            if p0 is None:
                p0 = initial_walkers(rng, problem, best["values"], best["errors"], walkers, emulator)
            if os.path.exists(chain_path):
                os.remove(chain_path)
            setup = {"fingerprint": problem.fingerprint(), "walkers": walkers, "seed": seed,
                     "maximum": {k: (v.tolist() if isinstance(v, np.ndarray) else v) for k, v in best.items()},
                     "emulator": study}
            with open(setup_path, "w", encoding="utf-8") as stream:
                json.dump(setup, stream)
        if p0 is not None:
            backend = emcee.backends.Backend()
            backend.reset(walkers, ndim)
        else:
            backend = load_chain(chain_path, walkers, ndim)
        def grown(growth):
            e, last = growth.emulator, growth.steps[-1]
            e.save(emulator_path)
            say(f"hifus-fit: posterior: emulator refitted with {last['training']} runs"
                + (f", its box widened to ±{last['half_width']:.3g} Hesse errors (largest error "
                   f"{100 * last['shell_max_error']:.2g} % at fresh runs there)"
                   if last["shell_max_error"] is not None else f", its box ±{e.half_width:.3g}"))
        log_posterior = LogPosterior(problem, pool, emulator, growth=growth, on_growth=grown)
        sampler = emcee.EnsembleSampler(walkers, ndim, log_posterior, vectorize=True, backend=backend)
        if p0 is not None:
            sampler._random = np.random.mtrand.RandomState(seed)
        done = backend.iteration
        target = steps if steps is not None else MAX_STEPS
        old_tau, converged, tau = None, False, None
        t_sampling = time.perf_counter()
        step0 = done
        state = p0
        if done >= target:
            converged = steps is not None
        while done < target and not converged:
            n = min(CHECK_EVERY - done % CHECK_EVERY, target - done)
            if state is None:
                sampler.run_mcmc(None, n, progress=False)
            else:
                sampler.run_mcmc(state, n, progress=False)
                state = None
            done = backend.iteration
            save_chain(backend, chain_path)
            tau = backend.get_autocorr_time(tol=0) if done >= 2 * CHECK_EVERY or steps else None
            need = None
            if tau is not None and np.all(np.isfinite(tau)):
                need = int(math.ceil(TAU_FACTOR * np.max(tau)))
                if steps is None and old_tau is not None:
                    converged = done > need and bool(np.all(np.abs(tau - old_tau) / tau < TAU_STABLE))
                old_tau = tau
            elapsed = time.perf_counter() - t_start
            rate = (done - step0) / max(time.perf_counter() - t_sampling, 1e-9)
            acceptance = float(np.mean(backend.accepted / max(done, 1)))
            say(_progress_line(done, steps, None if need is None else float(np.max(tau)), need, acceptance,
                               elapsed, rate, steps if steps is not None else need))
        if steps is not None:
            converged = None  # not asked for; the report gives N/tau
        total_steps = backend.iteration
        tau = backend.get_autocorr_time(tol=0)
        acceptance = backend.accepted / max(total_steps, 1)
        tau_max = float(np.max(tau)) if np.all(np.isfinite(tau)) else float(total_steps)
        burn = min(int(2 * tau_max), total_steps // 2)
        thin = max(1, int(0.5 * np.min(tau))) if np.all(np.isfinite(tau)) else 1
        samples = backend.get_chain(discard=burn, thin=thin, flat=True)
        q = quantiles(samples)
        summary = {}
        for k, n in enumerate(problem.names):
            summary[n] = {"median": float(q[2, k]), "lo68": float(q[1, k]), "hi68": float(q[3, k]),
                          "lo95": float(q[0, k]), "hi95": float(q[4, k]), "tau": float(tau[k]),
                          "mean": float(np.mean(samples[:, k])), "sd": float(np.std(samples[:, k])),
                          "acceptance": None}
        sampler_time = time.perf_counter() - t_sampling

        # A random sample of the posterior, computed again by the full model: the bands, and
        # the emulator's error where the posterior lies.
        rng_draws = np.random.default_rng(seed + 1)
        pick = rng_draws.choice(len(samples), size=min(draws, len(samples)), replace=False)
        drawn = samples[pick]
        m = len(problem.model_names)
        check = None
        emulator = log_posterior.emulator
        if log_posterior.growth is not None:
            study = dict(study, growth=log_posterior.growth.steps, final_half_width=emulator.half_width,
                         final_training_points=len(emulator.x))
        if emulator is not None:
            full_answers = pool.map([("lnsigma", tuple(x[:m])) for x in drawn])
            good = [k for k, a in enumerate(full_answers) if a is not None]
            inside = emulator.inside(drawn[good, :m])
            errs = relative_errors_at(emulator, drawn[good][inside, :m], [full_answers[k] for k in
                                                                         np.array(good)[inside]])
            check = {"draws": len(drawn), "inside_box": int(np.sum(inside)),
                     "error_median": float(np.median(errs)) if len(errs) else None,
                     "error_max": float(np.max(errs)) if len(errs) else None,
                     "errors": [float(e) for e in errs]}
        E_all = problem.energies
        span = float(np.max(E_all) - np.min(E_all))
        spacing = 0.05 if model.name == "default" else max(0.25, span / 30)
        low_E = max(float(np.min(E_all)) - 1.0, curve_step + spacing)
        grid = np.arange(low_E, float(np.max(E_all)) + 1.0 + spacing / 2, spacing)
        curves = pool.map([("curve", tuple(x[:m]), tuple(grid), curve_step) for x in drawn])
        curves = np.array([c for c in curves if c is not None])
        bands = None
        if len(curves):
            bands = {"E": grid, "third": "mean_l" if model.name == "cc" else "L",
                     "quantiles": np.nanquantile(curves, [0.025, 0.16, 0.5, 0.84, 0.975], axis=0)}
        wall = time.perf_counter() - t_start
        evaluations = {"sampler": int(total_steps * walkers), "this_run_emulated": log_posterior.emulated,
                       "this_run_full": log_posterior.full,
                       "maximum": int(best.get("evaluations", 0)) if not resume else 0,
                       "emulator_training": int(study.get("full_runs", 0)) if not resume else 0,
                       "checks_and_bands": len(drawn) * (2 if emulator is not None else 1)}
        for k, n in enumerate(problem.names):
            summary[n]["acceptance"] = None
        result = PosteriorResult(
            names=problem.names, units=problem.units, summary=summary, samples=samples, burn=burn, thin=thin,
            steps=total_steps, walkers=walkers, tau=dict(zip(problem.names, (float(t) for t in tau))),
            acceptance=float(np.mean(acceptance)), acceptance_walkers=acceptance.tolist(),
            converged=converged, maximum={n: float(v) for n, v in zip(problem.names, best["values"])},
            maximum_errors={n: float(v) for n, v in zip(problem.names, best["errors"])},
            maximum_valid=bool(best.get("valid", True)), reference_errors=reference_errors,
            priors=problem.priors, problem=problem, emulator=study, check=check, bands=bands,
            drawn=drawn, evaluations=evaluations, wall_seconds=wall, sampler_seconds=sampler_time,
            pool=getattr(pool, "size", 1), seed=seed, curve_step=curve_step, out=out, chain_path=chain_path,
            space=space,
            measurements=measurements, model=model)
        return result
    finally:
        if own_pool:
            pool.close()


def save_chain(backend, path):
    """The chain so far into ``path`` in the layout of emcee's HDF5 backend
    (group mcmc: chain, log_prob, accepted, the iteration and the generator's
    state), written beside it and renamed over it: a run killed at any moment
    leaves the last whole file, never a torn one."""
    import h5py
    n = backend.iteration
    part = path + ".part"
    with h5py.File(part, "w") as f:
        g = f.create_group("mcmc")
        g.attrs["nwalkers"], g.attrs["ndim"] = backend.nwalkers, backend.ndim
        g.attrs["has_blobs"], g.attrs["iteration"] = False, n
        g.create_dataset("chain", data=backend.chain[:n])
        g.create_dataset("log_prob", data=backend.log_prob[:n])
        g.create_dataset("accepted", data=backend.accepted)
        for i, v in enumerate(backend.random_state):
            g.attrs[f"random_state_{i}"] = v
    os.replace(part, path)


def load_chain(path, walkers, ndim):
    """An in-memory emcee backend holding the chain of save_chain."""
    import emcee
    import h5py
    with h5py.File(path, "r") as f:
        g = f["mcmc"]
        n = int(g.attrs["iteration"])
        chain, log_prob, accepted = g["chain"][:n], g["log_prob"][:n], g["accepted"][...]
        state = [v for k, v in sorted(g.attrs.items()) if k.startswith("random_state_")]
    if chain.shape[1:] != (walkers, ndim):
        raise PosteriorError(f"{path}: a chain of {chain.shape[1]} walkers and {chain.shape[2]} parameters, "
                             f"not {walkers} and {ndim}")
    backend = emcee.backends.Backend()
    backend.reset(walkers, ndim)
    backend.grow(n, None)
    backend.chain[:n], backend.log_prob[:n] = chain, log_prob
    backend.accepted[:] = accepted
    backend.iteration = n
    backend.random_state = (str(state[0]), np.asarray(state[1]), int(state[2]), int(state[3]), float(state[4]))
    return backend


# Pilot chains: steps each (the second half kept), at most this many rounds, and the share of a
# pilot's samples that may lie outside the emulator's box for the box to be kept.
PILOT = {"steps": 400, "rounds": 3, "outside": 0.01, "first_tolerance": 0.05, "first_half_width": 3.0,
         "half_widths": (4.0, 3.5, 3.0), "reach": 2.0}


def pilot_chain(problem, emulator, p0, steps, seed, reach):
    """A short chain on the emulator alone, within the prior and within
    ``reach`` times the emulator's box (beyond the box an extrapolation: a
    pilot only finds where the posterior lies, its samples enter no result;
    the next box, if needed, reaches further). Returns the chain (steps,
    walkers, dimensions) and its log posterior."""
    import emcee
    m = len(problem.model_names)
    limit = reach * emulator.half_width

    def log_posterior(x):
        lp = problem.log_prior(x)
        ok = np.isfinite(lp) & np.all(np.abs(emulator.z(x[:, :m])) <= limit, axis=1)
        out = np.full(len(x), -np.inf)
        if np.any(ok):
            out[ok] = lp[ok] + problem.log_likelihood(x[ok], emulator(x[ok, :m]))
        return out

    sampler = emcee.EnsembleSampler(len(p0), p0.shape[1], log_posterior, vectorize=True)
    sampler._random = np.random.mtrand.RandomState(seed)
    sampler.run_mcmc(p0, steps, progress=False)
    return sampler.get_chain(), sampler.get_log_prob()


def shaped_by_pilots(problem, best, transform, limits, full, rng, walkers, seed, told, say, emulator_options,
                     pilot):
    """The emulator over a box along the principal axes of the posterior
    itself, found by pilot chains.

    Hesse's quadratic about the maximum misses a posterior that runs along a
    curved valley (beta2 against beta4) or has heavy tails (a scatter
    sampled from 8 points): walkers leave a box of Hesse errors and each step
    waits for the full model. So: a first, coarse emulator (first_tolerance)
    over first_half_width Hesse errors; a pilot chain on it; the emulator
    trained to 1 % over |C^-1/2 (theta - mean)| <= h, C the covariance of the
    pilot's second half (its full runs reused); again, until a pilot on the
    current emulator leaves less than ``outside`` of its samples outside the
    box. The sampler's walkers start where the last pilot ended (its
    burn-in done), the emulator still checked and widened by the full runs
    outside its box (Growth), and against the full model at the end.

    Returns (emulator or None, study, start of the walkers or None, the
    last pilot's most probable point)."""
    from .emulator import train
    options = dict(PILOT, **(pilot if isinstance(pilot, dict) else {}))
    m = len(problem.model_names)
    trained = dict(emulator_options or {})
    first = dict(trained, tolerance=options["first_tolerance"], half_widths=(options["first_half_width"],),
                 keep=True)
    first.setdefault("budget", 40 * m)
    emulator, study = train(full, problem.model_names, best["values"][:m], transform, limits, rng, progress=told,
                            **first)
    coarse = emulator
    runs, seconds = study["full_runs"], study["full_seconds"]
    p0 = initial_walkers(rng, problem, best["values"], best["errors"], walkers, None)
    rounds = []
    accurate = None
    current = coarse
    for k in range(options["rounds"]):
        chain, log_prob = pilot_chain(problem, current, p0, options["steps"], seed + 7 + k, options["reach"])
        p0 = chain[-1]
        top = chain.reshape(-1, chain.shape[2])[int(np.argmax(log_prob))]
        kept = chain[options["steps"] // 2:].reshape(-1, chain.shape[2])
        outside = float(1 - np.mean(current.inside(kept[:, :m])))
        rounds.append({"steps": options["steps"], "walkers": walkers, "outside_box": outside,
                       "box": current.describe(), "accurate": current is accurate})
        say(f"hifus-fit: posterior: pilot chain {k + 1}: {100 * outside:.3g} % of its samples outside the "
            f"emulator's box")
        if current is accurate and outside <= options["outside"]:
            break
        theta = kept[:, :m]
        centre = np.median(theta, axis=0)
        try:
            shape = np.linalg.cholesky(np.atleast_2d(np.cov(theta.T)))
        except np.linalg.LinAlgError:
            break
        known = (current.x, current.y)
        emulator, study = train(full, problem.model_names, centre, shape, limits, rng, progress=told, known=known,
                                **dict({"half_widths": options["half_widths"]}, **trained))
        runs += study["full_runs"]
        seconds += study["full_seconds"]
        if emulator is None:
            accurate = None
            break
        accurate = current = emulator
    study = dict(study, pilots=rounds, full_runs=runs, full_seconds=seconds, box_from="pilot chains")
    if accurate is None:
        return None, dict(study, used=False), None, None
    return accurate, study, p0, top


def box_transform(problem, best):
    """L with L L^T the Hesse covariance of the model's parameters at the
    maximum; the diagonal of the errors where it is not positive definite,
    a twentieth of the prior's range where an error is not known either."""
    m = len(problem.model_names)
    cov = best.get("covariance")
    if cov is not None:
        cov = np.asarray(cov, dtype=np.float64)[:m, :m]
        try:
            if np.all(np.isfinite(cov)):
                return np.linalg.cholesky(cov)
        except np.linalg.LinAlgError:
            pass
    errors = np.array([e if np.isfinite(e) and e > 0 else 0.05 * (problem.priors[n].box[1] - problem.priors[n].box[0])
                       for n, e in zip(problem.model_names, best["errors"][:m])])
    return np.diag(errors)


def relative_errors_at(emulator, x, full):
    from .emulator import relative_errors
    if len(x) == 0:
        return np.array([])
    return relative_errors(emulator(np.asarray(x)), np.array(full))


def to_json(result):
    """posterior.json: per parameter median, lo68, hi68, lo95, hi95, tau and
    more; the evaluations and the wall time."""
    return {
        "reaction": result.measurements[0].reaction_text,
        "data": [m.name for m in result.measurements],
        "model": result.model.name,
        "space": result.space,
        "parameters": {n: dict(result.summary[n], unit=result.units.get(n, ""),
                               prior=result.priors[n].to_json(),
                               maximum=result.maximum[n], hesse=result.maximum_errors[n])
                       for n in result.names},
        "walkers": result.walkers, "steps": result.steps, "burn_in": result.burn, "thin": result.thin,
        "samples": int(len(result.samples)),
        "acceptance": result.acceptance,
        "converged": result.converged,
        "convergence_rule": f"steps > {TAU_FACTOR} tau and tau stable to {100 * TAU_STABLE:g} %",
        "evaluations": result.evaluations,
        "wall_seconds": result.wall_seconds,
        "sampler_seconds": result.sampler_seconds,
        "processes": result.pool,
        "seed": result.seed,
        "emulator": {k: v for k, v in result.emulator.items()} if result.emulator else None,
        "check_against_full_model": result.check,
    }


def write_json(result, path):
    def clean(value):
        if isinstance(value, float) and not math.isfinite(value):
            return None
        if isinstance(value, dict):
            return {k: clean(v) for k, v in value.items()}
        if isinstance(value, (list, tuple)):
            return [clean(v) for v in value]
        if isinstance(value, np.generic):
            return clean(value.item())
        return value
    with open(path, "w", encoding="utf-8") as stream:
        json.dump(clean(to_json(result)), stream, indent=1)
        stream.write("\n")


def stderr_progress(line):
    print(line, file=sys.stderr, flush=True)
