"""Quantities derived from an excitation function, with errors propagated
from independent errors of the cross sections.

Every derivative is a weighted sum of three points (x0 < x1 < x2): for the
barrier distribution D = d^2(E sigma)/dE^2 the second divided difference

    D = 2 [y0/((x0-x1)(x0-x2)) + y1/((x1-x0)(x1-x2)) + y2/((x2-x0)(x2-x1))],

which for even spacing h is (y0 - 2 y1 + y2)/h^2; for the logarithmic slope
L = d ln(E sigma)/dE the three-point derivative at x1 of ln y, for even
spacing (ln y2 - ln y0)/(2 h). A sum sum(c_i y_i) of independent points has
the error sqrt(sum(c_i^2 dy_i^2)): for even spacing
dD = sqrt(dy0^2 + 4 dy1^2 + dy2^2)/h^2 and dL = sqrt((dy0/y0)^2 + (dy2/y2)^2)/(2h).
"""

import math

import numpy as np

from ..constants import CODATA
from ..errors import HifusError
from ..masses import atomic_masses

# The energy step (MeV) of D and L wherever none is given: hifus-fit's, the
# page's and tools/validate's, so that one table gives one D everywhere.
DEFAULT_STEP = 2.0

# The fine-structure constant (CODATA 2018), for the Sommerfeld parameter of the S-factor.
ALPHA = 1 / CODATA["fine_structure_inverse"]

DERIVATIVE_DTYPE = np.dtype([("E", "f8"), ("value", "f8"), ("error", "f8"),
                             ("E0", "f8"), ("E1", "f8"), ("E2", "f8"),
                             ("i0", "i8"), ("i1", "i8"), ("i2", "i8")])


def stencils(E, step):
    """For each point i, the neighbours j < i < k whose distance from it is
    closest to ``step`` within step/2 .. 3 step/2; points without both
    neighbours have none. Returns a list of (j, i, k) in the order of E."""
    if not (math.isfinite(step) and step > 0):
        raise HifusError(f"step = {step!r} must be a finite energy above 0 (MeV)")
    E = np.asarray(E, dtype=np.float64)
    low, high = 0.5 * step, 1.5 * step
    out = []
    for i, x in enumerate(E):
        def nearest(candidates):
            best = None
            for j in candidates:
                d = abs(E[j] - x)
                if d > high:
                    break  # sorted: every further point is farther
                if low <= d <= high and (best is None or abs(d - step) < abs(abs(E[best] - x) - step)):
                    best = j
            return best
        j = nearest(range(i - 1, -1, -1))
        k = nearest(range(i + 1, len(E)))
        if j is not None and k is not None:
            out.append((j, i, k))
    return out


def second_difference_weights(x0, x1, x2):
    """c0, c1, c2 with sum(c_i y_i) the second divided difference times 2."""
    return (2 / ((x0 - x1) * (x0 - x2)), 2 / ((x1 - x0) * (x1 - x2)), 2 / ((x2 - x0) * (x2 - x1)))


def first_derivative_weights(x0, x1, x2):
    """d0, d1, d2 with sum(d_i y_i) the derivative at x1 of the parabola through the three points."""
    return ((x1 - x2) / ((x0 - x1) * (x0 - x2)), (2 * x1 - x0 - x2) / ((x1 - x0) * (x1 - x2)),
            (x1 - x0) / ((x2 - x0) * (x2 - x1)))


def _rows(E, rows):
    out = np.zeros(len(rows), dtype=DERIVATIVE_DTYPE)
    for n, (centre, value, error, (j, i, k)) in enumerate(rows):
        out[n] = (centre, value, error, E[j], E[i], E[k], j, i, k)
    return out


def second_derivative(E, y, dy, step):
    """D at (x0 + x1 + x2)/3, where the second divided difference is accurate
    to second order also for uneven spacing (x1 for even spacing)."""
    E, y, dy = (np.asarray(a, dtype=np.float64) for a in (E, y, dy))
    rows = []
    for j, i, k in stencils(E, step):
        c = second_difference_weights(E[j], E[i], E[k])
        value = c[0] * y[j] + c[1] * y[i] + c[2] * y[k]
        error = math.sqrt((c[0] * dy[j]) ** 2 + (c[1] * dy[i]) ** 2 + (c[2] * dy[k]) ** 2)
        rows.append(((E[j] + E[i] + E[k]) / 3, value, error, (j, i, k)))
    return _rows(E, rows)


