"""Coupled-channels fusion, the calculation of hifus-cc, with the input
file's tables as keyword arguments."""

import json

from ._cc import CcInputError, describe as describe_cc, run as run_cc
from .masses import bundled_table_path

__all__ = ["cc", "describe", "CcResult", "CcInputError"]

CcInputError.__doc__ = ("A coupled-channels input that cannot run: the message names the key "
                        "as hifus-cc's TOML input spells it. A hifus.HifusError (so a ValueError).")
CcInputError.__module__ = "hifus"


class CcResult:
    """A coupled-channels calculation: arrays over the energies, as the
    columns of hifus-cc.csv. E (MeV, c.m.), sigma_fus and sigma_bare (mb),
    mean_l (hbar), D_fus and D_bare (d2(E sigma)/dE2, mb/MeV; NaN where
    E - step <= 0); with per_j, P_J and sigma_J (mb) of the coupled
    calculation, one row per energy and one column per J (0 beyond the last
    partial wave summed). channels, r_abs (fm) and potential (V0 MeV, R fm,
    a fm: the bare potential used). With quasi_elastic: sigma_el_ratio and
    sigma_qel_ratio (d sigma / d sigma_Rutherford at angle, degrees c.m.),
    E_eff (MeV, 2E/(1 + 1/sin(angle/2))) and D_qel (-d sigma_qel_ratio/dE_eff,
    1/MeV, NaN where E - step <= 0); otherwise these are None.

    As hifus-cc --json writes them: reaction; structure {"projectile",
    "target"}, each with its modes (lambda, energy MeV, beta, phonons,
    source, flags), the rule that chose them and a warning (None, or why the
    nucleus is inert); bare_potential {"name", "changed", "V0" MeV, "r0",
    "R", "a" fm}; bare_barrier {"B" MeV, "R" fm, "hbar_omega" MeV} of the
    s-wave barrier (None where there is none); warnings, as hifus-cc prints
    them (a nucleus the mass table lacks, for laboratory energies, among
    them); csv, the text of hifus-cc.csv (its description above the table)."""

    def __init__(self, values):
        self.E = values["E"]
        self.sigma_fus = values["sigma_fus"]
        self.sigma_bare = values["sigma_bare"]
        self.mean_l = values["mean_l"]
        self.D_fus = values["D_fus"]
        self.D_bare = values["D_bare"]
        self.sigma_el_ratio = values.get("sigma_el_ratio")
        self.sigma_qel_ratio = values.get("sigma_qel_ratio")
        self.E_eff = values.get("E_eff")
        self.D_qel = values.get("D_qel")
        self.angle = values.get("angle")
        self.P_J = values.get("P_J")
        self.sigma_J = values.get("sigma_J")
        self.channels = values["channels"]
        self.r_abs = values["r_abs"]
        self.potential = values["potential"]
        self.csv = values["csv"]
        described = json.loads(values["description"])
        self.reaction = described["reaction"]
        self.structure = described["structure"]
        self.bare_potential = described["potential"]
        self.bare_barrier = described["bare_barrier"]
        self.warnings = list(described["warnings"]) + list(values["run_warnings"])

    def __repr__(self):
        return f"CcResult({len(self.E)} energies, {self.channels} channels)"


def cc(reaction, *, energies=None, potential=None, projectile=None, target=None, numerics=None, per_j=False,
       barrier_distribution=True, transfer=None, quasi_elastic=False, angle=None):
    """Coupled-channels fusion, the calculation of hifus-cc FILE.toml with the
    file's tables as keyword arguments (dicts, keys as in the file):

        reaction    "16O + 154Sm", "40Ca+96Zr", projectile first
        energies    {"min", "max", "step"} or {"list"} (MeV, c.m.; "lab": True
                    for laboratory energies, converted as hifus does, with the
                    nuclear masses of the default table), or a list of c.m.
                    energies; None: hifus-cc's grid around the bare barrier
        potential   "aw" | "calibrated" | "hifus", or {"name"} and/or {"V0",
                    "r0", "a"}; None: Akyuz-Winther's
        projectile, target
                    {"radius", "vibration": {"energy", "beta", "lambda",
                    "phonons", "beta_coulomb"} or a list of two, "mutual"} or
                    {"radius", "rotation": {"e2", "beta2", "beta4", "levels",
                    "beta2_coulomb", "beta4_coulomb"}} or {"inert": True};
                    each key replaces that number of the nucleus's collective
                    states looked up in hifus-cc's table
                    (hifus.structure.lookup); None: the looked-up states (beta
                    is the nuclear deformation, beta_coulomb the Coulomb one,
                    equal to beta when absent)
        transfer    {"q", "strength"}: one transfer channel of Q-value q (MeV)
                    coupled to the entrance channel by strength (fm) dV_N/dr
        numerics    {"dr", "r_max", "j_max", "d_step", "incoming", "threads"}
        per_j       also P_J and sigma_J
        barrier_distribution
                    False: sigma at the energies asked for only, D_fus and
                    D_bare NaN (a third of the work)
        quasi_elastic, angle
                    True: also sigma_el_ratio, sigma_qel_ratio, E_eff and
                    D_qel at angle (degrees c.m., default 180)

    Returns a CcResult; a bad input raises CcInputError naming the key."""
    tables = _tables(reaction, energies, potential, projectile, target, transfer, numerics)
    output = {}
    if per_j:
        output["sigma_j"] = True
    if not barrier_distribution:
        output["barrier_distribution"] = False
    if quasi_elastic:
        output["quasi_elastic"] = True
        if angle is not None:
            output["angle"] = angle
    elif angle is not None:
        raise CcInputError("hifus.cc: angle needs quasi_elastic=True")
    if output:
        tables["output"] = output
    return CcResult(run_cc(tables, _lab_table(tables)))


def describe(reaction, *, energies=None, potential=None, projectile=None, target=None, numerics=None,
             transfer=None):
    """What cc would run with these arguments, nothing solved: hifus-cc
    --describe's JSON as a dict (structure, potential, bare_barrier {"B" MeV,
    "R" fm, "hbar_omega" MeV} or None, warnings, energies)."""
    tables = _tables(reaction, energies, potential, projectile, target, transfer, numerics)
    return json.loads(describe_cc(tables, _lab_table(tables)))


def _tables(reaction, energies, potential, projectile, target, transfer, numerics):
    """The input file's tables of the keyword arguments."""
    if energies is not None and not isinstance(energies, dict):
        energies = {"list": [float(e) for e in energies]}
    if isinstance(potential, str):
        potential = {"name": potential}
    tables = {"reaction": reaction}
    if energies is not None:
        tables["energies"] = energies
    for name, value in (("potential", potential), ("projectile", projectile), ("target", target),
                        ("transfer", transfer), ("numerics", numerics)):
        if value is not None:
            tables[name] = value
    return tables


def _lab_table(tables):
    """The mass table for laboratory energies ("" when they are c.m.)."""
    energies = tables.get("energies")
    return str(bundled_table_path()) if isinstance(energies, dict) and energies.get("lab", False) else ""
