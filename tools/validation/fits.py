"""--fit: every system fitted by the workbench of the Python module (hifus.fit): the barrier shift dB and gamma
together, and dB alone with gamma at 1 and at the reference rule's value, to see which of the two the data
prefer."""

import math
import os
import sys

from . import base
from .base import ValidationError, display_path
from .report import cell, table, write_csv


FIT_COLUMNS = ["system", "reaction", "kind", "Z1Z2", "B0", "gamma_rule", "points", "status", "dB", "ddB", "gamma",
               "dgamma", "correlation", "chi2_ndof", "at_limit", "error_policy", "chi2_gamma1", "chi2_rule",
               "preferred"]


def check_fitter():
    try:
        import iminuit  # noqa: F401
    except ImportError as error:
        raise ValidationError(f"--fit: {error} (Debian python3-iminuit; tools/install-deps)") from None


def fit_system(path, masses, out, figures):
    hifus = base.hifus
    workbench = hifus.workbench
    measurement = hifus.Measurement.load(path)
    measurement.path = display_path(path)  # as the report names it, not where this checkout lies
    name = measurement.name
    A1, Z1, A2, Z2 = measurement.reaction
    row = {"system": name, "reaction": measurement.reaction_text, "kind": measurement.kind, "Z1Z2": Z1 * Z2,
           "points": len(measurement)}
    try:
        model = workbench.DefaultModel(measurement.reaction, masses=masses)
    except ValueError as error:
        row["status"] = f"no model: {error}"
        return row
    row["B0"], row["gamma_rule"] = model.B0, model.result.gamma
    if not (math.isfinite(model.result.hw) and model.result.hw > 0):
        row["status"] = "no barrier found (hw <= 0)"
        return row
    result = hifus.fit(measurement, model=model, free=["dB", "gamma"])
    row.update(status="converged" if result.valid else f"not converged: {result.message}",
               dB=result.values["dB"], ddB=result.errors["dB"], gamma=result.values["gamma"],
               dgamma=result.errors["gamma"], correlation=result.correlation[0][1], chi2_ndof=result.chi2_ndof,
               at_limit=" ".join(result.at_limit), error_policy=result.error_policy)
    # The chi^2 of the two choices of gamma with dB free, on the weights of the full fit's data.
    for key, gamma in (("chi2_gamma1", 1.0), ("chi2_rule", model.result.gamma)):
        alone = hifus.fit(measurement, model=model, free=["dB"], fixed={"gamma": gamma})
        row[key] = alone.chi2 * alone.error_scale ** 2 if alone.valid else math.nan
    if model.result.gamma == 1.0:
        row["preferred"] = "rule is 1"
    elif math.isfinite(row["chi2_gamma1"]) and math.isfinite(row["chi2_rule"]):
        row["preferred"] = "rule" if row["chi2_rule"] < row["chi2_gamma1"] else "gamma = 1"
    else:
        row["preferred"] = ""
    workbench.write_report(result, os.path.join(out, "fits", name), command=f"tools/validate --fit ({name})",
                           figures=figures, masses=masses)
    return row


def linear_fit(x, y, dy):
    """Weighted straight line y = a + b x: (a, b, db)."""
    w = [1 / (e * e) for e in dy]
    sw = sum(w)
    sx, sy = sum(wi * xi for wi, xi in zip(w, x)), sum(wi * yi for wi, yi in zip(w, y))
    sxx = sum(wi * xi * xi for wi, xi in zip(w, x))
    sxy = sum(wi * xi * yi for wi, xi, yi in zip(w, x, y))
    determinant = sw * sxx - sx * sx
    b = (sw * sxy - sx * sy) / determinant
    return (sy - b * sx) / sw, b, math.sqrt(sw / determinant)


def run_fits(arguments, masses):
    check_fitter()
    paths = sorted(os.path.join(arguments.data, name) for name in os.listdir(arguments.data)
                   if name.lower().endswith(".csv"))
    rows = []
    for path in paths:
        try:
            rows.append(fit_system(path, masses, arguments.out, not arguments.no_figures))
        except ValueError as error:
            raise ValidationError(str(error)) from None
    write_csv(os.path.join(arguments.out, "fit-summary.csv"), FIT_COLUMNS, rows,
              {"Z1Z2": -6, "points": -6, "chi2_ndof": 3, "chi2_gamma1": 4, "chi2_rule": 4})
    fitted = [row for row in rows if row["status"] == "converged"]
    # The line through the systems that measure fusion (or ER alone, fusion where the compound nucleus does
    # not fission), each weighing the same: the fits' errors of dB are far below the scatter of the systems
    # about any line, which the model's shortcomings make, and would hand the line to a few precise systems.
    line = None
    usable = [row for row in fitted if row["kind"] in ("fusion", "ER only")]
    if len(usable) > 2:
        x, y = [r["Z1Z2"] for r in usable], [r["dB"] for r in usable]
        a, b, _ = linear_fit(x, y, [1.0] * len(usable))
        scatter = math.sqrt(sum((yi - a - b * xi) ** 2 for xi, yi in zip(x, y)) / (len(usable) - 2))
        line = (a, b, linear_fit(x, y, [scatter] * len(usable))[2], len(usable), scatter)
    if not arguments.no_figures:
        draw_fit_figure(os.path.join(arguments.out, "figures"), fitted, line)
    write_fit_report(os.path.join(arguments.out, "fits.md"), rows, fitted, line, arguments,
                     not arguments.no_figures)
    print(f"validate: {len(fitted)} of {len(rows)} systems fitted; summary in "
          f"{os.path.join(arguments.out, 'fits.md')}", file=sys.stderr)