def log_derivative(E, y, dy, step):
    """d ln y/dE at the middle point; values with a y not above 0 are left out."""
    E, y, dy = (np.asarray(a, dtype=np.float64) for a in (E, y, dy))
    rows = []
    for j, i, k in stencils(E, step):
        if min(y[j], y[i], y[k]) <= 0:
            continue
        d = first_derivative_weights(E[j], E[i], E[k])
        value = d[0] * math.log(y[j]) + d[1] * math.log(y[i]) + d[2] * math.log(y[k])
        error = math.sqrt((d[0] * dy[j] / y[j]) ** 2 + (d[1] * dy[i] / y[i]) ** 2 + (d[2] * dy[k] / y[k]) ** 2)
        rows.append((E[i], value, error, (j, i, k)))
    return _rows(E, rows)


def first_derivative(E, y, dy, step):
    """dy/dE at the middle point of the same three points (the parabola's
    slope there), with its error."""
    E, y, dy = (np.asarray(a, dtype=np.float64) for a in (E, y, dy))
    rows = []
    for j, i, k in stencils(E, step):
        d = first_derivative_weights(E[j], E[i], E[k])
        value = d[0] * y[j] + d[1] * y[i] + d[2] * y[k]
        error = math.sqrt((d[0] * dy[j]) ** 2 + (d[1] * dy[i]) ** 2 + (d[2] * dy[k]) ** 2)
        rows.append((E[i], value, error, (j, i, k)))
    return _rows(E, rows)


def slope_at_stencils(rows, y_of):
    """The same three-point slope of a model, at the energies of each row of a first_derivative result."""
    if len(rows) == 0:
        return np.zeros(0)
    x0, x1, x2 = rows["E0"], rows["E1"], rows["E2"]
    d = first_derivative_weights(x0, x1, x2)
    return d[0] * y_of(x0) + d[1] * y_of(x1) + d[2] * y_of(x2)


def at_stencils(rows, y_of):
    """The same three-point sums for a model: y_of(E array) -> y array, taken
    at the energies of each row of a second_derivative (value) result."""
    if len(rows) == 0:
        return np.zeros(0)
    x0, x1, x2 = rows["E0"], rows["E1"], rows["E2"]
    y0, y1, y2 = y_of(x0), y_of(x1), y_of(x2)
    c = second_difference_weights(x0, x1, x2)
    return c[0] * y0 + c[1] * y1 + c[2] * y2


def log_slope_at_stencils(rows, y_of):
    if len(rows) == 0:
        return np.zeros(0)
    x0, x1, x2 = rows["E0"], rows["E1"], rows["E2"]
    with np.errstate(divide="ignore", invalid="ignore"):
        l0, l1, l2 = np.log(y_of(x0)), np.log(y_of(x1)), np.log(y_of(x2))
    d = first_derivative_weights(x0, x1, x2)
    return d[0] * l0 + d[1] * l1 + d[2] * l2


def curve_derivatives(E, y_of, step):
    """D and L of a model curve on the grid E, by the same even three-point
    formulas at the step of the data: what a measurement at that step would
    give for the model. y_of(E array) -> E sigma."""
    E = np.asarray(E, dtype=np.float64)
    lower, middle, upper = y_of(E - step), y_of(E), y_of(E + step)
    D = (lower - 2 * middle + upper) / (step * step)
    with np.errstate(divide="ignore", invalid="ignore"):
        L = (np.log(upper) - np.log(lower)) / (2 * step)
    return D, L


def reduced_mass(reaction, masses=None):
    """m1 m2/(m1 + m2) (MeV) from the atomic masses A u + mass excess of the table."""
    m1, m2 = atomic_masses(reaction, masses, missing=ValueError)
    return m1 * m2 / (m1 + m2)


