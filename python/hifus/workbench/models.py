"""Model cross sections as functions of a few physical parameters, for fits
and for curves beside the data.

The barrier shift dB moves the whole barrier distribution rigidly: every
barrier B of the grid becomes B + dB. In the Wong cross section of one
barrier, E sigma depends on E and B only through E - B (below the classical
limit E > 1.3 B), so the shifted model is exactly

    sigma(E; dB) = (E - dB)/E * sigma(E - dB; 0),

one evaluation of the unshifted model at E - dB. Recomputing the run with
B0 + dB instead would also widen the distribution (its width is a fraction
of B0) and so mix the shift with gamma; the rigid shift keeps the two
parameters apart, and D(E; dB) = D(E - dB; 0) exactly.
"""

import importlib

import numpy as np


class ModelUnavailable(RuntimeError):
    """A model this build cannot compute (coupled channels before they exist)."""


class Parameter:
    __slots__ = ("name", "unit", "default", "limits", "description")

    def __init__(self, name, unit, default, limits, description):
        self.name, self.unit, self.default, self.limits, self.description = name, unit, default, limits, description


class DefaultModel:
    """hifus's fusion cross section Sigfus with the parameters

    dB     barrier shift (MeV), 0 by default
    gamma  width parameter of D_1, by default the reference-system rule's (or 1)

    One run of hifus at construction; each evaluation after it sums the
    distribution at the energies asked for only (a millisecond or so)."""

    name = "default"
    label = "default model"

    def __init__(self, reaction, masses=None):
        from .. import run
        self.reaction = tuple(reaction)
        self.result = run(*reaction, masses=masses)
        B0 = self.result.B0
        self.B0 = B0
        self.parameters = {
            "dB": Parameter("dB", "MeV", 0.0, (-0.3 * B0, 0.3 * B0), "barrier shift"),
            "gamma": Parameter("gamma", "", self.result.gamma, (0.01, 100.0), "width parameter of D_1"),
        }

    def defaults(self):
        return {name: p.default for name, p in self.parameters.items()}

    def sigma(self, E, dB=0.0, gamma=None):
        """Sigfus (mb) at the c.m. energies E (MeV) with the barriers shifted by dB."""
        E = np.asarray(E, dtype=np.float64).reshape(-1)
        gamma = self.result.gamma if gamma is None else float(gamma)
        shifted = E - dB
        out = np.zeros(len(E))
        valid = shifted > 0
        if np.any(valid):
            # The core's columns: E, sigfus, sigfus_gamma1, sigel, sigqel.
            columns = self.result._run.cross_sections(shifted[valid], gamma)
            out[valid] = shifted[valid] / E[valid] * columns[:, 1]
        return out


class CoupledChannelsModel:
    """Coupled channels through hifus.cc, when this build has it."""

    name = "cc"
    label = "coupled channels"

    def __init__(self, reaction, cc_file=None, masses=None):
        package = importlib.import_module("..", __package__)
        if not hasattr(package, "cc"):
            raise ModelUnavailable("coupled channels are not available in this build (hifus.cc is missing); "
                                   "fit the default model with --model default")
        raise ModelUnavailable("coupled-channels fits are not wired up in this build")


def make_model(name, reaction, masses=None, cc_file=None):
    if name == "default":
        return DefaultModel(reaction, masses)
    if name == "cc":
        return CoupledChannelsModel(reaction, cc_file, masses)
    raise ValueError(f"model {name!r} is not one of default, cc")
