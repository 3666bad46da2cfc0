"""Priors of a posterior: a uniform box or a Gaussian per parameter.

By default every parameter has the uniform prior over the model's limits
(V0 1-1000 MeV, r0 0.5-2 fm, a 0.3-1.5 fm, each beta -0.6..0.6; dB within
0.3 B0, gamma 0.01-100), a normalisation of a data set the Gaussian 1 +- 0.1,
and the relative error of a data set without errors (``scatter``) the
scale-free prior 1/s between 0.1 % and 100 %. A table ``[priors]`` in a TOML
file sets others:

    [priors]
    V0 = { uniform = [50, 250] }          # MeV
    beta2_T = { gaussian = [0.30, 0.05] } # mean, standard deviation
    norm_2 = { gaussian = [1.0, 0.15] }

A Gaussian is cut at the model's limits (the model cannot be computed
outside them); its log density is not renormalised, which changes no
posterior.
"""

import math

import numpy as np

from ..errors import HifusError


class PriorError(HifusError):
    """A [priors] table that cannot be used (unknown parameter, bad bounds)."""


class Uniform:
    kind = "uniform"

    def __init__(self, low, high):
        if not (math.isfinite(low) and math.isfinite(high) and low < high):
            raise PriorError(f"uniform prior [{low:g}, {high:g}]: needs finite bounds, low < high")
        self.low, self.high = float(low), float(high)
        self.box = (self.low, self.high)

    def logpdf(self, x):
        # Constant inside: only differences of the log posterior matter.
        return np.where((x >= self.low) & (x <= self.high), 0.0, -np.inf)

    def start_spread(self):
        return (self.high - self.low) / math.sqrt(12.0)

    def describe(self, unit=""):
        u = f" {unit}" if unit else ""
        return f"uniform in [{self.low:g}, {self.high:g}]{u}"

    def to_json(self):
        return {"kind": "uniform", "low": self.low, "high": self.high}


class Gaussian:
    kind = "gaussian"

    def __init__(self, mean, sd, limits):
        if not (math.isfinite(mean) and math.isfinite(sd) and sd > 0):
            raise PriorError(f"gaussian prior ({mean:g}, {sd:g}): needs a finite mean and a standard deviation > 0")
        self.mean, self.sd = float(mean), float(sd)
        self.box = (float(limits[0]), float(limits[1]))
        if not self.box[0] <= self.mean <= self.box[1]:
            raise PriorError(f"gaussian prior: mean {mean:g} outside the limits [{limits[0]:g}, {limits[1]:g}]")

    def logpdf(self, x):
        z = (np.asarray(x, dtype=np.float64) - self.mean) / self.sd
        inside = (x >= self.box[0]) & (x <= self.box[1])
        return np.where(inside, -0.5 * z * z, -np.inf)

    def start_spread(self):
        return self.sd

    def describe(self, unit=""):
        u = f" {unit}" if unit else ""
        return f"Gaussian {self.mean:g} ± {self.sd:g}{u} (cut at {self.box[0]:g}, {self.box[1]:g})"

    def to_json(self):
        return {"kind": "gaussian", "mean": self.mean, "sd": self.sd, "low": self.box[0], "high": self.box[1]}


class LogUniform:
    """Density 1/x on [low, high]: the prior of a scale (a relative error)
    that favours no order of magnitude."""

    kind = "log-uniform"

    def __init__(self, low, high):
        if not (0 < low < high and math.isfinite(high)):
            raise PriorError(f"log-uniform prior [{low:g}, {high:g}]: needs 0 < low < high")
        self.low, self.high = float(low), float(high)
        self.box = (self.low, self.high)

    def logpdf(self, x):
        x = np.asarray(x, dtype=np.float64)
        inside = (x >= self.low) & (x <= self.high)
        return np.where(inside, -np.log(np.where(inside, x, 1.0)), -np.inf)

    def start_spread(self):
        return 0.1 * self.high

    def describe(self, unit=""):
        return f"density 1/s in [{self.low:g}, {self.high:g}]"

    def to_json(self):
        return {"kind": "log-uniform", "low": self.low, "high": self.high}


# A normalisation: a data set's cross sections times norm_k; 10 % is a usual
# systematic error of a fusion measurement.
NORM_PRIOR = (1.0, 0.1)
NORM_LIMITS = (0.2, 5.0)
# The relative error of points without one: 0.1 % to 100 %.
SCATTER_LIMITS = (1e-3, 1.0)


def make_prior(name, entry, limits, where="[priors]"):
    """One prior from its TOML entry {uniform = [lo, hi]} or {gaussian = [mean, sd]}."""
    if not isinstance(entry, dict) or len(entry) != 1:
        raise PriorError(f"{where} {name}: give one of {{ uniform = [low, high] }}, {{ gaussian = [mean, sd] }}")
    (kind, values), = entry.items()
    try:
        a, b = (float(v) for v in values)
    except (TypeError, ValueError):
        raise PriorError(f"{where} {name}: {kind} needs two numbers, not {values!r}") from None
    if kind == "uniform":
        if a < limits[0] or b > limits[1]:
            raise PriorError(f"{where} {name}: uniform [{a:g}, {b:g}] leaves the limits "
                             f"[{limits[0]:g}, {limits[1]:g}] within which the model is computed")
        return Uniform(a, b)
    if kind == "gaussian":
        return Gaussian(a, b, limits)
    raise PriorError(f"{where} {name}: unknown kind {kind!r} (uniform or gaussian)")


def read_priors(path):
    """The [priors] table of a TOML file (hifus-fit --priors FILE.toml); other
    tables in it are ignored, so a hifus-cc input can serve as well."""
    import tomllib
    with open(path, "rb") as stream:
        try:
            tables = tomllib.load(stream)
        except tomllib.TOMLDecodeError as error:
            raise PriorError(f"{path}: {error}") from None
    table = tables.get("priors")
    if not isinstance(table, dict):
        raise PriorError(f"{path}: no [priors] table")
    return table


def build_priors(limits, table=None, defaults=None):
    """{name: prior} for the parameters whose limits are given: the entries of
    ``table`` where present, ``defaults`` (name -> prior) next, else uniform
    over the limits. A name in the table that is not sampled is an error."""
    table = dict(table or {})
    unknown = sorted(set(table) - set(limits))
    if unknown:
        raise PriorError(f"[priors] {unknown[0]}: not a sampled parameter (these are {', '.join(limits)})")
    out = {}
    for name, box in limits.items():
        if name in table:
            out[name] = make_prior(name, table[name], box)
        elif defaults and name in defaults:
            out[name] = defaults[name]
        else:
            out[name] = Uniform(*box)
    return out


def log_prior(priors, names, x):
    """Sum of the log densities; x has shape (n, len(names)). -inf outside."""
    x = np.atleast_2d(x)
    total = np.zeros(len(x))
    for k, name in enumerate(names):
        total = total + priors[name].logpdf(x[:, k])
    return total