S_DTYPE = np.dtype([("E", "f8"), ("S", "f8"), ("dS", "f8"), ("log10S", "f8"), ("two_pi_eta", "f8")])


def s_factor(E, sigma, dsigma, reaction, masses=None):
    """S = E sigma exp(2 pi eta), 2 pi eta = 2 pi Z1 Z2 alpha/beta with
    beta = sqrt(2 E/mu) (non-relativistic); dS = S dsigma/sigma."""
    E, sigma, dsigma = (np.asarray(a, dtype=np.float64) for a in (E, sigma, dsigma))
    mu = reduced_mass(reaction, masses)
    two_pi_eta = 2 * math.pi * reaction[1] * reaction[3] * ALPHA / np.sqrt(2 * E / mu)
    out = np.zeros(len(E), dtype=S_DTYPE)
    out["E"], out["two_pi_eta"] = E, two_pi_eta
    with np.errstate(over="ignore", divide="ignore", invalid="ignore"):
        out["log10S"] = np.log10(E * sigma) + two_pi_eta / math.log(10)
        out["S"] = E * sigma * np.exp(two_pi_eta)
        out["dS"] = out["S"] * dsigma / sigma
    return out


def grid_second_derivative(E, y, step):
    """The second divided difference of y on a sorted grid E (a model's
    table), from the rows n apart with n the whole number of grid spacings
    nearest ``step``: (x1, D) at the middle rows. Table values only, no
    interpolation; on an even grid, (y[k-n] - 2 y[k] + y[k+n])/(n h)^2."""
    E, y = np.asarray(E, dtype=np.float64), np.asarray(y, dtype=np.float64)
    if len(E) < 3:
        return np.zeros(0), np.zeros(0)
    spacing = float(np.median(np.diff(E)))
    n = max(1, int(round(step / spacing))) if spacing > 0 else 1
    if len(E) <= 2 * n:
        return np.zeros(0), np.zeros(0)
    x0, x1, x2 = E[:-2 * n], E[n:-n], E[2 * n:]
    c = second_difference_weights(x0, x1, x2)
    return x1, c[0] * y[:-2 * n] + c[1] * y[n:-n] + c[2] * y[2 * n:]


def significant_range(values, errors, curves=(), significance=2.0, margin=0.1, reach=1.5):
    """(low, high) of a plot of D (or L) that shows its structure: the points
    whose value is at least ``significance`` times its error (with their
    error bars; every finite point where no error is given) and the finite
    values of the model curves, with 0 inside and ``margin`` of the span
    added on both sides; no further from 0 than ``reach`` times the larger of
    the models' largest |value| and the 90th percentile of the points' |value|,
    so that one outlier does not flatten the rest. Points far above the
    barrier, where D is a small difference of large numbers with errors of
    10^4 mb/MeV, are left outside; a figure should say how many it leaves."""
    values, errors = np.asarray(values, dtype=np.float64), np.asarray(errors, dtype=np.float64)
    given = np.isfinite(errors) & (errors > 0)
    keep = np.isfinite(values) & (~given | (np.abs(values) >= significance * np.where(given, errors, 0)))
    bars = np.where(given, errors, 0.0)[keep]
    model = [np.zeros(1)]
    for curve in curves:
        curve = np.asarray(curve, dtype=np.float64)
        model.append(curve[np.isfinite(curve)])
    model = np.concatenate(model)
    typical = float(np.percentile(np.abs(values[keep]), 90)) if keep.any() else 0.0
    bound = reach * max(float(np.max(np.abs(model))), typical)
    inside = np.abs(values[keep]) <= bound if bound > 0 else np.ones(len(bars), dtype=bool)
    shown, bars = values[keep][inside], bars[inside]
    every = np.concatenate([model, shown - bars, shown + bars])
    low, high = float(np.min(every)), float(np.max(every))
    if bound > 0:
        low, high = max(low, -bound), min(high, bound)
    pad = margin * (high - low) if high > low else 1.0
    return low - pad, high + pad
