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

import copy
import tomllib

import numpy as np

from ..structure import TABLE, cc_arguments, reaction_name, read_table
from .. import _cc
from ..coupled import cc
from ..errors import HifusError
from ..reactions import ELEMENT_SYMBOLS, parse_reaction
from ..runs import run
from .quantities import curve_derivatives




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
    strategy = 1
    default_free = ("dB", "gamma")

    def __init__(self, reaction, masses=None):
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

    def _shifted(self, E, dB, gamma, column, fill):
        """The core's ``column`` (a name of XSEC_DTYPE) at the c.m. energies E - dB
        (MeV) with width ``gamma`` (None: the run's), ``fill`` where E - dB <= 0;
        and E - dB, E and where E - dB > 0."""
        E = np.asarray(E, dtype=np.float64).reshape(-1)
        gamma = self.result.gamma if gamma is None else float(gamma)
        shifted = E - dB
        out = np.full(len(E), fill)
        valid = shifted > 0
        if np.any(valid):
            out[valid] = self.result.cross_sections(shifted[valid], gamma=gamma)[column]
        return out, shifted, E, valid

    def sigma(self, E, dB=0.0, gamma=None):
        """Sigfus (mb) at the c.m. energies E (MeV) with the barriers shifted by dB:
        sigma(E; dB) = (E - dB)/E sigma(E - dB; 0), the transmissions shifted, pi
        lambda-bar^2 that of E."""
        out, shifted, E, valid = self._shifted(E, dB, gamma, "sigfus", 0.0)
        out[valid] *= shifted[valid] / E[valid]
        return out

    def curve(self, E, step, **parameters):
        """sigma, D and L on the grid E, D and L by the even three-point formulas at ``step``."""
        D, L = curve_derivatives(E, lambda x: x * self.sigma(x, **parameters), step)
        return self.sigma(E, **parameters), D, L

    def quasi_elastic(self, E, dB=0.0, gamma=None):
        """The model's quasi-elastic function Sigqel (the core's sigqel: elastic
        plus neutron transfer over Rutherford, 1 far below the barrier) at the
        c.m. energies E (MeV), its barriers shifted by dB: R(E; dB) = R(E - dB; 0)."""
        return self._shifted(E, dB, gamma, "sigqel", 1.0)[0]

    def qel_curve(self, E, step, **parameters):
        return _qel_curve(self, E, step, parameters)


def _qel_curve(model, E, step, parameters):
    """The quasi-elastic ratio R and D_qel = -dR/dE (central difference at
    ``step``, what data at that step give) on the grid E."""
    E = np.asarray(E, dtype=np.float64).reshape(-1)
    n = len(E)
    values = model.quasi_elastic(np.concatenate([E - step, E, E + step]), **parameters)
    return values[n:2 * n], -(values[2 * n:] - values[:n]) / (2 * step)


class ModelInputError(HifusError):
    """A model that cannot be set up for this measurement (no structure for the
    target, a coupled-channels input for another reaction)."""


def _names_of_modes(side, nucleus):
    """(name, path) of every beta of one nucleus: path is the keys from the
    nucleus's dict down to the number."""
    if nucleus is None:
        return []
    if "rotation" in nucleus:
        return [(f"beta{order}_{side}", ("rotation", f"beta{order}")) for order in (2, 4)]
    modes = nucleus.get("vibration")
    if modes is None:
        return []
    if isinstance(modes, dict):
        modes = [modes]
    orders = [int(mode.get("lambda", 0)) for mode in modes]
    out = []
    for k, order in enumerate(orders):
        # Two modes of one multipolarity get their number in the input after the side.
        name = f"beta{order}_{side}" if orders.count(order) == 1 else f"beta{order}_{side}{k + 1}"
        out.append((name, ("vibration", k)))
    return out


