"""The files of a fit: report.md, CSV tables and figures (PNG and PDF)."""

import csv
import math
import os

import numpy as np

from ..files import write_as_set
from . import quantities

FIGURES = ("cross-sections", "barrier-distribution", "log-slope")


def _cell(value):
    if value is None:
        return ""
    if isinstance(value, (bool, np.bool_)):
        return "yes" if value else "no"
    if isinstance(value, (float, np.floating)):
        return "" if math.isnan(value) else f"{float(value):.10g}"
    if isinstance(value, (int, np.integer)):
        return str(int(value))
    return str(value)


def _write_csv(path, columns, rows):
    with open(path, "w", encoding="utf-8", newline="") as stream:
        writer = csv.writer(stream, lineterminator="\n")
        writer.writerow(columns)
        for row in rows:
            writer.writerow([_cell(v) for v in row])


def _fmt(value, error=None):
    """value ± error with the error to two significant digits."""
    if error is None or not math.isfinite(error) or error <= 0:
        return f"{value:.4g}"
    digits = max(0, 1 - int(math.floor(math.log10(error))))
    return f"{value:.{digits}f} ± {error:.{digits}f}"


class Tables:
    """Everything the files show, computed once."""

    def __init__(self, result, step, masses=None, reference=None):
        m, model = result.measurement, result.model
        self.result, self.step, self.reference = result, step, reference
        defaults, best = model.defaults(), result.parameters()
        self.sigma_default = model.sigma(m.E, **defaults)
        self.sigma_fit = model.sigma(m.E, **best)
        self.e_sigma, self.de_sigma = m.e_sigma()
        try:
            self.s = m.s_factor(masses)
        except ValueError:
            self.s = None  # a nucleus the table lacks: no S-factor
        self.D = m.barrier_distribution(step)
        self.L = m.log_slope(step)

        def y(params):
            return lambda x: x * model.sigma(x, **params)
        self.D_default = quantities.at_stencils(self.D, y(defaults))
        self.D_fit = quantities.at_stencils(self.D, y(best))
        self.L_default = quantities.log_slope_at_stencils(self.L, y(defaults))
        self.L_fit = quantities.log_slope_at_stencils(self.L, y(best))
        self.curves = result.curves(step=step)
        if reference is not None:
            # Another model's fit beside this one: its best curve at the same energies.
            ref_model, ref_best = reference.model, reference.parameters()
            self.sigma_reference = ref_model.sigma(m.E, **ref_best)
            y_ref = lambda x: x * ref_model.sigma(x, **ref_best)  # noqa: E731
            self.D_reference = quantities.at_stencils(self.D, y_ref)
            self.L_reference = quantities.log_slope_at_stencils(self.L, y_ref)
            (self.curves["sigma_reference"], self.curves["D_reference"],
             self.curves["L_reference"]) = ref_model.curve(self.curves["E"], step, **ref_best)


def write_report(result, out, step=quantities.DEFAULT_STEP, command=None, figures=True, masses=None, reference=None):
    """Writes report.md, data-points.csv, barrier-distribution.csv,
    log-slope.csv, model-curves.csv, fit-results.csv, fit-correlation.csv
    (and profile.csv when the fit has one) and the figures into ``out``.
    ``reference``, the fit of another model to the same data (the default
    model beside coupled channels), adds its curves (columns *_reference)
    and its parameters. The files replace those of an earlier report in
    ``out`` as one set (or none of them is replaced). Returns the list of
    files written."""
    if result.measurement.quasi_elastic:
        return write_as_set(out, lambda work: _write_quasi_elastic(result, work, step, command, figures, reference),
                            prefix=".hifus-fit-")
    t = Tables(result, step, masses, reference)
    return write_as_set(out, lambda work: _write_files(t, result, work, command, figures),
                              prefix=".hifus-fit-")


