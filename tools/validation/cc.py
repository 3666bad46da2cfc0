"""How well coupled channels predict the measured fusion cross sections, against hifus's default model, and how
well each named bare potential's s-wave barrier matches the measured mean barriers (tools/validate --cc,
bench/cc-agreement).

Per region of the c.m. energy E relative to B_m, the measured mean barrier of the system (hifus's table of 122;
for a system not in it, the calibrated potential's bare barrier, whose formula is fitted to them): below
E < B_m - 2 MeV, around |E - B_m| <= 2 MeV, above E > B_m + 2 MeV. Per model and region: the median of
calc/measured over every point measured above 0, the rms of log10(calc/measured) over those whose calculation
is above 0, the number of points and the number computed as 0 or below.

Coupled channels are hifus.cc at the measured energies (the reaction, the named potential, the structure of
both nuclei from hifus-cc's table and rules; sigma only, no barrier distribution); the default model is
hifus.run's cross sections at the same energies, as `hifus REACTION --energies ...` prints them."""

import math
import statistics

import numpy

from . import base
from .base import ValidationError, reaction_text

REGIONS = ("below", "around", "above")
# Half the width of "around" (MeV): about one barrier-distribution width of a medium system.
AROUND = 2.0
POTENTIALS = ("aw", "bw", "calibrated", "hifus")
# The potential whose barrier stands in for a measured one.
CALIBRATED = "calibrated"


def region_of(energy, Bm):
    return "below" if energy < Bm - AROUND else "above" if energy > Bm + AROUND else "around"


def model_name(potential):
    """The column of a coupled-channels model: "cc NAME", "cc" for hifus-cc's default potential (None)."""
    return "cc" if potential is None else f"cc {potential}"


def as_tabled(value):
    """The measured barriers are single-precision literals in the core: the shortest decimal that reads back as
    the same float is the value as the table writes it (74.18, not 74.18000030517578)."""
    return float(str(numpy.float32(value)))


def measured_barriers(masses=None, jobs=None):
    """{(A1, Z1, A2, Z2): measured mean barrier (MeV)} of hifus's table, as the runs of its reactions carry it."""
    reactions = [tuple(float(value) for value in reaction) for reaction in base.hifus.MEASURED_REACTIONS]
    runs = base.hifus.scan(reactions, masses=masses, jobs=jobs)
    return {reaction: as_tabled(run.Bmean_exp) for reaction, run in zip(reactions, runs)}


def bare_barrier(reaction, potential):
    """The s-wave barrier B (MeV) of `potential` for a reaction (text), as hifus-cc --describe prints it."""
    described = base.hifus.coupled.describe(reaction, potential=potential)
    barrier = described["bare_barrier"]
    return math.nan if barrier is None else barrier["B"]


def switched_off(inert):
    """hifus.cc's keyword arguments that switch one nucleus's couplings off: inert "projectile" or "target"
    (None: none, both coupled as a run takes them)."""
    return {inert: {"inert": True}} if inert else {}


def bias_rms(deviations):
    """(bias, rms, n) of a list of differences (MeV), NaN left out (barrier_deviations keeps them: a potential
    without a barrier for some reaction shows as nan in its table)."""
    d = [x for x in deviations if not math.isnan(x)]
    return statistics.fmean(d), math.sqrt(statistics.fmean(x * x for x in d)), len(d)


def default_model(reaction, energies, masses=None):
    """sigma_fus (mb) of the default model at the c.m. energies, NaN where it has none."""
    rows = base.hifus.run(*reaction, masses=masses).cross_sections(energies, lab=False)
    return [float(value) for value in rows["sigfus"]]


def compare_system(system, Bm, potentials, masses=None, inert=None):
    """One system: (rows, the first potential's run) with a row per measured point: system, E, Bm, region,
    measured, then sigma_fus (mb) of the default model and of each coupled-channels model. inert: "projectile"
    or "target" to switch that nucleus's couplings off (None: both coupled, as a run does)."""
    name = reaction_text(system["reaction"])
    energies = [point[0] for point in system["points"]]
    try:
        calc = {"default": default_model(system["reaction"], energies, masses)}
        first = None
        for potential in potentials:
            result = base.hifus.cc(name, energies=energies, potential=potential, barrier_distribution=False,
                                   **switched_off(inert))
            calc[model_name(potential)] = [float(value) for value in result.sigma_fus]
            first = first or result
    except base.hifus.HifusError as error:
        raise ValidationError(f"{system['file']}: {error}") from None
    rows = []
    for i, point in enumerate(system["points"]):
        energy, sigma = point[0], point[1]
        row = {"system": system["name"], "E": energy, "Bm": Bm, "region": region_of(energy, Bm),
               "measured": sigma}
        row.update((model, values[i]) for model, values in calc.items())
        rows.append(row)
    return rows, first