def read_cc_file(path, reaction, symbols):
    """The tables of a hifus-cc TOML input that a fit uses: potential (or None),
    projectile, target, transfer, numerics. Its reaction must be the measurement's;
    [energies] and [output] are ignored (the fit takes the data's energies)."""
    with open(path, "rb") as stream:
        try:
            tables = tomllib.load(stream)
        except tomllib.TOMLDecodeError as error:
            raise ModelInputError(f"{path}: {error}") from None
    unknown = sorted(set(tables) - {"reaction", "potential", "projectile", "target", "transfer", "energies",
                                     "numerics", "output", "priors"})
    if unknown:
        raise ModelInputError(f"{path}: unknown key {unknown[0]!r}")
    if "reaction" not in tables:
        raise ModelInputError(f"{path}: no reaction")
    try:
        own = tuple(float(v) for v in parse_reaction(str(tables["reaction"]).strip()))
    except ValueError as error:
        raise ModelInputError(f"{path}: reaction {tables['reaction']!r}: {error}") from None
    if own != tuple(float(v) for v in reaction):
        raise ModelInputError(f"{path}: reaction {tables['reaction']!r} is not the data's "
                              f"{reaction_name(reaction, symbols)}")
    return {name: tables.get(name) for name in ("potential", "projectile", "target", "transfer", "numerics", "priors")}