def _write_files(t, result, out, command, figures):
    reference = t.reference
    ref = reference is not None
    m = result.measurement
    written = []

    def path(name):
        written.append(name)
        return os.path.join(out, name)

    s = t.s

    def extra(values, k):
        return (values[k],) if ref else ()
    extra_name = (lambda name: [name]) if ref else (lambda name: [])
    _write_csv(path("data-points.csv"),
               ["E_MeV", "sigma_mb", "dsigma_mb", "dE_MeV", "source", "Esigma_MeVmb", "dEsigma_MeVmb",
                "S_MeVmb", "dS_MeVmb", "log10S", "sigma_default_mb", "sigma_fit_mb"]
               + extra_name("sigma_reference_mb") + ["in_fit"],
               [(m.E[k], m.sigma[k], m.dsigma[k], m.dE[k], m.source[k], t.e_sigma[k], t.de_sigma[k],
                 None if s is None else s["S"][k], None if s is None else s["dS"][k],
                 None if s is None else s["log10S"][k], t.sigma_default[k], t.sigma_fit[k])
                + (extra(t.sigma_reference, k) if ref else ()) + (bool(result.used[k]),)
                for k in range(len(m))])
    _write_csv(path("barrier-distribution.csv"),
               ["E_MeV", "D_mb_per_MeV", "dD_mb_per_MeV", "D_default", "D_fit"] + extra_name("D_reference")
               + ["E0", "E1", "E2"],
               [(r["E"], r["value"], r["error"], t.D_default[k], t.D_fit[k])
                + (extra(t.D_reference, k) if ref else ()) + (r["E0"], r["E1"], r["E2"])
                for k, r in enumerate(t.D)])
    _write_csv(path("log-slope.csv"),
               ["E_MeV", "L_per_MeV", "dL_per_MeV", "L_default", "L_fit"] + extra_name("L_reference")
               + ["E0", "E1", "E2"],
               [(r["E"], r["value"], r["error"], t.L_default[k], t.L_fit[k])
                + (extra(t.L_reference, k) if ref else ()) + (r["E0"], r["E1"], r["E2"])
                for k, r in enumerate(t.L)])
    c = t.curves
    names = ["sigma_default", "sigma_fit", "D_default", "D_fit", "L_default", "L_fit"]
    if ref:
        names += ["sigma_reference", "D_reference", "L_reference"]
    _write_csv(path("model-curves.csv"),
               ["E_MeV"] + [n + "_mb" if n.startswith("sigma") else n for n in names],
               zip(c["E"], *(c[n] for n in names)))
    _write_fit_tables(result, path)
    if figures:
        written += draw_figures(t, out)
    with open(path("report.md"), "w", encoding="utf-8") as stream:
        stream.write(_markdown(t, command, figures))
    return written


def _write_fit_tables(result, path):
    """fit-results.csv, fit-correlation.csv and profile.csv when the fit has one."""
    rows = []
    for name, parameter in result.model.parameters.items():
        free = name in result.values
        lo, hi = result.minos.get(name, (None, None))
        rows.append((name, parameter.unit, result.values[name] if free else result.fixed[name],
                     result.errors[name] if free else None, lo, hi, result.start.get(name), not free,
                     parameter.limits[0], parameter.limits[1], name in result.at_limit,
                     result.chi2, result.ndof, result.chi2_ndof, result.valid))
    _write_csv(path("fit-results.csv"),
               ["parameter", "unit", "value", "error", "minos_lower", "minos_upper", "start", "fixed",
                "limit_lower", "limit_upper", "at_limit", "chi2", "ndof", "chi2_ndof", "converged"], rows)
    _write_csv(path("fit-correlation.csv"), [""] + result.free,
               [[name] + list(result.correlation[k]) for k, name in enumerate(result.free)])
    if result.profile is not None:
        p = result.profile
        _write_csv(path("profile.csv"), [p["name"], "delta_chi2"], zip(p["x"], p["delta_chi2"]))


def _fit_line(r):
    return ", ".join(f"{k} = {_fmt(r.values[k], r.errors[k])}" for k in r.values)


