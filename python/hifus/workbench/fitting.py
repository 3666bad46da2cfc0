"""Weighted least-squares fits of a model's cross sections to a measurement,
with iminuit (Migrad, Hesse, Minos on request).

The fit is in ln sigma by default: chi^2 = sum(((ln s_model - ln s_i)/(ds_i/s_i))^2).
Fusion cross sections span five to eight decades across the barrier, and in
the logarithm the points below the barrier, where the barrier distribution
shows, weigh as much as those above it; ds/s is the first-order error of
ln s. space='linear' uses sum(((s_model - s_i)/ds_i)^2) instead. space='auto'
fits in ln s and, where Migrad does not converge there, in s: deep below the
barrier ln s is nearly linear in E and the default model's dB and gamma move
it along the same line (correlation -0.999), a valley in which Migrad's
covariance can come out not positive definite; in s the points above the
barrier weigh more and break the tie. The result says which space was used
and why.

Errors: where every point has an error above 0, those. Where some have, the
others take the median relative error of those that do. Where none has, every
point has the same relative error, estimated from the scatter about the best
fit (sqrt(chi^2/ndof) with unit weights, then Migrad again with that error so
that its tolerance means what it means with given errors); the parameter errors
are scaled by it and chi^2/ndof is 1 by construction, no test of the model.
"""

import math

import numpy as np

from . import quantities
from .likelihood import FitError, weights
from .measurement import MAX_POINTS
from .models import make_model
from .posterior import sample


# chi^2 where the model cannot be computed: above any real one, finite for Migrad.
UNCOMPUTABLE = 1e12


class NotDetermined(FitError):
    """A fit with no more points than free parameters: the parameters are not
    determined by the data (any of many values fits them exactly, and neither
    chi^2/ndof nor the errors mean anything)."""


class FitResult:
    """What a fit found.

    values, errors   best values and Hesse errors by parameter name (free ones)
    minos            {name: (lower, upper)} when Minos was asked for, else {}
    fixed            the values of the parameters held fixed
    start            the starting values
    covariance       numpy array over the free parameters, in the order of ``free``
    correlation      the same, normalised
    chi2, ndof       chi^2 at the minimum (with the weights used) and degrees of freedom
    chi2_ndof        chi2/ndof (None when ndof is 0)
    error_scale      factor applied to the errors (1 unless no errors were given)
    error_policy     how the weights were chosen, in words
    valid, message   whether Migrad converged, and why not when it did not
    at_limit         names of parameters that ended at a limit
    profile          {name, x, delta_chi2} when a profile was asked for, else None
    used             mask of the measurement's points in the fit
    """

    def __init__(self, **fields):
        self.__dict__.update(fields)

    def parameters(self):
        """All model parameters: the fitted ones and the fixed ones."""
        out = dict(self.fixed)
        out.update(self.values)
        return out

    def sigma(self, E, parameters=None):
        """The model's value of what was measured: sigma (mb), or the
        quasi-elastic ratio for quasi-elastic data."""
        observe = self.model.quasi_elastic if self.measurement.quasi_elastic else self.model.sigma
        return observe(E, **(parameters or self.parameters()))

    def curves(self, energies=None, step=quantities.DEFAULT_STEP):
        """Model curves on a grid (steps of the model's ``grid``, 0.05 MeV for the
        default model and 0.2 MeV for coupled channels, over the measured range
        widened by two steps, unless ``energies`` given): a dict of arrays E,
        sigma, D, L for the defaults (suffix _default) and the best fit (suffix _fit)."""
        if energies is None:
            m = self.measurement
            spacing = getattr(self.model, "grid", 0.05)
            low = max(float(np.min(m.E)) - 2 * step, 2 * step + spacing)
            energies = np.arange(low, float(np.max(m.E)) + 2 * step, spacing)
        E = np.asarray(energies, dtype=np.float64)
        out = {"E": E}
        for suffix, params in (("default", self.model.defaults()), ("fit", self.parameters())):
            if self.measurement.quasi_elastic:
                out["ratio_" + suffix], out["D_qel_" + suffix] = self.model.qel_curve(E, step, **params)
            else:
                out["sigma_" + suffix], out["D_" + suffix], out["L_" + suffix] = self.model.curve(E, step, **params)
        return out

    def __repr__(self):
        shown = ", ".join(f"{k} = {self.values[k]:.4g} ± {self.errors[k]:.2g}" for k in self.values)
        chi = "n/a" if self.chi2_ndof is None else f"{self.chi2_ndof:.3g}"
        return f"<hifus fit of {self.measurement.name} ({self.model.name}): {shown}; chi2/ndof = {chi}>"


