"""The command line of tools/validate: reads the measurements, computes every reaction, compares and writes the
report (the usage text is tools/validate's docstring)."""

import argparse
import math
import os
import subprocess
import sys

from . import base, cc
from .base import DEFAULT_DATA, DEFAULT_OUT, ROOT, ValidationError, display_path, reaction_text
from .compare import (BARRIER_COLUMNS, BARRIER_MODELS, CHARGE_PRODUCTS, EXCITATION_COLUMNS, barrier_rows,
                      charge_product, compare_points, deviation_summary, excitation_summary, pooled_summary)
from .compute import compute_all
from .fits import run_fits
from .inputs import measured_reactions, read_data_folder
from .report import draw_figures, write_csv, write_report, write_rows


def mass_table(name):
    """The path of --masses: a bundled table by name (hifus.BUNDLED_TABLES; None for hifus's default) or a
    file."""
    name = name or base.hifus.DEFAULT_TABLE
    if name in base.hifus.BUNDLED_TABLES:
        masses = os.path.join(ROOT, "data", base.hifus.BUNDLED_TABLES[name])
    else:
        masses = os.path.abspath(name)
    if not os.path.isfile(masses):
        raise ValidationError(f"{name}: no such mass table")
    return masses


def run(arguments):
    systems = read_data_folder(arguments.data)
    masses = mass_table(arguments.masses)
    reactions = measured_reactions()
    wanted = list(dict.fromkeys(reactions + [system["reaction"] for system in systems]))
    results = compute_all(wanted, arguments.hifus_scan, masses)

    barrier_table = barrier_rows(reactions, results)
    barrier_summary = [deviation_summary(barrier_table, model) for model, _ in BARRIER_MODELS]
    points, excitation_rows = [], []
    for system in systems:
        result = results[system["reaction"]]
        system_points = compare_points(system, result)
        points += system_points
        excitation_rows.append(excitation_summary(system, result, system_points))
    kinds = sorted({row["kind"] for row in excitation_rows})
    names = [row["system"] for row in excitation_rows]
    pooled = [("all", pooled_summary(excitation_rows, points, set(names)))]
    pooled += [(kind, pooled_summary(excitation_rows, points,
                                     {row["system"] for row in excitation_rows if row["kind"] == kind}))
               for kind in kinds] if len(kinds) > 1 else []
    for low, high in CHARGE_PRODUCTS:
        chosen = {system["name"] for system in systems if low <= charge_product(system["reaction"]) < high}
        if chosen:
            label = f"Z1·Z2 ≥ {low}" if high == math.inf else f"Z1·Z2 {low}–{high}" if low else f"Z1·Z2 < {high}"
            pooled.append((label, pooled_summary(excitation_rows, points, chosen)))

    out = arguments.out
    os.makedirs(out, exist_ok=True)
    write_csv(os.path.join(out, "barriers.csv"), BARRIER_COLUMNS, barrier_table,
              {"A1": -6, "Z1": -6, "A2": -6, "Z2": -6})
    write_csv(os.path.join(out, "barrier-summary.csv"),
              ["model", "n", "bias_MeV", "rms_MeV", "max_dev_MeV", "max_dev_reaction", "bias_pct", "rms_pct",
               "max_dev_pct", "max_pct_reaction"], barrier_summary)
    write_csv(os.path.join(out, "excitation-points.csv"),
              ["system", "Ecm_MeV", "sigma_mb", "dsigma_mb", "source", "E_over_Bm", "region", "Sigfus",
               "Sigfus_g1", "ratio", "ratio_g1", "status"], points,
              {"sigma_mb": -6, "dsigma_mb": -6, "Sigfus": -6, "Sigfus_g1": -6, "ratio": -6, "ratio_g1": -6})
    write_csv(os.path.join(out, "excitation-summary.csv"), EXCITATION_COLUMNS, excitation_rows)
    warnings = [(reaction_text(reaction), line) for reaction in wanted for line in results[reaction]["warnings"]]
    context = {"data": display_path(arguments.data), "masses": display_path(masses), "systems": systems,
               "barrier_rows": barrier_table, "barrier_summary": barrier_summary,
               "excitation_rows": excitation_rows, "pooled": pooled, "warnings": warnings,
               "figures": not arguments.no_figures}
    if arguments.cc:
        # The measured mean barriers as hifus's table writes them, from the runs that carry them.
        barriers = {reaction: cc.as_tabled(results[reaction]["values"]["Bmean_exp"]) for reaction in reactions}
        context["cc"] = cc.agreement(systems, [None], barriers, masses=masses,
                                     progress=lambda line: print(f"validate --cc: {line}", file=sys.stderr))
        write_rows(os.path.join(out, "cc-points.csv"), context["cc"]["rows"])
    if context["figures"]:
        draw_figures(os.path.join(out, "figures"), context, results)
    write_report(os.path.join(out, "report.md"), context)
    print(f"validate: {len(reactions)} barriers, {len(systems)} excitation functions; report in "
          f"{os.path.join(out, 'report.md')}", file=sys.stderr)
    if arguments.fit:
        run_fits(arguments, masses)


def build_hifus():
    build = os.path.join(ROOT, "build")
    commands = [[os.path.join(ROOT, "tools", "install-deps")]]
    if not os.path.isfile(os.path.join(build, "CMakeCache.txt")):
        commands.append(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release"])
    commands.append(["cmake", "--build", build, "-j", str(os.cpu_count() or 2), "--target", "hifus-scan",
                     "hifus_python_core", "hifus_python_cc"])
    for command in commands:
        if subprocess.run(command, stdout=sys.stderr, stdin=subprocess.DEVNULL).returncode != 0:
            raise ValidationError(f"building hifus-scan and the Python module failed: {' '.join(command)}")
    return os.path.join(build, "hifus-scan")


def main(argv=None, usage=""):
    parser = argparse.ArgumentParser(prog="validate", usage=usage)
    parser.add_argument("--data", default=DEFAULT_DATA)
    parser.add_argument("--out", default=DEFAULT_OUT)
    parser.add_argument("--hifus")
    parser.add_argument("--masses")
    parser.add_argument("--no-figures", action="store_true")
    parser.add_argument("--fit", action="store_true")
    parser.add_argument("--cc", action="store_true")
    arguments = parser.parse_args(argv)
    try:
        if arguments.hifus is None:
            arguments.hifus_scan = build_hifus()
        else:
            # hifus-scan is built beside hifus.
            arguments.hifus_scan = os.path.join(os.path.dirname(os.path.abspath(arguments.hifus)), "hifus-scan")
            if not os.access(arguments.hifus_scan, os.X_OK):
                raise ValidationError(f"{arguments.hifus_scan}: no executable hifus-scan beside {arguments.hifus}")
        base.load_package(os.path.dirname(os.path.abspath(arguments.hifus_scan)))
        run(arguments)
    except ValidationError as error:
        print(f"validate: {error}", file=sys.stderr)
        return 1
    except OSError as error:
        print(f"validate: {error.filename or ''}: {error.strerror}", file=sys.stderr)
        return 1
    return 0