def _markdown(t, command, figures):
    r, m = t.result, t.result.measurement
    model = r.model
    lines = [f"# {m.reaction_text}: fit of the {model.label}", ""]
    if command:
        lines += [f"Written by `{command}`.", ""]
    lines += [f"Data: `{m.path}` ({m.name}), {len(m)} points from {m.E.min():.4g} to {m.E.max():.4g} MeV "
              f"(centre of mass), measured: {m.kind}.", ""]
    lines += [f"Errors of the cross sections: {r.error_policy}.", ""]
    status = "converged" if r.valid else f"**did not converge**: {r.message}"
    lines += ["## Fit", "",
              f"Least squares in {'ln σ' if r.space == 'log' else 'σ'} over {int(r.used.sum())} points; "
              f"Migrad {status} after {r.nfcn} evaluations.", ""]
    if r.valid and r.message:
        lines += [f"Note: {r.message}.", ""]
    lines += ["| parameter | best | Hesse error | Minos | start | |", "|---|---|---|---|---|---|"]
    for name, parameter in model.parameters.items():
        unit = f" ({parameter.unit})" if parameter.unit else ""
        if name in r.values:
            minos = r.minos.get(name)
            minos_text = f"{minos[0]:+.3g} / {minos[1]:+.3g}" if minos else ""
            note = "at its limit" if name in r.at_limit else ""
            lines.append(f"| {name}{unit}: {parameter.description} | {r.values[name]:.5g} | "
                         f"{r.errors[name]:.2g} | {minos_text} | {r.start[name]:.4g} | {note} |")
        else:
            lines.append(f"| {name}{unit}: {parameter.description} | {r.fixed[name]:.5g} | fixed | | | |")
    lines.append("")
    if r.chi2_ndof is None:
        lines.append(f"χ² = {r.chi2:.4g} with no degree of freedom left.")
    elif r.error_scale != 1.0:
        lines.append(f"χ²/ν = 1 by construction (ν = {r.ndof}): the common relative error of the points "
                     f"from the scatter is {100 * r.error_scale:.3g} %, and the errors above include it.")
    else:
        lines.append(f"χ²/ν = {r.chi2:.4g}/{r.ndof} = {r.chi2_ndof:.3g}.")
    lines.append("")
    if len(r.free) > 1:
        lines += ["Correlation matrix:", "", "| | " + " | ".join(r.free) + " |",
                  "|---" * (len(r.free) + 1) + "|"]
        for k, name in enumerate(r.free):
            lines.append(f"| {name} | " + " | ".join(f"{v:+.3f}" for v in r.correlation[k]) + " |")
        lines.append("")
    if r.profile is not None:
        p = r.profile
        lines += [f"Profile of χ² in {p['name']} (the other parameters re-fitted at each point): "
                  "`profile.csv`.", ""]
    if model.name == "default":
        lines += [f"Default model: B0 = {model.B0:.4f} MeV, gamma from the reference rule = "
                  f"{model.result.gamma:.4g}. dB shifts every barrier of the distribution by the same amount: "
                  "σ(E; dB) = (E − dB)/E · σ(E − dB; 0).", ""]
    if model.name == "cc":
        A1, _, A2, _ = model.reaction
        lines += [f"Coupled channels (hifus.cc) for {model.reaction_text}: {model.channels} channels, the structure "
                  f"from {model.source}, the start potential from {model.potential_source}: the bare "
                  "Woods–Saxon −V0/(1 + exp((r − R)/a)), "
                  f"R = r0 (A_P^1/3 + A_T^1/3) = r0 · {model.radii:.4f} fm. "
                  "Numerics: " + (", ".join(f"{k} = {v}" for k, v in model.numerics.items()) or "hifus.cc's defaults")
                  + ". The β are those of the nuclear coupling (and of the Coulomb one where the input gives it none "
                  "of its own); each evaluation is one coupled-channels calculation at the measured energies.", ""]
        start_B, start_R = model.bare_barrier(**model.defaults())
        fit_B, fit_R = model.bare_barrier(**r.parameters())
        lines += [f"The s-wave barrier of the bare potential (with the Coulomb potential of point charges): "
                  f"{fit_B:.2f} MeV at {fit_R:.2f} fm with the fitted parameters, {start_B:.2f} MeV at "
                  f"{start_R:.2f} fm at the start. Compare barriers, not V0: with r0 and a held, V0 is whatever "
                  "puts the barrier where the data want it.", ""]
    if t.reference is not None:
        ref = t.reference
        status = "converged" if ref.valid else f"did not converge ({ref.message})"
        chi = "" if ref.chi2_ndof is None else f", χ²/ν = {ref.chi2:.4g}/{ref.ndof} = {ref.chi2_ndof:.3g}"
        if ref.error_scale != 1.0:
            chi = f", common relative error from the scatter {100 * ref.error_scale:.3g} %"
        lines += [f"Beside it, the {ref.model.label} fitted to the same points ({status}): {_fit_line(ref)}{chi}. "
                  "Its curves are the columns `*_reference` of the tables and the dash-dotted lines of the figures.",
                  ""]
    lines += ["## Barrier distribution and logarithmic slope", "",
              f"D = d²(Eσ)/dE² from the three points about ΔE = {t.step:g} MeV apart (the second divided "
              "difference, at the mean energy of the three), with δD = √(δ₋² + 4δ₀² + δ₊²)/ΔE² for even "
              "spacing, δ = E·δσ, and the general weights otherwise; L = d ln(Eσ)/dE by the three-point "
              "derivative at the middle point. The models' values are taken at the same three energies. "
              f"{len(t.D)} values of D; the points of each are in `barrier-distribution.csv` (E0, E1, E2).", ""]
    if figures:
        lines += ["![cross sections](cross-sections.png)", "", "![barrier distribution](barrier-distribution.png)",
                  "", "![logarithmic slope](log-slope.png)", ""]
    lines += ["## Files", "",
              "- `data-points.csv`: the points, Eσ, the S-factor Eσ·exp(2πη) and both models at each energy",
              "- `barrier-distribution.csv`, `log-slope.csv`: D and L of the data with errors, and of the models",
              f"- `model-curves.csv`: σ, D and L of the models on a {getattr(model, 'grid', 0.05):g} MeV grid",
              "- `fit-results.csv`, `fit-correlation.csv`: the parameters and their correlations", ""]
    return "\n".join(lines)