def couplings(result):
    """The coupled modes of a run, per nucleus, as one text: '16O vibration λ=3 6.13 MeV β=0.729; 154Sm rotation
    λ=2 0.082 MeV β=0.341 (5 levels), ...'; '37Cl (as 36S) ...' where the states are a neighbour's; a nucleus
    without modes is 'inert'."""
    parts = []
    for role in ("projectile", "target"):
        nucleus = result.structure[role]
        modes = ", ".join(mode_text(mode) for mode in nucleus["modes"])
        borrowed = nucleus.get("taken_from")
        name = nucleus["nucleus"] + (f" (as {borrowed})" if borrowed and borrowed != nucleus["nucleus"] else "")
        parts.append(f"{name} {nucleus['kind']}" + (f" {modes}" if modes else ""))
    return "; ".join(parts)


def mode_text(mode):
    text = f"λ={mode['lambda']} {mode['energy']:.3g} MeV β={mode['beta']:.3g}"
    if mode.get("levels"):
        return text + f" ({mode['levels']} levels)"
    return text + (f" ({mode['phonons']} phonons)" if mode.get("phonons", 1) > 1 else "")


def agreement(systems, potentials, barriers, masses=None, progress=None, inert=None):
    """Every system compared: {"rows": a row per point (compare_system), "models": the columns, "systems": per
    system its name, B_m and where it comes from, points, channels and couplings}. barriers: measured mean
    barriers by reaction (measured_barriers); inert as for compare_system."""
    models = ["default"] + [model_name(potential) for potential in potentials]
    rows, summaries = [], []
    for system in systems:
        Bm, source = barriers.get(tuple(system["reaction"])), "measured"
        if Bm is None:
            Bm, source = bare_barrier(reaction_text(system["reaction"]), CALIBRATED), f"{CALIBRATED} bare barrier"
        system_rows, first = compare_system(system, Bm, potentials, masses, inert)
        rows += system_rows
        summary = {"system": system["name"], "Bm": Bm, "Bm_source": source, "points": len(system_rows),
                   "potential": first.bare_potential.get("name", "") if first else "",
                   "channels": first.channels if first else 0, "couplings": couplings(first) if first else ""}
        summaries.append(summary)
        if progress:
            progress(f"{system['name']}: B_m {Bm:.2f} MeV, {len(system_rows)} points, {summary['channels']} channels")
    return {"rows": rows, "models": models, "systems": summaries}


def ratios_by_region(rows, model):
    """calc/measured per region over the points measured above 0 that the model computed (not NaN)."""
    ratios = {region: [] for region in REGIONS}
    for row in rows:
        if row["measured"] > 0 and not math.isnan(row[model]):
            ratios[row["region"]].append(row[model] / row["measured"])
    return ratios


def statistics_of(ratios):
    """(median of calc/measured, rms of log10 over the ratios above 0, n, how many are 0 or below); None for no
    ratio."""
    if not ratios:
        return None
    finite = [r for r in ratios if r > 0]
    median = statistics.median(ratios)
    rms = math.sqrt(sum(math.log10(r) ** 2 for r in finite) / len(finite)) if finite else math.nan
    return median, rms, len(ratios), len(ratios) - len(finite)


def region_table(comparison):
    """The Markdown lines of the per-region table: one row per model."""
    lines = ["| model | " + " | ".join(f"{r}: median calc/meas, rms log10 (n, zeros)" for r in REGIONS) + " |",
             "|---|" + "---|" * len(REGIONS)]
    for model in comparison["models"]:
        ratios = ratios_by_region(comparison["rows"], model)
        cells = []
        for region in REGIONS:
            s = statistics_of(ratios[region])
            cells.append("—" if s is None else f"{s[0]:.3g}, {s[1]:.2f} ({s[2]}, {s[3]})")
        lines.append(f"| {model} | " + " | ".join(cells) + " |")
    return lines


def coupled_count(comparison):
    return sum(summary["channels"] > 1 for summary in comparison["systems"])


def barrier_deviations(barriers, potential):
    """(bias, rms, bias for Z1*Z2 > 1000, the largest deviation and its reaction) of the bare s-wave barrier of
    `potential` against the measured mean barriers (MeV)."""
    deviations = []
    for (A1, Z1, A2, Z2), B in barriers.items():
        reaction = f"{A1:g} {Z1:g} {A2:g} {Z2:g}"
        deviations.append((bare_barrier(reaction, potential) - B, Z1 * Z2, reaction))
    d = [x[0] for x in deviations]
    heavy = [x[0] for x in deviations if x[1] > 1000]
    worst = max(deviations, key=lambda x: abs(x[0]))
    return (statistics.fmean(d), math.sqrt(statistics.fmean(x * x for x in d)), statistics.fmean(heavy),
            worst[0], worst[2])


def barrier_table(barriers, potentials):
    lines = ["| bare potential | bias (MeV) | rms (MeV) | bias, Z1Z2 > 1000 | largest |", "|---|---|---|---|---|"]
    for potential in potentials:
        bias, rms, heavy, worst, where = barrier_deviations(barriers, potential)
        lines.append(f"| {potential} | {bias:+.2f} | {rms:.2f} | {heavy:+.2f} | {worst:+.2f} ({where}) |")
    return lines