def fit(measurement, model="default", free=None, fixed=None, start=None, space=None, minos=False,
        profile=None, masses=None, cc_file=None, numerics=None, progress=None, posterior=False,
        posterior_options=None):
    """Fits a model's cross sections to ``measurement``.

    model    'default' (hifus's model; parameters dB, gamma), 'cc' (coupled
             channels: V0, r0, a, the beta of each mode, dB), or a model object
    free     names of the parameters to fit (default: dB, gamma for the default
             model; V0 and every beta for cc); the others stay at ``fixed`` or
             their defaults
    start    starting values (defaults: dB = 0, gamma from the reference rule)
    space    'log', 'linear' or 'auto' (log, linear where Migrad does not
             converge in log): see the module's help; by default 'auto' for
             cross sections and 'linear' for quasi-elastic data (kind 'qel':
             ratios to Rutherford, fitted by the model's quasi-elastic ratio,
             its barrier distribution D_qel = -dR/dE)
    minos    also run Minos for asymmetric errors
    profile  a parameter name: chi^2 profiled over +-3 errors (the others re-fitted)
    cc_file, numerics
             for model='cc': a hifus-cc TOML input (structure, potential,
             numerics) and numerics that override its
    progress a function called after every evaluation with (count, chi2, parameters)
    posterior
             also sample the posterior of the free parameters from the best
             fit on (posterior.sample; posterior_options are its keywords:
             out, walkers, steps, seed, resume, pool, prior_table, ...); the
             result's ``posterior`` is then a PosteriorResult, else None

    Returns a FitResult; a fit that does not converge is returned with
    valid = False and its message, not raised.
    """
    from iminuit import Minuit

    if isinstance(model, str):
        model = make_model(model, measurement.reaction, masses=masses, cc_file=cc_file, numerics=numerics)
    # A value given with --fix holds: the default free set leaves it out, and
    # naming it free as well is a contradiction, not a choice between the two.
    if free is None:
        free = [name for name in model.default_free if name not in (fixed or {})]
    else:
        free = list(free)
        both = [name for name in free if name in (fixed or {})]
        if both:
            raise FitError(f"{both[0]!r} is both free and fixed: name it in one of them")
    unknown = [name for name in free + list(fixed or {}) if name not in model.parameters]
    if unknown:
        raise FitError(f"unknown parameter {unknown[0]!r}: the {model.name} model has "
                       f"{', '.join(model.parameters)}")
    if not free:
        raise FitError("no free parameter")
    if space is None:
        space = "linear" if measurement.quasi_elastic else "auto"
    if space not in ("log", "linear", "auto"):
        raise FitError(f"space must be 'log', 'linear' or 'auto', not {space!r}")
    if space == "auto":
        arguments = dict(model=model, free=free, fixed=fixed, start=start, minos=minos, profile=profile,
                         masses=masses, cc_file=cc_file, numerics=numerics, progress=progress)
        first = fit(measurement, space="log", **arguments)
        chosen = first
        if not first.valid:
            second = fit(measurement, space="linear", **arguments)
            if second.valid:
                second.message = (f"fitted in σ: in ln σ Migrad did not converge ({first.message})"
                                  + (f"; {second.message}" if second.message else ""))
                chosen = second
        if posterior:
            options = dict(posterior_options or {})
            options.setdefault("prior_table", getattr(chosen.model, "prior_table", None))
            chosen.posterior = sample([measurement], chosen.model, free=chosen.free, fixed=fixed,
                                      space=chosen.space, fit_values=chosen.values,
                                      reference_errors=chosen.errors, fit_covariance=chosen.covariance, **options)
        return chosen
    if profile is not None and profile not in free:
        raise FitError(f"profile {profile!r} is not a free parameter")
    held = model.defaults()
    held.update(fixed or {})
    starting = {name: held[name] for name in free}
    starting.update(start or {})

    relative, policy, scale_from_scatter = weights(measurement)
    m = measurement
    all_absolute = np.where(m.has_errors, m.dsigma, relative * m.sigma)
    used = (m.sigma > 0) if space == "log" else (all_absolute > 0)
    E, sigma, rel, absolute = m.E[used], m.sigma[used], relative[used], all_absolute[used]
    ndof = len(E) - len(free)
    if len(E) == 0:
        raise FitError(f"{measurement.name}: no point to fit (every cross section is 0)")
    if ndof <= 0:
        raise NotDetermined(f"{measurement.name}: not determined: {len(E)} point{'s' * (len(E) != 1)} to fit for "
                            f"{len(free)} free parameter{'s' * (len(free) != 1)} ({', '.join(free)}); a fit needs more points than free "
                            "parameters: fix some (fixed=, --fix) or add points")
    if len(E) > MAX_POINTS:
        raise FitError(f"{measurement.name}: {len(E)} points; a fit uses at most {MAX_POINTS} (an excitation "
                       "function has tens to hundreds): thin the measurement or split it")
    log_sigma = np.log(sigma)
    observe = model.quasi_elastic if measurement.quasi_elastic else model.sigma

    def parameters_of(x):
        p = dict(held)
        p.update(zip(free, x))
        return p

    failures = []
    count = [0]
    weight = [1.0]

    def chi2(x):
        count[0] += 1
        p = parameters_of(x)
        try:
            s = observe(E, **p)
        except ValueError as error:
            # Parameters where the model has no answer (a bare potential without a pocket):
            # far from any minimum for Migrad, and counted for the report.
            failures.append((p, str(error)))
            value = UNCOMPUTABLE
        else:
            if space == "log":
                r = (np.log(np.maximum(s, 1e-300)) - log_sigma) / rel
            else:
                r = (s - sigma) / absolute
            value = float(np.dot(r, r)) / (weight[0] * weight[0])
        if progress is not None:
            progress(count[0], value, {name: p[name] for name in free})
        return value

    def migrad(values, errors):
        minuit = Minuit(chi2, [values[name] for name in free], name=free)
        minuit.errordef = Minuit.LEAST_SQUARES
        minuit.strategy = getattr(model, "strategy", 1)
        for name in free:
            minuit.limits[name] = model.parameters[name].limits
            minuit.errors[name] = errors[name]
        minuit.migrad()
        if not minuit.valid:
            minuit.migrad()  # a second call starts from the first's end with its error estimate
        return minuit

    steps = getattr(model, "steps", {})
    minuit = migrad(starting, {name: steps.get(name, 0.1 if name == "dB" else max(0.1 * abs(starting[name]), 0.01))
                               for name in free})
    if scale_from_scatter and ndof > 0 and 0 < minuit.fval < UNCOMPUTABLE:
        # Unit weights make chi^2, and with it Migrad's tolerance, smaller by the square of the
        # relative error; a second Migrad with the error from the scatter converges to the
        # tolerance that given errors would have.
        weight[0] = math.sqrt(minuit.fval / ndof)
        minuit = migrad({name: minuit.values[name] for name in free},
                        {name: minuit.errors[name] * weight[0] for name in free})
    minuit.hesse()
    evaluations = count[0]  # Migrad and Hesse; Minos and the profile come on top
    scale = 1.0
    if scale_from_scatter and ndof > 0:
        scale = math.sqrt(minuit.fval / ndof)
    valid = bool(minuit.valid) and minuit.fval < UNCOMPUTABLE
    message = "" if valid else _why(minuit)
    if failures:
        note = (f"the model could not be computed for {len(failures)} of {count[0]} evaluations "
                f"(first: {failures[0][1]})")
        message = f"{message}; {note}" if message else note
    values = {name: float(minuit.values[name]) for name in free}
    errors = {name: float(minuit.errors[name]) * scale for name in free}
    if minuit.covariance is None:  # Hesse could not run (the model was not computable there)
        covariance = np.full((len(free), len(free)), np.nan)
    else:
        covariance = np.array(minuit.covariance, dtype=np.float64) * scale * scale
    sd = np.sqrt(np.diag(covariance))
    with np.errstate(invalid="ignore", divide="ignore"):
        correlation = covariance / np.outer(sd, sd)
    minos_errors = {}
    if minos and valid:
        minuit.minos()
        for name in free:
            entry = minuit.merrors[name]
            minos_errors[name] = (float(entry.lower) * scale, float(entry.upper) * scale)
    profile_result = None
    if profile is not None:
        x, y, _ = minuit.mnprofile(profile, size=31, bound=3, subtract_min=True)
        profile_result = {"name": profile, "x": np.asarray(x), "delta_chi2": np.asarray(y) / (scale * scale)}
    at_limit = [name for name in free
                if min(abs(values[name] - lim) for lim in model.parameters[name].limits)
                <= 1e-3 * max(1.0, abs(values[name]))]
    chi2_min = float(minuit.fval) / (scale * scale)
    sampled = None
    if posterior:
        options = dict(posterior_options or {})
        options.setdefault("prior_table", getattr(model, "prior_table", None))
        sampled = sample([measurement], model, free=free, fixed=fixed, space=space, fit_values=values,
                         reference_errors=errors, fit_covariance=covariance, **options)
    return FitResult(posterior=sampled, measurement=measurement, model=model, free=free, values=values, errors=errors,
                     minos=minos_errors, fixed={k: v for k, v in held.items() if k not in free}, start=starting,
                     covariance=covariance, correlation=correlation, chi2=chi2_min, ndof=ndof,
                     chi2_ndof=chi2_min / ndof if ndof > 0 else None, error_scale=weight[0] * scale,
                     error_policy=policy,
                     space=space, valid=valid, message=message, at_limit=at_limit, profile=profile_result,
                     used=used, nfcn=evaluations)


def _why(minuit):
    fmin = minuit.fmin
    reasons = []
    if fmin.is_above_max_edm:
        reasons.append("the estimated distance to the minimum stays above tolerance")
    if fmin.has_reached_call_limit:
        reasons.append("the call limit was reached")
    if not fmin.has_posdef_covar:
        reasons.append("the covariance is not positive definite")
    if fmin.hesse_failed:
        reasons.append("Hesse failed")
    return "; ".join(reasons) or "Migrad did not converge"