def _legend(r):
    """A fit's legend entry: the model, its values, and whether Migrad converged."""
    label = f"{r.model.label}, fit: {_fit_line(r)}"
    return label if r.valid else label + " — did not converge"


def draw_figures(t, out):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as pyplot

    r, m, c = t.result, t.result.measurement, t.curves
    default_label = f"{r.model.label}, {'start' if r.model.name == 'cc' else 'defaults'}"
    fit_label = _legend(r)
    reference_label = None if t.reference is None else _legend(t.reference)
    style = {"font.size": 10, "axes.grid": True, "grid.color": "#dddddd", "pdf.compression": 9}
    written = []
    with pyplot.rc_context(style):
        def save(figure, name):
            figure.tight_layout()
            for suffix, extra in (("png", {"dpi": 110}), ("pdf", {"metadata": {"CreationDate": None}})):
                figure.savefig(os.path.join(out, f"{name}.{suffix}"), **extra)
                written.append(f"{name}.{suffix}")
            pyplot.close(figure)

        def below(axes):
            # Under the axes: inside, the key hides the points near the barrier.
            axes.legend(loc="upper center", bbox_to_anchor=(0.5, -0.14), fontsize=8, frameon=False)

        def errors(values):
            return np.where(np.isfinite(values), values, 0.0)

        shown = m.sigma > 0
        figure, axes = pyplot.subplots(figsize=(6.4, 5.4))
        axes.plot(c["E"], c["sigma_default"], "--", color="#D55E00", lw=1.6, label=default_label)
        axes.plot(c["E"], c["sigma_fit"], "-", color="#0072B2", lw=1.8, label=fit_label)
        if reference_label:
            axes.plot(c["E"], c["sigma_reference"], "-.", color="#009E73", lw=1.6, label=reference_label)
        axes.errorbar(m.E[shown], m.sigma[shown], yerr=errors(m.dsigma[shown]), fmt="o", ms=4, color="black",
                      capsize=2, label=f"{m.name} ({m.kind})")
        axes.set_yscale("log")
        positive = c["sigma_fit"][c["sigma_fit"] > 0]
        low = min(np.min(m.sigma[shown]) if shown.any() else 1.0, np.min(positive) if positive.size else 1.0)
        axes.set_ylim(bottom=max(low / 3, 1e-6))
        axes.set_xlabel("E$_{c.m.}$ (MeV)")
        axes.set_ylabel("σ$_{fus}$ (mb)")
        axes.set_title(f"{m.reaction_text}: fusion cross section")
        below(axes)
        save(figure, "cross-sections")

        for name, rows, curve, ylabel, title in (
                ("barrier-distribution", t.D, "D", "d²(Eσ)/dE² (mb/MeV)", "barrier distribution"),
                ("log-slope", t.L, "L", "d ln(Eσ)/dE (1/MeV)", "logarithmic slope")):
            figure, axes = pyplot.subplots(figsize=(6.4, 5.4))
            axes.plot(c["E"], c[curve + "_default"], "--", color="#D55E00", lw=1.6, label=default_label)
            axes.plot(c["E"], c[curve + "_fit"], "-", color="#0072B2", lw=1.8, label=fit_label)
            if reference_label:
                axes.plot(c["E"], c[curve + "_reference"], "-.", color="#009E73", lw=1.6, label=reference_label)
            axes.errorbar(rows["E"], rows["value"], yerr=errors(rows["error"]), fmt="o", ms=4, color="black",
                          capsize=2, label=f"{m.name}, ΔE = {t.step:g} MeV")
            if curve == "D":
                axes.axhline(0, color="#555555", lw=0.8)
                # Where D is significant: the points far above the barrier would flatten the structure.
                inside = (c["E"] >= np.min(m.E)) & (c["E"] <= np.max(m.E))
                models = [c[curve + suffix][inside] for suffix in ("_default", "_fit", "_reference")
                          if curve + suffix in c]
                low, high = quantities.significant_range(rows["value"], rows["error"], models)
                hidden = int(np.sum(np.isfinite(rows["value"]) & ((rows["value"] < low) | (rows["value"] > high))))
                axes.set_ylim(low, high)
                if hidden:
                    axes.text(0.01, 0.99, f"{hidden} value{'s' if hidden > 1 else ''} beyond the range shown "
                              "(|D| < 2 δD, or far off the rest); all in barrier-distribution.csv",
                              transform=axes.transAxes, ha="left", va="top", fontsize=7, color="#555555")
            else:
                finite = rows["value"][np.isfinite(rows["value"])]
                if finite.size:
                    axes.set_ylim(0, 1.3 * max(np.max(finite), 0))
            axes.set_xlabel("E$_{c.m.}$ (MeV)")
            axes.set_ylabel(ylabel)
            axes.set_title(f"{m.reaction_text}: {title}")
            below(axes)
            save(figure, name)
    return written


