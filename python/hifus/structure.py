"""Low-lying collective states of nuclei (data/collective-states.csv, which
travels with the package) as the structure arguments of hifus.cc: for the
workbench's coupled-channels fits, the web page's coupled-channels panel,
tools/validate --cc and tools/cc-figure."""

import csv
import os

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "collective-states.csv")
# beta of the table is defined with R = 1.2 A^(1/3).
RADIUS = 1.2
# Rotors: 0+ ... 10+, the band of published calculations for heavy deformed targets.
LEVELS = 6


def read_table(path=TABLE):
    """{"154Sm": [row, ...]} with energy_MeV, beta, lambda as numbers."""
    states = {}
    with open(path, encoding="utf-8") as file:
        rows = csv.DictReader(line for line in file if not line.startswith("#"))
        for row in rows:
            row["energy_MeV"], row["beta"], row["lambda"] = float(row["energy_MeV"]), float(row["beta"]), int(row["lambda"])
            states.setdefault(row["nucleus"], []).append(row)
    return states


def nucleus_name(A, Z, symbols):
    return f"{int(A)}{symbols[int(Z) - 1]}"


def structure(rows):
    """hifus.cc's dict of one nucleus from its rows."""
    if rows[0]["mode"] == "rotation":
        band = {"e2": rows[0]["energy_MeV"], "levels": LEVELS}
        for row in rows:
            band["beta2" if row["lambda"] == 2 else "beta4"] = row["beta"]
        return {"radius": RADIUS, "rotation": band}
    return {"radius": RADIUS, "vibration": [{"energy": row["energy_MeV"], "beta": row["beta"],
                                             "lambda": row["lambda"], "phonons": 1} for row in rows]}


def cc_arguments(reaction, symbols, states):
    """projectile and target of hifus.cc for (A1, Z1, A2, Z2), None when the
    target is not in the table; a projectile not in it is inert."""
    A1, Z1, A2, Z2 = reaction
    target = states.get(nucleus_name(A2, Z2, symbols))
    if target is None:
        return None
    arguments = {"target": structure(target)}
    projectile = states.get(nucleus_name(A1, Z1, symbols))
    if projectile is not None:
        arguments["projectile"] = structure(projectile)
    return arguments


def reaction_name(reaction, symbols):
    A1, Z1, A2, Z2 = reaction
    return f"{nucleus_name(A1, Z1, symbols)} + {nucleus_name(A2, Z2, symbols)}"
