"""The written report: the CSV tables, report.md and the figures of tools/validate."""

import csv
import math
import os

from . import cc
from .base import ValidationError, reaction_text
from .compare import BARRIER_MODELS


def cell(value, digits=4):
    if value is None:
        return ""
    if isinstance(value, float):
        if not math.isfinite(value):
            return "nan" if math.isnan(value) else ("inf" if value > 0 else "-inf")
        return f"{value:.{digits}f}" if digits >= 0 else f"{value:.{-digits}g}"
    return str(value)


def write_csv(path, columns, rows, digits=None):
    digits = digits or {}
    with open(path, "w", encoding="utf-8", newline="") as file:
        writer = csv.writer(file, lineterminator="\n")
        writer.writerow(columns)
        for row in rows:
            writer.writerow([cell(row.get(column), digits.get(column, 4)) for column in columns])


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"]
    lines += ["| " + " | ".join(str(value) for value in row) + " |" for row in rows]
    return "\n".join(lines)


def ratio_text(ratio, n):
    if n == 0:
        return "–"
    return f"{ratio:.2f} ({n})" if ratio >= 0.01 else f"{ratio:.1e} ({n})"


def write_report(path, context):
    barrier_summary, excitation_rows = context["barrier_summary"], context["excitation_rows"]
    names = dict(BARRIER_MODELS)
    out = [
        "# hifus against measurements",
        "",
        f"Written by `tools/validate --data {context['data']}`. Mass table: `{context['masses']}`.",
        "Energies are centre-of-mass energies. Regenerate the committed copy with "
        "`tools/validate --out validation/report`.",
        "",
        "## Barriers",
        "",
        f"{len(context['barrier_rows'])} reactions with a measured mean fusion barrier (the table hifus carries). "
        "Deviation = computed − measured; bias is the mean deviation, rms its root mean square, the largest "
        "deviation is signed.",
        "",
        table(["model", "n", "bias (MeV)", "rms (MeV)", "largest (MeV)", "bias (%)", "rms (%)", "largest (%)"],
              [[names[row["model"]], row["n"], cell(row["bias_MeV"], 2), cell(row["rms_MeV"], 2),
                f"{cell(row['max_dev_MeV'], 2)} ({row['max_dev_reaction']})", cell(row["bias_pct"], 1),
                cell(row["rms_pct"], 1), f"{cell(row['max_dev_pct'], 1)} ({row['max_pct_reaction']})"]
               for row in barrier_summary if row["n"]]),
        "",
    ]
    if context["figures"]:
        out += ["![Computed against measured mean barrier](figures/barriers-bm.png)", ""]
    out += [
        "The BASS80 line of hifus reports the Bass 1980 potential at the last radius where the Woods–Saxon "
        "barrier record advanced; the maximum of the Bass potential itself is listed beside it.",
        "",
        "<details><summary>Every reaction (MeV, fm)</summary>",
        "",
        table(["reaction", "measured Bmean", "B0", "hw (MeV/fm²)", "ħω (MeV)", "gamma", "Bm", "Bmp",
               "BASS80 line (R)", "Bass 1980 max (R)", "Bfu", "Bint", "Bprox", "Bws"],
              [[row["reaction"], cell(row["Bmean_exp"], 2), cell(row["B0"], 2), cell(row["hw"], 3),
                cell(row["hbar_omega"], 2), cell(row["gamma"], 2), cell(row["Bm"], 2), cell(row["Bmp"], 2),
                f"{cell(row['Bbs'], 2)} ({cell(row['Rbs'], 2)})",
                f"{cell(row['Bbass_max'], 2)} ({cell(row['Rbass_max'], 2)})", cell(row["Bfu"], 2),
                cell(row["Bint"], 2), cell(row["Bprox"], 2), cell(row["Bws"], 2)]
               for row in context["barrier_rows"]]),
        "",
        "</details>",
        "",
        "## Excitation functions",
        "",
        "`Sigfus` and `Sigfus(gamma=1)` at each measured energy, interpolated on the 0.1 MeV grid of hifus "
        "(linear in log σ). Ratio = computed/measured: the geometric mean over the points below "
        "(E < 0.95 Bm), around (0.95–1.05 Bm) and above (E > 1.05 Bm) the computed mean barrier, with the "
        "number of points; rms is that of log10(ratio) over all used points (0.30 is a factor 2). Points "
        "outside the computed range 0.65–1.3 B0 are not used.",
        "",
        table(["system", "measured", "gamma", "Bm (MeV)", "points used", "below", "around", "above",
               "rms log10", "rms log10, gamma=1"],
              [[row["system"], row["kind"], cell(row["gamma"], 2), cell(row["Bm"], 2),
                f"{row['used']}/{row['points']}", ratio_text(row["ratio_below"], row["n_below"]),
                ratio_text(row["ratio_around"], row["n_around"]), ratio_text(row["ratio_above"], row["n_above"]),
                cell(row["rms_log10"], 2) if not row["note"] else row["note"], cell(row["rms_log10_g1"], 2)]
               for row in excitation_rows]),
        "",
        "Over all systems, per kind of measurement and per range of Z1·Z2 (points pooled):",
        "",
        table(["systems", "count", "points used", "below", "around", "above", "rms log10", "rms log10, gamma=1"],
              [[label, pooled["systems"], pooled["used"], ratio_text(pooled["ratio_below"], pooled["n_below"]),
                ratio_text(pooled["ratio_around"], pooled["n_around"]),
                ratio_text(pooled["ratio_above"], pooled["n_above"]), cell(pooled["rms_log10"], 2),
                cell(pooled["rms_log10_g1"], 2)] for label, pooled in context["pooled"]]),
        "",
    ]
    if context.get("cc") is not None:
        comparison = context["cc"]
        potentials = ", ".join(sorted({summary["potential"] for summary in comparison["systems"]}))
        out += [
            "## Coupled channels",
            "",
            f"hifus.cc with hifus-cc's default bare potential (`{potentials}`) and the collective states of both "
            "nuclei by its table `data/collective-states.csv` and rules, at every measured energy, beside the "
            "default model at the same energies (as `hifus REACTION --energies ...`). Regions relative to the "
            "measured mean barrier B_m (hifus's table; for a system not in it, the calibrated potential's bare "
            f"barrier): below E < B_m − {cc.AROUND:g} MeV, around within {cc.AROUND:g} MeV of it, above. Median of "
            "calc/measured over the points measured above 0, rms of log10(calc/measured) over those computed above "
            "0, (number of points, number computed as 0 or below). Every point is in `cc-points.csv`.",
            "",
            f"{len(comparison['systems'])} systems, {cc.coupled_count(comparison)} with couplings (more than one "
            "channel).",
            "",
        ] + cc.region_table(comparison) + [
            "",
            "<details><summary>Couplings per system</summary>",
            "",
            table(["system", "B_m (MeV)", "B_m from", "points", "channels", "couplings"],
                  [[s["system"], cell(s["Bm"], 2), s["Bm_source"], s["points"], s["channels"], s["couplings"]]
                   for s in comparison["systems"]]),
            "",
            "</details>",
            "",
        ]
    out += [
        f"### Systems read from `{context['data']}`",
        "",
    ]
    for system in context["systems"]:
        figure = f" ([figure](figures/{system['name']}.png))" if context["figures"] else ""
        out.append(f"- `{system['file']}`: {reaction_text(system['reaction'])}, {system['kind']}, "
                   f"{len(system['points'])} points{figure}")
        out += [f"  - {entry}" for entry in system["provenance"]]
    if context["warnings"]:
        out += ["", "## Warnings of hifus", ""] + [f"- {reaction}: `{line}`" for reaction, line in context["warnings"]]
    with open(path, "w", encoding="utf-8") as file:
        file.write("\n".join(out) + "\n")