def _write_quasi_elastic(result, out, step, command, figures, reference):
    """The report of a fit to quasi-elastic ratios R = d sigma_qel/d sigma_R:
    data-points.csv (R of the data and the models), qel-barrier-distribution.csv
    (D_qel = -dR/dE of the data at the three points about ``step`` MeV apart
    and of the models at the same points), model-curves.csv, the fit tables,
    report.md and the figures quasi-elastic and qel-barrier-distribution."""
    m, model = result.measurement, result.model
    defaults, best = model.defaults(), result.parameters()
    fits = [("default", defaults), ("fit", best)]
    if reference is not None:
        fits.append(("reference", reference.parameters()))

    def model_of(name):
        return reference.model if name == "reference" else model
    at_points = {name: model_of(name).quasi_elastic(m.E, **p) for name, p in fits}
    D = m.qel_distribution(step)
    D_models = {name: -quantities.slope_at_stencils(D, lambda x, mm=model_of(name), p=p: mm.quasi_elastic(x, **p))
                for name, p in fits}
    spacing = getattr(model, "grid", 0.05)
    low = max(float(np.min(m.E)) - 2 * step, 2 * step + spacing)
    E = np.arange(low, float(np.max(m.E)) + 2 * step, spacing)
    curves = {"E": E}
    for name, p in fits:
        curves["ratio_" + name], curves["D_qel_" + name] = model_of(name).qel_curve(E, step, **p)
    written = []

    def path(name):
        written.append(name)
        return os.path.join(out, name)
    names = [name for name, _ in fits]
    _write_csv(path("data-points.csv"), ["E_MeV", "ratio", "dratio", "dE_MeV", "source"]
               + [f"ratio_{n}" for n in names] + ["in_fit"],
               [(m.E[k], m.sigma[k], m.dsigma[k], m.dE[k], m.source[k]) + tuple(at_points[n][k] for n in names)
                + (bool(result.used[k]),) for k in range(len(m))])
    _write_csv(path("qel-barrier-distribution.csv"),
               ["E_MeV", "D_qel_per_MeV", "dD_qel_per_MeV", "E0", "E1", "E2"] + [f"D_qel_{n}" for n in names],
               [(r["E"], r["value"], r["error"], r["E0"], r["E1"], r["E2"]) + tuple(D_models[n][k] for n in names)
                for k, r in enumerate(D)])
    columns = [f"ratio_{n}" for n in names] + [f"D_qel_{n}" for n in names]
    _write_csv(path("model-curves.csv"), ["E_MeV"] + columns, zip(E, *(curves[c] for c in columns)))
    _write_fit_tables(result, path)
    if figures:
        written += _draw_quasi_elastic(result, reference, m, D, curves, step, out)
    status = "converged" if result.valid else f"**did not converge**: {result.message}"
    lines = [f"# {m.reaction_text}: fit of the {model.label} to quasi-elastic scattering", ""]
    if command:
        lines += [f"Written by `{command}`.", ""]
    lines += [f"Data: `{m.path}` ({m.name}), {len(m)} ratios dσ_qel/dσ_R from {m.E.min():.4g} to "
              f"{m.E.max():.4g} MeV (centre of mass). Errors: {result.error_policy}.", "",
              "The model's ratio: " + ("hifus.cc at 180° (elastic plus every other channel over Rutherford)"
                                       if model.name == "cc" else
                                       "the default model's quasi-elastic function Sigqel (elastic and neutron "
                                       "transfer over Rutherford)") + "; dB shifts it: R(E; dB) = R(E − dB; 0).", "",
              "## Fit", "",
              f"Least squares in {'ln R' if result.space == 'log' else 'R'} over {int(result.used.sum())} points; "
              f"Migrad {status} after {result.nfcn} evaluations: {_fit_line(result)}.", ""]
    if result.chi2_ndof is not None:
        lines += [f"χ²/ν = {result.chi2:.4g}/{result.ndof} = {result.chi2_ndof:.3g}"
                  + (" (errors from the scatter)." if result.error_scale != 1.0 else "."), ""]
    if reference is not None:
        lines += [f"Beside it, the {reference.model.label} fitted to the same points: {_fit_line(reference)}.", ""]
    lines += ["## Quasi-elastic barrier distribution", "",
              f"D_qel = −dR/dE at the middle of three points about ΔE = {step:g} MeV apart (the slope of the "
              "parabola through them), the models' at the same points; "
              f"{len(D)} values in `qel-barrier-distribution.csv`.", ""]
    if figures:
        lines += ["![quasi-elastic ratio](quasi-elastic.png)", "",
                  "![quasi-elastic barrier distribution](qel-barrier-distribution.png)", ""]
    lines += ["## Files", "", "- `data-points.csv`: the ratios and the models' at each energy",
              "- `qel-barrier-distribution.csv`: D_qel of the data with errors, and of the models",
              f"- `model-curves.csv`: R and D_qel of the models on a {spacing:g} MeV grid",
              "- `fit-results.csv`, `fit-correlation.csv`: the parameters and their correlations", ""]
    with open(path("report.md"), "w", encoding="utf-8") as stream:
        stream.write("\n".join(lines))
    return written


