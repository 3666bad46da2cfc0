"""Measured excitation functions for the page: the user's uploaded table and
the validation set shipped with hifus, read into memory, and the barrier
distribution the data imply."""

import csv
import math
import os
import re

class DataError(ValueError):
    """A table that cannot be read: the message names the line."""


def parse_table(text, name="data"):
    """Points (E in MeV c.m., sigma in mb, its error in mb or None) of a
    measured excitation function, sorted by energy.

    Accepts the validation set's CSV (comment lines with '#', an optional
    '# reaction: A1 Z1 A2 Z2', the heading Ecm_MeV,sigma_mb,dsigma_mb[,source])
    and plain tables of two or three columns separated by blanks, commas,
    semicolons or tabs. A line '# kind: qel' says the second column is the
    quasi-elastic cross section over Rutherford's (no unit). Returns {"name",
    "reaction" (four floats or None), "provenance" (comment lines naming a
    source), "kind" ("fusion" or "qel"), "points"}.
    """
    reaction, provenance, points, heading_seen = None, [], [], False
    kind = "fusion"
    for number, line in enumerate(text.splitlines(), start=1):
        stripped = line.strip().lstrip("\ufeff")
        if not stripped:
            continue
        where = f"{name}: line {number}"
        if stripped.startswith("#"):
            comment = stripped[1:].strip()
            match = re.match(r"reaction:\s*(.*)$", comment)
            if match:
                try:
                    values = tuple(float(v) for v in match.group(1).replace(",", " ").split())
                except ValueError:
                    values = ()
                if len(values) != 4 or not all(math.isfinite(v) and v >= 1 for v in values):
                    raise DataError(f"{where}: the reaction is not four numbers A1 Z1 A2 Z2")
                reaction = values
            elif re.match(r"kind\s*:", comment):
                kind = comment.split(":", 1)[1].strip().lower()
                if kind not in ("qel", "fusion"):
                    raise DataError(f"{where}: kind {kind!r}: 'qel' (quasi-elastic over Rutherford) or 'fusion'")
            elif re.match(r"[A-Z]\d{7}:", comment):
                provenance.append(comment)
            continue
        if "," in stripped:
            fields = [field.strip() for field in next(csv.reader([stripped]))]
        else:
            fields = stripped.replace(";", " ").split()
        if not points and not heading_seen and not _numeric(fields[0]):
            heading_seen = True  # the validation set's Ecm_MeV,sigma_mb,... or one of the user's own
            continue
        if len(fields) < 2:
            raise DataError(f"{where}: expected an energy and a cross section, found {stripped[:40]!r}")
        try:
            energy, sigma = float(fields[0]), float(fields[1])
            error = float(fields[2]) if len(fields) > 2 and fields[2] else None
        except ValueError:
            raise DataError(f"{where}: not a number in {stripped[:40]!r}") from None
        if not (math.isfinite(energy) and energy > 0) or not (math.isfinite(sigma) and sigma >= 0) \
                or (error is not None and not (math.isfinite(error) and error >= 0)):
            raise DataError(f"{where}: energies must be above 0, cross sections and errors not below 0")
        points.append((energy, sigma, error))
    if not points:
        raise DataError(f"{name}: no measured point (expected rows of E_cm in MeV, sigma in mb[, error in mb])")
    points.sort(key=lambda point: point[0])
    return {"name": name, "reaction": reaction, "provenance": provenance, "kind": kind, "points": points}


def _numeric(text):
    try:
        float(text)
        return True
    except ValueError:
        return False


def barrier_distribution(points):
    """d^2(E sigma)/dE^2 (mb/MeV) at each point with a neighbour on either side:
    the second derivative of the parabola through the three points, which
    for uneven steps h1, h2 is 2 [(f2 - f1)/h2 - (f1 - f0)/h1] / (h1 + h2)
    with f = E sigma. Points at the same energy are averaged first. Divided
    by pi R^2 it is the barrier distribution D(E) of the classical picture."""
    merged = {}
    for energy, sigma, _ in points:
        merged.setdefault(energy, []).append(sigma)
    rows = sorted((energy, energy * sum(sigmas) / len(sigmas)) for energy, sigmas in merged.items())
    result = []
    for (e0, f0), (e1, f1), (e2, f2) in zip(rows, rows[1:], rows[2:]):
        h1, h2 = e1 - e0, e2 - e1
        result.append((e1, 2.0 * ((f2 - f1) / h2 - (f1 - f0) / h1) / (h1 + h2)))
    return result


def qel_distribution(points):
    """D_qel = -dR/dE (1/MeV) of quasi-elastic ratios R at each point with a
    neighbour on either side: minus the slope there of the parabola through
    the three points, -[h1 (R2 - R1)/h2 + h2 (R1 - R0)/h1]/(h1 + h2)."""
    merged = {}
    for energy, ratio, _ in points:
        merged.setdefault(energy, []).append(ratio)
    rows = sorted((energy, sum(values) / len(values)) for energy, values in merged.items())
    result = []
    for (e0, f0), (e1, f1), (e2, f2) in zip(rows, rows[1:], rows[2:]):
        h1, h2 = e1 - e0, e2 - e1
        result.append((e1, -(h1 * (f2 - f1) / h2 + h2 * (f1 - f0) / h1) / (h1 + h2)))
    return result


def load_measured_sets(folder):
    """Every *.csv of the validation set in `folder`, read once at start:
    {(A1, Z1, A2, Z2): set}, each set as parse_table gives it with its file
    name (without .csv) as name. A missing folder gives none."""
    sets = {}
    if not folder or not os.path.isdir(folder):
        return sets
    for file_name in sorted(os.listdir(folder)):
        if not file_name.endswith(".csv"):
            continue
        with open(os.path.join(folder, file_name), encoding="utf-8") as file:
            table = parse_table(file.read(), file_name[:-len(".csv")])
        if table["reaction"] is not None:
            sets[table["reaction"]] = table
    return sets
