"""The centroid of the coupled barrier distribution, measured from coupled-channels runs above the barrier
(bench/cc-coupled-barrier).

Above every barrier of the distribution D(B) (normalised to 1), the classical cross section of each barrier,
pi R^2 (1 - B/E), averaged over D gives

    E sigma(E) = pi R^2 (E - Bbar),        Bbar = integral of B D(B) dB  (MeV),

a straight line in E whose zero is the centroid Bbar. The same number is the first moment of the barrier
distribution d2(E sigma)/dE2 integrated from far below the barrier (where E sigma and its slope vanish) to E:
integral E D dE / integral D dE = E - (E sigma)/(E sigma)', the zero of the tangent. The line is fitted by
least squares to hifus.cc's sigma_fus (coupled) and sigma_bare (one channel, the same bare potential) at a few
c.m. energies `offsets` MeV above the bare s-wave barrier B_bare. The bare line's zero, which must come out
near B_bare, measures the estimator's own error there (barrier radius and curvature change with l and E; the
tunnelling tail below each barrier); the difference of the two zeros, Bbar_coupled - Bbar_bare, is free of it
to first order and is the couplings' shift of the barrier."""

import math

from . import base
from .cc import bare_barrier, switched_off

# MeV above the bare barrier: past the tunnelling tail of a single barrier (exp(-2 pi x / hbar omega) < 1 %
# from x = 3 MeV for hbar omega <= 4 MeV) and, for most systems, above the coupled distribution's top.
DEFAULT_OFFSETS = (3.0, 5.0, 7.0, 10.0)


def line_zero(energies, values):
    """(zero, slope) of the least-squares line through (E, values): the E where it crosses 0 (MeV), and its
    slope (the units of values per MeV)."""
    n = len(energies)
    mean_e = sum(energies) / n
    mean_v = sum(values) / n
    sxx = sum((e - mean_e) ** 2 for e in energies)
    sxv = sum((e - mean_e) * (v - mean_v) for e, v in zip(energies, values))
    slope = sxv / sxx
    return mean_e - mean_v / slope, slope


def centroids(reaction, potential, offsets=DEFAULT_OFFSETS, numerics=None, inert=None):
    """One reaction (text) with one named bare potential: {"B_bare": s-wave barrier (MeV), "coupled", "bare":
    the zeros of the E sigma lines (MeV), "R_coupled" (fm, from the slope pi R^2; 1 fm^2 = 10 mb),
    "channels"}; None where the bare potential has no barrier. numerics: hifus.cc's (None: its defaults);
    inert: "projectile" or "target" to switch that nucleus's couplings off (None: both coupled)."""
    B = bare_barrier(reaction, potential)
    if math.isnan(B):
        return None
    energies = [B + offset for offset in offsets]
    try:
        result = base.hifus.cc(reaction, energies=energies, potential=potential, numerics=numerics,
                               barrier_distribution=False, **switched_off(inert))
    except base.hifus.HifusError as error:
        raise base.ValidationError(f"{reaction}, potential {potential}: {error}") from None
    coupled, slope = line_zero(energies, [e * float(s) for e, s in zip(energies, result.sigma_fus)])
    bare, _ = line_zero(energies, [e * float(s) for e, s in zip(energies, result.sigma_bare)])
    return {"B_bare": B, "coupled": coupled, "bare": bare, "R_coupled": math.sqrt(slope / (10.0 * math.pi)),
            "channels": result.channels}