def _draw_quasi_elastic(result, reference, m, D, curves, step, out):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as pyplot

    labels = {"default": f"{result.model.label}, {'start' if result.model.name == 'cc' else 'defaults'}",
              "fit": f"{result.model.label}, fit: {_fit_line(result)}"}
    if reference is not None:
        labels["reference"] = f"{reference.model.label}, fit: {_fit_line(reference)}"
    styles = {"default": ("--", "#D55E00"), "fit": ("-", "#0072B2"), "reference": ("-.", "#009E73")}
    written = []
    style = {"font.size": 10, "axes.grid": True, "grid.color": "#dddddd", "pdf.compression": 9}
    with pyplot.rc_context(style):
        for name, key, points, errors, ylabel, title in (
                ("quasi-elastic", "ratio", (m.E, m.sigma), m.dsigma, "dσ$_{qel}$/dσ$_R$", "quasi-elastic ratio"),
                ("qel-barrier-distribution", "D_qel", (D["E"], D["value"]), D["error"], "−dR/dE (1/MeV)",
                 "quasi-elastic barrier distribution")):
            figure, axes = pyplot.subplots(figsize=(6.4, 5.4))
            for which, label in labels.items():
                line, color = styles[which]
                axes.plot(curves["E"], curves[f"{key}_{which}"], line, color=color, lw=1.7, label=label)
            axes.errorbar(*points, yerr=np.where(np.isfinite(errors), errors, 0.0), fmt="o", ms=4, color="black",
                          capsize=2, label=f"{m.name}" + (f", ΔE = {step:g} MeV" if key == "D_qel" else ""))
            axes.set_xlabel("E$_{c.m.}$ (MeV)")
            axes.set_ylabel(ylabel)
            axes.set_title(f"{m.reaction_text}: {title}")
            axes.legend(loc="upper center", bbox_to_anchor=(0.5, -0.14), fontsize=8, frameon=False)
            figure.tight_layout()
            for suffix, extra in (("png", {"dpi": 110}), ("pdf", {"metadata": {"CreationDate": None}})):
                figure.savefig(os.path.join(out, f"{name}.{suffix}"), **extra)
                written.append(f"{name}.{suffix}")
            pyplot.close(figure)
    return written