class CoupledChannelsModel:
    """Coupled-channels fusion (hifus.cc) with the parameters

    V0, r0, a   the bare Woods-Saxon -V0/(1 + exp((r - r0 (A_P^1/3 + A_T^1/3))/a))
                (MeV, fm, fm)
    beta...     the deformation of each coupled mode: beta2_T and beta4_T of a
                rotating target, beta<lambda>_T of each target vibration
                (beta<lambda>_T1, beta<lambda>_T2 when both have one lambda);
                _P for the projectile
    dB          a rigid barrier shift as in the default model, 0 unless fitted

    The structure comes from a hifus-cc TOML input (cc_file; its energies and
    output tables are ignored; its [priors] are those of a posterior) or from the table of collective states
    (hifus.structure); the start potential from that input or, without one,
    hifus.cc's default bare potential (Akyuz-Winther, "aw"). A
    beta fitted moves the nuclear deformation, and the Coulomb one where the
    input gives none of its own. Each evaluation is one hifus.cc call at the
    energies asked for."""

    name = "cc"
    label = "coupled channels"
    # Migrad's cheapest strategy: each evaluation is a coupled-channels calculation.
    strategy = 0
    # Migrad's first steps: 0.1 fm of r0 moves the barrier of 16O+154Sm by about 5 MeV.
    steps = {"V0": 5.0, "r0": 0.02, "a": 0.05, "dB": 0.1}
    # Spacing (MeV) of the curves drawn: each energy is a coupled-channels calculation.
    grid = 0.2

    def __init__(self, reaction, cc_file=None, masses=None, numerics=None):
        self._cc = cc
        self.reaction = tuple(float(v) for v in reaction)
        A1, Z1, A2, Z2 = self.reaction
        if not all(v == int(v) and v > 0 for v in self.reaction) or max(Z1, Z2) > len(ELEMENT_SYMBOLS):
            raise ModelInputError(f"coupled channels need whole mass and charge numbers, not {reaction}")
        self.reaction_text = reaction_name(self.reaction, ELEMENT_SYMBOLS)
        if cc_file is not None:
            tables = read_cc_file(cc_file, self.reaction, ELEMENT_SYMBOLS)
            self.source = f"the input {cc_file}"
        else:
            arguments = cc_arguments(self.reaction, ELEMENT_SYMBOLS, read_table())
            if arguments is None:
                raise ModelInputError(f"neither {self.reaction_text.replace(' + ', ' nor ')} has collective states "
                                      f"in the table ({TABLE}): give their structure with --cc FILE.toml "
                                      "(the input of hifus-cc)")
            tables = {"potential": None, "numerics": None, **arguments}
            self.source = "the table of collective states"
        self.nuclei = {side: copy.deepcopy(tables.get(side)) for side in ("projectile", "target")}
        self.prior_table = tables.get("priors")
        self.transfer = tables.get("transfer")  # held as given: its Q and strength are not fitted
        self.numerics = dict(tables.get("numerics") or {})
        self.numerics.update(numerics or {})
        self.numerics.pop("d_step", None)  # set per call: the step of D where curves are drawn
        self.radii = A1 ** (1 / 3) + A2 ** (1 / 3)
        potential = tables.get("potential")
        # One energy far below the barrier: checks the input before a fit starts, and gives the
        # channels and the potential hifus.cc takes when none is given.
        probe = self._cc(self.reaction_text, energies=[1.0], numerics=self.numerics, potential=potential,
                         barrier_distribution=False, transfer=self.transfer,
                         **{side: nucleus for side, nucleus in self.nuclei.items() if nucleus is not None})
        self.channels = probe.channels
        if potential is None:
            V0, R, a = probe.potential
            potential = {"V0": V0, "r0": R / self.radii, "a": a}
            name = probe.bare_potential.get("name", "")
            self.potential_source = f"hifus.cc's default bare potential ({name})" if name else \
                "hifus.cc's default bare potential"
        else:
            self.potential_source = f"the input {cc_file}"
        self.parameters = {
            "V0": Parameter("V0", "MeV", float(potential["V0"]), (1.0, 1000.0), "depth of the bare potential"),
            "r0": Parameter("r0", "fm", float(potential["r0"]), (0.5, 2.0), "radius parameter of the bare potential"),
            "a": Parameter("a", "fm", float(potential["a"]), (0.3, 1.5), "diffuseness of the bare potential"),
        }
        self._paths = {}
        for side, letter in (("projectile", "P"), ("target", "T")):
            nucleus = self.nuclei[side]
            for name, path in _names_of_modes(letter, nucleus):
                holder = _holder(nucleus, path)
                key = path[-1] if path[0] == "rotation" else "beta"
                what = f"{path[1]} of the {'rotating' if path[0] == 'rotation' else 'vibrating'} {side}"
                if path[0] == "vibration":
                    what = f"beta of the lambda = {holder.get('lambda')} vibration of the {side}"
                self.parameters[name] = Parameter(name, "", float(holder.get(key, 0.0)), (-0.6, 0.6), what)
                self._paths[name] = (side, path)
        self.parameters["dB"] = Parameter("dB", "MeV", 0.0, (-20.0, 20.0), "barrier shift")
        self.default_free = ["V0"] + list(self._paths)
        self._memo = {}

    def defaults(self):
        return {name: p.default for name, p in self.parameters.items()}

    def bare_barrier(self, V0, r0, a, **_):
        """(B, R_B): height (MeV) and radius (fm) of the s-wave barrier of the bare
        Woods-Saxon (R = r0 (A1^1/3 + A2^1/3)) plus the Coulomb potential of two
        point charges, the outermost maximum as hifus-cc finds and prints it; NaN
        when there is none. V0 alone means little beside r0 and a; this is the
        number to compare between potentials."""
        A1, Z1, A2, Z2 = self.reaction
        B, R, _ = _cc.bare_barrier(V0, r0 * self.radii, a, A1, Z1, A2, Z2)
        return B, R

    def solve(self, energies, step, parameters, quasi_elastic=False):
        """One hifus.cc call (CcResult) at the c.m. energies with the parameters (the
        defaults where not given); D at step (None: sigma alone). The last few are
        kept: a fit asks for the same point more than once."""
        values = self.defaults()
        unknown = set(parameters) - set(values)
        if unknown:
            raise TypeError(f"unknown parameter {sorted(unknown)[0]!r} of the coupled-channels model")
        values.update(parameters)
        key = (tuple(energies), step, quasi_elastic, tuple(sorted(values.items())))  # step None: no D
        if key in self._memo:
            return self._memo[key]
        nuclei = {side: copy.deepcopy(nucleus) for side, nucleus in self.nuclei.items() if nucleus is not None}
        for name, (side, path) in self._paths.items():
            holder = _holder(nuclei[side], path)
            holder[path[-1] if path[0] == "rotation" else "beta"] = float(values[name])
        numerics = self.numerics if step is None else dict(self.numerics, d_step=step)
        result = self._cc(self.reaction_text, energies=[float(e) for e in energies], numerics=numerics,
                          potential={"V0": values["V0"], "r0": values["r0"], "a": values["a"]},
                          barrier_distribution=step is not None, quasi_elastic=quasi_elastic,
                          transfer=self.transfer, **nuclei)
        if len(self._memo) > 8:
            self._memo.clear()
        self._memo[key] = result
        return result

    def sigma(self, E, **parameters):
        """Coupled-channels sigma_fus (mb) at the c.m. energies E (MeV)."""
        E = np.asarray(E, dtype=np.float64).reshape(-1)
        dB = float(parameters.get("dB", 0.0))
        shifted = E - dB
        out = np.zeros(len(E))
        valid = shifted > 0
        if np.any(valid):
            # sigma alone: hifus.cc solves at these energies only, not also at E +- d_step for D.
            result = self.solve(shifted[valid], None, parameters)
            out[valid] = shifted[valid] / E[valid] * result.sigma_fus
        return out

    def quasi_elastic(self, E, **parameters):
        """Coupled-channels d sigma_qel/d sigma_R at 180 degrees at the c.m.
        energies E (MeV); with dB, R(E - dB)."""
        E = np.asarray(E, dtype=np.float64).reshape(-1)
        shifted = E - float(parameters.get("dB", 0.0))
        out = np.ones(len(E))
        valid = shifted > 0
        if np.any(valid):
            out[valid] = self.solve(shifted[valid], None, parameters, quasi_elastic=True).sigma_qel_ratio
        return out

    def qel_curve(self, E, step, **parameters):
        return _qel_curve(self, E, step, parameters)

    def curve(self, E, step, **parameters):
        """sigma, D = d2(E sigma)/dE2 and L = d ln(E sigma)/dE on the grid E,
        D and L by the even three-point formulas at ``step``: one hifus.cc
        call with d_step = step, which gives D itself."""
        E = np.asarray(E, dtype=np.float64).reshape(-1)
        n = len(E)
        x = E - float(parameters.get("dB", 0.0))
        sigma, D, L = np.zeros(n), np.full(n, np.nan), np.full(n, np.nan)
        energies = np.concatenate([x - step, x, x + step])
        valid = energies > 0
        result = self.solve(energies[valid], step, parameters)
        s_all = np.zeros(3 * n)
        D_all = np.full(3 * n, np.nan)
        s_all[valid], D_all[valid] = result.sigma_fus, result.D_fus
        lower, middle, upper = s_all[:n], s_all[n:2 * n], s_all[2 * n:]
        inside = x > 0
        sigma[inside] = x[inside] / E[inside] * middle[inside]
        D = D_all[n:2 * n]
        with np.errstate(divide="ignore", invalid="ignore"):
            L = (np.log((x + step) * upper) - np.log((x - step) * lower)) / (2 * step)
        L[~((x - step) > 0)] = np.nan
        return sigma, D, L


def _holder(nucleus, path):
    """The dict that holds the beta at ``path`` in one nucleus's structure."""
    if path[0] == "rotation":
        return nucleus["rotation"]
    modes = nucleus["vibration"]
    return modes if isinstance(modes, dict) else modes[path[1]]


def make_model(name, reaction, masses=None, cc_file=None, numerics=None):
    if name == "default":
        return DefaultModel(reaction, masses)
    if name == "cc":
        return CoupledChannelsModel(reaction, cc_file, masses, numerics)
    raise ModelInputError(f"model {name!r} is not one of default, cc")
