"""Measured excitation functions for the page: the validation set shipped with
hifus, read once when the server starts, and what the page is sent of a
measurement. Tables are read by the workbench's reader (hifus.Measurement),
and their barrier distribution is the workbench's, with errors: the page and
hifus-fit give one D for one table."""

import math
import os

import hifus
from hifus.workbench import quantities


def load_measured_sets(folder):
    """Every *.csv of the validation set in `folder`, read once at start:
    {(A1, Z1, A2, Z2): Measurement}, named by the file's stem. A missing
    folder gives none."""
    sets = {}
    if not folder or not os.path.isdir(folder):
        return sets
    for file_name in sorted(os.listdir(folder)):
        if file_name.endswith(".csv"):
            measurement = hifus.Measurement.load(os.path.join(folder, file_name))
            sets[measurement.reaction] = measurement
    return sets


def _finite(value):
    value = float(value)
    return value if math.isfinite(value) else None


def measured_json(measurement, step=quantities.DEFAULT_STEP):
    """The page's view of a measurement: its points [E (MeV, c.m.), sigma (mb),
    error (mb) or null] and D = d2(E sigma)/dE2 (mb/MeV) of points about
    ``step`` MeV apart, [E, D, dD, E0, E1, E2] per value, as hifus-fit's
    barrier-distribution.csv has them."""
    m = measurement
    qel = m.quasi_elastic
    reaction = None if m.reaction is None else list(m.reaction)

    def rows_json(rows):
        return [[_finite(row[name]) for name in ("E", "value", "error", "E0", "E1", "E2")] for row in rows]
    # Quasi-elastic ratios (a line '# kind: qel'): D_qel = -dR/dE instead of D, as hifus-fit gives it.
    return {"name": m.name, "reaction": reaction, "provenance": list(m.provenance), "step": step,
            "kind": "qel" if qel else "fusion",
            "points": [[_finite(E), _finite(s), _finite(ds)] for E, s, ds in zip(m.E, m.sigma, m.dsigma)],
            "barrier_distribution": [] if qel else rows_json(m.barrier_distribution(step)),
            "qel_distribution": rows_json(m.qel_distribution(step)) if qel else []}


def model_barrier_distribution(result, step=quantities.DEFAULT_STEP):
    """D = d2(E sigma_fus)/dE2 (mb/MeV) of a run's excitation function, from
    the rows of its table about ``step`` apart: the value a measurement at
    that step would give, in the unit of the data's D. {"step", "E", "D"}."""
    E, D = quantities.grid_second_derivative(result.xsec["E"], result.xsec["E"] * result.xsec["sigfus"], step)
    return {"step": step, "E": [_finite(v) for v in E], "D": [_finite(v) for v in D]}
