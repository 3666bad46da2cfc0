"""What a posterior is written as: posterior.json, posterior.md, the pair plot
(corner.png|pdf), the bands of sigma, D and <l> (bands.png|pdf, bands.csv)."""

import csv
import os

import numpy as np

from .posterior import TAU_FACTOR, TAU_STABLE, write_json


def _levels(h, fractions):
    """Heights of a 2-D histogram that enclose the given fractions of its mass."""
    flat = np.sort(h.ravel())[::-1]
    cumulative = np.cumsum(flat)
    cumulative /= cumulative[-1]
    return [flat[min(np.searchsorted(cumulative, f), len(flat) - 1)] for f in fractions]


def corner(result, paths):
    """Pairs of parameters: histograms on the diagonal, the 68 % and 95 %
    regions of each pair below it (2-D histogram contours), the maximum of the
    posterior marked."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    names, x = result.names, result.samples
    n = len(names)
    size = 1.9 * n + 0.6
    fig, axes = plt.subplots(n, n, figsize=(size, size), squeeze=False)
    labels = [f"{name} ({result.units[name]})" if result.units.get(name) else name for name in names]
    ranges = [(np.quantile(x[:, k], 0.002), np.quantile(x[:, k], 0.998)) for k in range(n)]
    for i in range(n):
        for j in range(n):
            ax = axes[i, j]
            if j > i:
                ax.axis("off")
                continue
            if i == j:
                ax.hist(x[:, i], bins=40, range=ranges[i], histtype="step", color="C0", density=True)
                s = result.summary[names[i]]
                for v, style in ((s["median"], "-"), (s["lo68"], "--"), (s["hi68"], "--")):
                    ax.axvline(v, color="C0", ls=style, lw=0.8)
                ax.axvline(result.maximum[names[i]], color="C3", lw=0.8)
                ax.set_yticks([])
                ax.set_title(f"{names[i]} = {s['median']:.4g}$^{{+{s['hi68'] - s['median']:.2g}}}"
                             f"_{{-{s['median'] - s['lo68']:.2g}}}$", fontsize=8)
            else:
                h, xe, ye = np.histogram2d(x[:, j], x[:, i], bins=30, range=[ranges[j], ranges[i]])
                levels = sorted(set(_levels(h, [0.95, 0.68])))
                ax.plot(x[:, j], x[:, i], ",", color="0.6", alpha=0.3, rasterized=True)
                if len(levels) == 2 and levels[0] < levels[1]:
                    ax.contour(0.5 * (xe[1:] + xe[:-1]), 0.5 * (ye[1:] + ye[:-1]), h.T, levels=levels + [h.max() + 1],
                               colors=["C0", "C0"], linewidths=[0.8, 1.2])
                ax.plot(result.maximum[names[j]], result.maximum[names[i]], "+", color="C3")
                ax.set_xlim(ranges[j])
                ax.set_ylim(ranges[i])
            if i == n - 1:
                ax.set_xlabel(labels[j], fontsize=8)
            else:
                ax.set_xticklabels([])
            if j == 0 and i > 0:
                ax.set_ylabel(labels[i], fontsize=8)
            elif j > 0:
                ax.set_yticklabels([])
            ax.tick_params(labelsize=7)
    fig.suptitle(f"{result.measurements[0].reaction_text}, {result.model.label}: posterior "
                 "(68 %, 95 %; + maximum)", fontsize=9)
    fig.tight_layout()
    for path in paths:
        fig.savefig(path, dpi=110)
    plt.close(fig)


def bands(result, paths):
    """sigma (log scale), D and the third curve (<l> or L) with their 68 % and
    95 % bands over the posterior draws, and the data."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    b = result.bands
    E, q = b["E"], b["quantiles"]
    third = {"mean_l": ("<l> (hbar)", "mean angular momentum"),
             "L": ("L = d ln(E sigma)/dE (1/MeV)", "log slope")}[b["third"]]
    fig, axes = plt.subplots(3, 1, figsize=(6.4, 9.0), sharex=True)
    titles = ("sigma (mb)", "D = d2(E sigma)/dE2 (mb/MeV)", third[0])
    for k, ax in enumerate(axes):
        ax.fill_between(E, q[0, k], q[4, k], color="C0", alpha=0.2, lw=0, label="95 %")
        ax.fill_between(E, q[1, k], q[3, k], color="C0", alpha=0.45, lw=0, label="68 %")
        ax.plot(E, q[2, k], color="C0", lw=1, label="median")
        ax.set_ylabel(titles[k])
    for s, measurement in enumerate(result.measurements):
        m = measurement
        style = {"fmt": "os^v"[s % 4], "ms": 3.5, "color": f"C{s + 1}", "lw": 0.8}
        axes[0].errorbar(m.E, m.sigma, yerr=_bars(np.where(m.has_errors, m.dsigma, np.nan)), label=m.name, **style)
        D = m.barrier_distribution(step=result.curve_step)
        if len(D["E"]):
            axes[1].errorbar(D["E"], D["value"], yerr=_bars(D["error"]), **style)
        if b["third"] == "L":
            L = m.log_slope(step=result.curve_step)
            if len(L["E"]):
                axes[2].errorbar(L["E"], L["value"], yerr=_bars(L["error"]), **style)
    axes[0].set_yscale("log")
    axes[0].legend(fontsize=7)
    axes[-1].set_xlabel("E (MeV, c.m.)")
    fig.suptitle(f"{result.measurements[0].reaction_text}, {result.model.label}: bands over "
                 f"{len(result.drawn)} posterior draws (full model)", fontsize=9)
    fig.tight_layout()
    for path in paths:
        fig.savefig(path, dpi=110)
    plt.close(fig)


