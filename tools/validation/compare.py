"""The computed against the measured: the barriers of the 122 measured reactions, every measured point of the
excitation functions with the computed cross sections at its energy, the ratios per region and pooled."""

import bisect
import math

from . import base
from .base import ValidationError, reaction_text

# Energies relative to the computed mean barrier Bm: "around" is within 5 % of it, about one
# barrier-distribution width for medium systems.
REGIONS = (("below", 0.0, 0.95), ("around", 0.95, 1.05), ("above", 1.05, math.inf))


def interpolate(table, energy, column):
    """A computed cross section at `energy` from the 0.1 MeV grid: linear in log(sigma) between the two grid
    energies around it (the curves are close to exponential below the barrier), linear where one of the two
    is 0; None outside the grid."""
    energies = [row[0] for row in table]
    if not energies or energy < energies[0] or energy > energies[-1]:
        return None
    k = bisect.bisect_right(energies, energy) - 1
    if k >= len(table) - 1:
        return table[-1][column]
    (e0, s0), (e1, s1) = (table[k][0], table[k][column]), (table[k + 1][0], table[k + 1][column])
    t = (energy - e0) / (e1 - e0)
    if s0 > 0 and s1 > 0:
        return math.exp(math.log(s0) + t * (math.log(s1) - math.log(s0)))
    return s0 + t * (s1 - s0)


def region_of(energy, Bm):
    x = energy / Bm
    return next(name for name, low, high in REGIONS if low <= x < high)


def hbar_omega(values, reaction):
    """hbar*omega (MeV) of a parabola V = B0 - hw*(r - R0)^2 (hw in MeV/fm^2): V'' = -2 hw,
    hbar*omega = hbar*c * sqrt(2 hw / (mu c^2)), mu c^2 = A1 A2 / (A1 + A2) u c^2, with CODATA's hbar*c and u
    (a conversion for display, not a value of the model)."""
    codata = base.hifus.constants.CODATA
    A1, _, A2, _ = reaction
    mu = A1 * A2 / (A1 + A2) * codata["amu"]
    hw = values["hw"]
    return codata["hbar_c"] * math.sqrt(2 * hw / mu) if math.isfinite(hw) and hw > 0 else math.nan


def bass_maximum(potential):
    """The largest Vbass outside the overlap (Vprox != 0), and its r: the barrier of the Bass 1980 potential
    itself, which the BASS80 line does not always report."""
    best = (0.0, math.nan)
    for r, vprox, _, vbass in potential:
        if vprox != 0 and vbass > best[0]:
            best = (vbass, r)
    return best if math.isfinite(best[1]) else (math.nan, math.nan)


BARRIER_MODELS = (
    ("B0", "B0: Woods–Saxon + Coulomb, single barrier"),
    ("Bm", "Bm: mean of the barrier distribution"),
    ("Bmp", "Bmp: most probable barrier"),
    ("Bbs", "Bass 1980, BASS80 line"),
    ("Bbass_max", "Bass 1980, maximum of the potential"),
    ("Bfu", "Bass 1974, fusion"),
    ("Bint", "Bass 1974, interaction"),
    ("Bprox", "proximity (Myers–Świątecki 2000)"),
    ("Bws", "modified Woods–Saxon"),
)

BARRIER_COLUMNS = ["reaction", "A1", "Z1", "A2", "Z2", "Bmean_exp", "Rfus_exp", "B0", "R0", "hw", "hbar_omega",
                   "gamma", "Bm", "Bmp", "Bbs", "Rbs", "Bbass_max", "Rbass_max", "Bfu", "Bint", "Bprox", "Rprox",
                   "Bws", "Rfus"]


def barrier_rows(reactions, results):
    rows = []
    for reaction in reactions:
        result = results[reaction]
        values = dict(result["values"])
        if "Bmean_exp" not in values:
            raise ValidationError(f"hifus printed no measured barrier for {reaction_text(reaction)}, "
                                  f"which its table lists")
        values["hbar_omega"] = hbar_omega(values, reaction)
        values["Bbass_max"], values["Rbass_max"] = bass_maximum(result["potential"])
        row = {"reaction": reaction_text(reaction)}
        row.update(zip(("A1", "Z1", "A2", "Z2"), reaction))
        row.update({name: values.get(name, math.nan) for name in BARRIER_COLUMNS[5:]})
        rows.append(row)
    return rows