def draw_figures(folder, context, results):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as pyplot
    except ImportError:
        raise ValidationError("matplotlib is missing: install the Debian package python3-matplotlib "
                              "(tools/install-deps), or use --no-figures") from None
    pyplot.rcParams.update({"font.size": 11, "axes.grid": True, "grid.color": "#dddddd",
                            "svg.hashsalt": "hifus", "pdf.compression": 9})
    os.makedirs(folder, exist_ok=True)

    def save(figure, name):
        figure.tight_layout()
        figure.savefig(os.path.join(folder, name + ".png"), dpi=100)
        figure.savefig(os.path.join(folder, name + ".pdf"), metadata={"CreationDate": None})
        pyplot.close(figure)

    rows = context["barrier_rows"]
    figure, (axes, lower) = pyplot.subplots(2, 1, figsize=(6.4, 7.6), sharex=True,
                                            gridspec_kw={"height_ratios": (3, 1.3)})
    measured = [row["Bmean_exp"] for row in rows]
    top = 1.05 * max(measured)
    axes.plot([0, top], [0, top], color="#555555", lw=1, label="1:1")
    for model, style, colour, label in (("B0", dict(mfc="none", ms=5), "#D55E00", "B0 (single barrier)"),
                                        ("Bm", dict(ms=4), "#0072B2", "Bm (mean of the distribution)")):
        axes.plot(measured, [row[model] for row in rows], "o", color=colour, label=label, **style)
        lower.plot(measured, [100 * (row[model] - row["Bmean_exp"]) / row["Bmean_exp"] for row in rows], "o",
                   color=colour, **style)
    lower.axhline(0, color="#555555", lw=1)
    axes.set_ylabel("computed barrier (MeV)")
    axes.set_xlim(0, top)
    axes.set_ylim(0, top)
    axes.set_title(f"Fusion barriers of {len(rows)} reactions")
    axes.legend(loc="upper left")
    lower.set_xlabel("measured mean barrier (MeV)")
    lower.set_ylabel("computed − measured (%)")
    save(figure, "barriers-bm")

    for system, row in zip(context["systems"], context["excitation_rows"]):
        result = results[system["reaction"]]
        figure, axes = pyplot.subplots(figsize=(6.4, 4.8))
        energies = [xsec[0] for xsec in result["xsec"]]
        for column, style, label in ((1, "-", f"Sigfus, gamma = {row['gamma']:.2f}"),
                                     (2, "--", "Sigfus(gamma=1)")):
            pairs = [(e, xsec[column]) for e, xsec in zip(energies, result["xsec"]) if xsec[column] > 0]
            axes.plot([e for e, _ in pairs], [s for _, s in pairs], style, lw=2,
                      color="#0072B2" if column == 1 else "#D55E00", label=label)
        shown = [point for point in system["points"] if point[1] > 0]
        axes.errorbar([p[0] for p in shown], [p[1] for p in shown],
                      yerr=[p[2] if p[2] is not None else 0 for p in shown], fmt="o", ms=4, color="black",
                      capsize=2, label=f"measured ({system['kind']})")
        axes.axvline(row["Bm"], color="#CC79A7", ls=":", lw=1.5, label=f"Bm = {row['Bm']:.2f} MeV")
        if math.isfinite(row["Bmean_exp"]):
            axes.axvline(row["Bmean_exp"], color="#009E73", ls="-.", lw=1.5,
                         label=f"measured Bmean = {row['Bmean_exp']:.2f} MeV")
        axes.set_yscale("log")
        # Sigfus keeps nine decimals: far below the data the curves turn into steps of print precision.
        lowest = min((p[1] for p in shown), default=1.0)
        axes.set_ylim(bottom=max(1e-7, 10 ** math.floor(math.log10(lowest)) / 10))
        axes.set_xlabel("E$_{c.m.}$ (MeV)")
        axes.set_ylabel("σ$_{fus}$ (mb)")
        axes.set_title(f"{row['reaction']}: " + (row["note"] or f"rms log10 = {cell(row['rms_log10'], 2)}"))
        axes.legend(loc="lower right", fontsize=9)
        save(figure, system["name"])


def write_rows(path, rows):
    """Rows of dicts as CSV, the columns of the first row, numbers at full precision (Python's repr)."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as file:
        writer = csv.DictWriter(file, fieldnames=list(rows[0].keys()) if rows else [], lineterminator="\n")
        writer.writeheader()
        writer.writerows(rows)