def _bars(errors):
    errors = np.asarray(errors, dtype=np.float64)
    return np.nan_to_num(errors) if np.any(np.isfinite(errors)) else None


def write_bands_csv(result, path):
    b = result.bands
    names = ["sigma_mb", "D_mb_per_MeV", "mean_l_hbar" if b["third"] == "mean_l" else "L_per_MeV"]
    with open(path, "w", newline="", encoding="utf-8") as stream:
        w = csv.writer(stream)
        w.writerow(["E_MeV"] + [f"{n}_{q}" for n in names for q in ("lo95", "lo68", "median", "hi68", "hi95")])
        for i, E in enumerate(b["E"]):
            w.writerow([f"{E:.4f}"] + [f"{b['quantiles'][j, k, i]:.6g}" for k in range(3) for j in range(5)])


def _g(v, digits=4):
    return "n/a" if v is None or not np.isfinite(v) else f"{v:.{digits}g}"


def markdown(result, command=None, reference=None):
    """posterior.md: priors, sampler, convergence, the posterior beside the
    maximum with its Hesse errors (and a fit's), the emulator and its checks."""
    r = result
    lines = [f"# Posterior: {r.measurements[0].reaction_text}, {r.model.label}", ""]
    if command:
        lines += [f"    {command}", ""]
    lines += ["Data: " + "; ".join(f"{s.name} ({len(s.E)} points, errors {s.policy})" for s in r.problem.sets),
              f"Likelihood in {'ln sigma' if r.space == 'log' else 'sigma'}; held fixed: "
              + (", ".join(f"{k} = {v:.5g}" for k, v in r.problem.held.items() if k not in r.names) or "none"), ""]
    lines += ["## Priors", "", "| parameter | prior |", "|---|---|"]
    lines += [f"| {n} | {r.priors[n].describe(r.units.get(n, ''))} |" for n in r.names]
    conv = {True: "converged", False: "NOT converged", None: "fixed number of steps"}[r.converged]
    lines += ["", "## Sampler", "",
              f"emcee ensemble sampler, {r.walkers} walkers × {r.steps} steps ({conv}: rule steps > "
              f"{TAU_FACTOR} τ and τ stable to {100 * TAU_STABLE:g} %), burn-in {r.burn} steps dropped, "
              f"thinned by {r.thin}: {len(r.samples)} samples. Acceptance fraction {r.acceptance:.3f} "
              f"(walkers {min(r.acceptance_walkers):.2f}–{max(r.acceptance_walkers):.2f}). "
              f"Seed {r.seed}, {r.pool} process(es).", "",
              f"Evaluations: {r.evaluations['sampler']} by the sampler (this run: {r.evaluations['this_run_emulated']} "
              f"by the emulator, {r.evaluations['this_run_full']} by the full model), "
              f"{r.evaluations['maximum']} for the maximum, {r.evaluations['emulator_training']} to train the "
              f"emulator, {r.evaluations['checks_and_bands']} for the check and the bands. "
              f"Wall time {r.wall_seconds:.1f} s (sampling {r.sampler_seconds:.1f} s).", ""]
    lines += ["## Parameters", "",
              "| parameter | median | 68 % | 95 % | τ (steps) | maximum ± Hesse |"
              + (" fit ± Hesse |" if reference else ""),
              "|---|---|---|---|---|---|" + ("---|" if reference else "")]
    for n in r.names:
        s = r.summary[n]
        row = (f"| {n} | {_g(s['median'])} | {_g(s['lo68'])} … {_g(s['hi68'])} | {_g(s['lo95'])} … {_g(s['hi95'])} "
               f"| {s['tau']:.1f} | {_g(r.maximum[n])} ± {_g(r.maximum_errors[n], 2)} |")
        if reference:
            if n in reference.values:
                row += f" {_g(reference.values[n])} ± {_g(reference.errors[n], 2)} |"
            else:
                row += " |"
        lines.append(row)
    lines += ["", comparison(r, reference), ""]
    em = r.emulator or {}
    if em.get("used") or em.get("rounds"):
        pilots = em.get("pilots") or []
        if pilots:
            where = (f"±{em['half_width']:g} standard deviations of a pilot chain about its median, along the "
                     "axes of its covariance")
            shaped = (" The box is shaped by pilot chains on the emulator alone (" + "; ".join(
                f"{p['walkers']} walkers × {p['steps']} steps, {100 * p['outside_box']:.2g} % of the second half "
                "outside the box" for p in pilots) + "); the last one's end starts the walkers.")
        else:
            where = f"±{em['half_width']:g} Hesse errors about the maximum along the axes of its covariance"
            shaped = ""
        lines += ["## Emulator", "",
                  "A cubic radial-basis interpolant of ln σ at the data's energies over the box of "
                  f"{where} "
                  "(within the priors; it reaches "
                  + ", ".join(f"{n} {lo:.4g}…{hi:.4g}" for n, (lo, hi) in em["box"].items())
                  + f"), from {em['training_points']} "
                  f"full runs. Error |σ_emulated/σ_full − 1| (largest over the energies) at "
                  f"{em['check_points']} fresh points of the box: median {100 * em['error_median']:.3g} %, "
                  f"90 % below {100 * em['error_p90']:.3g} %, largest {100 * em['error_max']:.3g} % "
                  f"(tolerance {100 * em['tolerance']:g} %; {'met, used' if em['used'] else 'NOT met, not used'}). "
                  f"Time per evaluation: full model {1e3 * em.get('full_seconds_single', float('nan')):.3g} ms, "
                  f"emulator {1e6 * em['emulator_seconds_per_point']:.3g} µs: {em.get('speed_ratio', 0):.0f}× "
                  "cheaper. Outside the box the full model is used." + shaped, ""]
    if r.check:
        c = r.check
        lines += [f"Check at {c['draws']} random posterior samples ({c['inside_box']} inside the box), against the "
                  f"full model: median error {_pct(c['error_median'])}, largest {_pct(c['error_max'])}.", ""]
    lines += ["## Figures", "", "![pairs](corner.png)", "", "![bands](bands.png)", "",
              f"Bands: the 68 % and 95 % range of the model's σ, D and "
              f"{'⟨l⟩' if r.bands and r.bands['third'] == 'mean_l' else 'L'} over {len(r.drawn)} posterior "
              "samples, "
              "each computed by the full model (the spread of the model, without the data's noise).", ""]
    return "\n".join(lines)