def deviation_summary(rows, model):
    deviations = [(row[model] - row["Bmean_exp"], row) for row in rows if math.isfinite(row[model])]
    if not deviations:
        return {"model": model, "n": 0}
    n = len(deviations)
    percent = [(100 * d / row["Bmean_exp"], row) for d, row in deviations]
    worst = max(deviations, key=lambda item: abs(item[0]))
    worst_percent = max(percent, key=lambda item: abs(item[0]))
    return {"model": model, "n": n,
            "bias_MeV": sum(d for d, _ in deviations) / n,
            "rms_MeV": math.sqrt(sum(d * d for d, _ in deviations) / n),
            "max_dev_MeV": worst[0], "max_dev_reaction": worst[1]["reaction"],
            "bias_pct": sum(p for p, _ in percent) / n,
            "rms_pct": math.sqrt(sum(p * p for p, _ in percent) / n),
            "max_dev_pct": worst_percent[0], "max_pct_reaction": worst_percent[1]["reaction"]}


def barrier_found(values):
    """For Z1*Z2 above about 3150 the Woods-Saxon + Coulomb potential has no pocket on the search grid: the
    "barrier" is its inner edge, with a curvature of the wrong sign, and no cross section means anything."""
    return math.isfinite(values["hw"]) and values["hw"] > 0


def compare_points(system, result):
    """Every measured point with the computed cross sections at its energy."""
    Bm = result["values"]["Bm"]
    found = barrier_found(result["values"])
    points = []
    for energy, sigma, error, source in system["points"]:
        computed = [interpolate(result["xsec"], energy, column) for column in (1, 2)]
        point = {"system": system["name"], "Ecm_MeV": energy, "sigma_mb": sigma, "dsigma_mb": error,
                 "source": source, "E_over_Bm": energy / Bm if Bm > 0 else math.nan,
                 "region": region_of(energy, Bm) if Bm > 0 else "", "Sigfus": computed[0],
                 "Sigfus_g1": computed[1], "status": "used"}
        if not found:
            point["status"] = "no barrier found"
        elif computed[0] is None:
            point["status"] = "outside the computed energy range"
        elif sigma <= 0:
            point["status"] = "measured 0"
        elif not (computed[0] > 0 and computed[1] > 0):
            point["status"] = "computed below 1e-9 mb (print precision)"
        if point["status"] == "used":
            point["ratio"], point["ratio_g1"] = computed[0] / sigma, computed[1] / sigma
        points.append(point)
    return points


def log_stats(ratios):
    logs = [math.log10(ratio) for ratio in ratios]
    if not logs:
        return math.nan, math.nan
    mean = sum(logs) / len(logs)
    return 10 ** mean, math.sqrt(sum(value * value for value in logs) / len(logs))


EXCITATION_COLUMNS = ["system", "reaction", "kind", "gamma", "B0", "Bm", "Bmean_exp", "points", "used", "outside",
                      "n_below", "ratio_below", "n_around", "ratio_around", "n_above", "ratio_above",
                      "rms_log10", "bias_log10", "rms_log10_g1", "bias_log10_g1", "note"]


def excitation_summary(system, result, points):
    used = [point for point in points if point["status"] == "used"]
    values = result["values"]
    row = {"system": system["name"], "reaction": reaction_text(system["reaction"]), "kind": system["kind"],
           "gamma": values.get("gamma", math.nan), "B0": values["B0"], "Bm": values["Bm"],
           "Bmean_exp": values.get("Bmean_exp", math.nan), "points": len(points), "used": len(used),
           "outside": sum(point["status"].startswith("outside") for point in points),
           "note": "" if barrier_found(values) else "no barrier found (hw <= 0)"}
    for name, _, _ in REGIONS:
        ratios = [point["ratio"] for point in used if point["region"] == name]
        row["n_" + name], row["ratio_" + name] = len(ratios), log_stats(ratios)[0]
    for suffix, key in (("", "ratio"), ("_g1", "ratio_g1")):
        ratios = [point[key] for point in used]
        mean, rms = log_stats(ratios)
        row["rms_log10" + suffix] = rms
        row["bias_log10" + suffix] = math.log10(mean) if ratios else math.nan
    return row


# Light systems, medium ones, and heavy ones whose compound nuclei mostly fission or quasi-fission.
CHARGE_PRODUCTS = ((0, 250), (250, 1000), (1000, 1600), (1600, math.inf))


def charge_product(reaction):
    return reaction[1] * reaction[3]


def pooled_summary(rows, points, chosen):
    """One row over every used point of the chosen systems."""
    used = [point for point in points if point["status"] == "used" and point["system"] in chosen]
    summary = {"systems": len(chosen), "used": len(used)}
    for name, _, _ in REGIONS:
        ratios = [point["ratio"] for point in used if point["region"] == name]
        summary["n_" + name], summary["ratio_" + name] = len(ratios), log_stats(ratios)[0]
    summary["rms_log10"] = log_stats([point["ratio"] for point in used])[1]
    summary["rms_log10_g1"] = log_stats([point["ratio_g1"] for point in used])[1]
    return summary