def draw_fit_figure(folder, fitted, line):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as pyplot
    os.makedirs(folder, exist_ok=True)
    figure, axes = pyplot.subplots(figsize=(6.4, 4.6))
    for kind, colour in (("fusion", "#0072B2"), ("ER only", "#009E73"), ("fission only", "#E69F00"),
                         ("capture", "#D55E00")):
        chosen = [row for row in fitted if kind in row["kind"]]
        if chosen:
            axes.errorbar([r["Z1Z2"] for r in chosen], [r["dB"] for r in chosen], yerr=[r["ddB"] for r in chosen],
                          fmt="o", ms=4, capsize=2, color=colour, label=kind)
    if line:
        xs = [0, max(row["Z1Z2"] for row in fitted) * 1.05]
        axes.plot(xs, [line[0] + line[1] * x for x in xs], "--", color="#555555",
                  label=f"fusion and ER: dB = {line[0]:.2f} + {1000 * line[1]:.2f}e-3 Z1·Z2")
    axes.axhline(0, color="#999999", lw=0.8)
    axes.set_xlabel("Z1·Z2")
    axes.set_ylabel("fitted barrier shift dB (MeV)")
    axes.set_title(f"Fitted barrier shifts of {len(fitted)} systems")
    axes.legend(fontsize=8)
    figure.tight_layout()
    figure.savefig(os.path.join(folder, "fit-dB-vs-Z1Z2.png"), dpi=100)
    figure.savefig(os.path.join(folder, "fit-dB-vs-Z1Z2.pdf"), metadata={"CreationDate": None})
    pyplot.close(figure)


def write_fit_report(path, rows, fitted, line, arguments, figures):
    applies = [row for row in fitted if row["preferred"] in ("rule", "gamma = 1")]
    rule_wins = sum(row["preferred"] == "rule" for row in applies)
    out = ["# Fits of the default model to the measured excitation functions", "",
           f"Written by `tools/validate --fit --data {display_path(arguments.data)}`. Each system: dB (MeV, every "
           "barrier of the distribution shifted by it) and gamma fitted together by least squares in ln σ "
           "(hifus.fit); errors are Hesse errors. Files without errors are fitted with one relative error for "
           "all points, estimated from the scatter (χ²/ν = 1 by construction). Then dB alone with gamma = 1 "
           "and with gamma from the reference rule: the smaller χ² says which the data prefer (for files without "
           "errors, χ² is the sum of the squared residuals of ln σ).", "",
           f"{len(fitted)} of {len(rows)} systems converged."]
    failed = [row for row in rows if row.get("status") != "converged"]
    if failed:
        out += ["", "Not fitted or not converged:", ""] + [f"- {row['system']}: {row['status']}" for row in failed]
    if line:
        out += ["", f"dB against Z1·Z2, a straight line through the {line[3]} systems that measure fusion or "
                    f"ER alone, each weighing the same: dB = {line[0]:.2f} MeV + ({1000 * line[1]:.2f} ± "
                    f"{1000 * line[2]:.2f})·10⁻³ MeV · Z1·Z2, the systems scattering by {line[4]:.2f} MeV "
                    "about it."]
    out += ["", f"gamma = 1 or the rule: of the {len(applies)} converged systems where the rule gives a gamma "
                f"other than 1, the rule fits better for {rule_wins}, gamma = 1 for {len(applies) - rule_wins}."]
    if figures:
        out += ["", "![fitted dB against Z1·Z2](figures/fit-dB-vs-Z1Z2.png)"]
    out += ["", table(["system", "measured", "Z1·Z2", "points", "dB (MeV)", "gamma", "corr", "χ²/ν", "gamma rule",
                       "χ² (gamma = 1)", "χ² (rule)", "better", "note"],
                      [[f"[{row['system']}](fits/{row['system']}/report.md)" if row["system"] in
                        [r["system"] for r in fitted] else row["system"], row["kind"], f"{row['Z1Z2']:g}",
                        row["points"],
                        f"{row['dB']:.2f} ± {row['ddB']:.2f}" if "dB" in row else "",
                        f"{row['gamma']:.3g} ± {row['dgamma']:.2g}" if "gamma" in row else "",
                        f"{row['correlation']:+.2f}" if "correlation" in row else "",
                        cell(row.get("chi2_ndof"), 2) if row.get("chi2_ndof") is not None else "",
                        cell(row.get("gamma_rule"), 3), cell(row.get("chi2_gamma1"), -3),
                        cell(row.get("chi2_rule"), -3), row.get("preferred", ""),
                        (row.get("at_limit") and f"at limit: {row['at_limit']}") or
                        ("errors from scatter" if row.get("error_policy", "").startswith("none") else "")]
                       for row in rows]), ""]
    with open(path, "w", encoding="utf-8") as file:
        file.write("\n".join(out) + "\n")