def _pct(v):
    return "n/a" if v is None else f"{100 * v:.3g} %"


def comparison(r, reference=None):
    """One paragraph: how the 68 % intervals compare with the Hesse errors."""
    parts = []
    for n in r.names:
        s = r.summary[n]
        half = 0.5 * (s["hi68"] - s["lo68"])
        base = reference.errors.get(n) if reference is not None and n in reference.errors else r.maximum_errors[n]
        if not (base and np.isfinite(base)):
            continue
        lo, hi = s["median"] - s["lo68"], s["hi68"] - s["median"]
        skew = "" if abs(hi - lo) < 0.2 * max(hi, lo) else f", asymmetric (−{lo:.2g}/+{hi:.2g})"
        parts.append(f"{n} {half / base:.2f}×{skew}")
    if not parts:
        return ""
    against = "the fit's Hesse errors" if reference is not None else "the Hesse errors at the maximum"
    return ("Half-width of the 68 % interval against " + against + ": " + "; ".join(parts) + ". "
            "The posterior marginalises over the other parameters and, for data without errors, over the "
            "relative error itself; Hesse errors are the curvature at one point.")


def write(result, out, command=None, reference=None, figures=True):
    """posterior.json, posterior.md, bands.csv and the figures into ``out``."""
    os.makedirs(out, exist_ok=True)
    write_json(result, os.path.join(out, "posterior.json"))
    if result.bands is not None:
        write_bands_csv(result, os.path.join(out, "bands.csv"))
    if figures:
        corner(result, [os.path.join(out, "corner.png"), os.path.join(out, "corner.pdf")])
        if result.bands is not None:
            bands(result, [os.path.join(out, "bands.png"), os.path.join(out, "bands.pdf")])
    with open(os.path.join(out, "posterior.md"), "w", encoding="utf-8") as stream:
        stream.write(markdown(result, command, reference))
