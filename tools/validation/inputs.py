"""The measured excitation functions: every *.csv of a folder in the layout of validation/README.md, read by the
hifus package's one reader of measured tables (hifus.Measurement.parse)."""

import math
import os

from . import base
from .base import ValidationError


def measured_reactions():
    """The reactions of hifus's table of measured barriers, in its order (the values themselves come from the
    run)."""
    return [tuple(float(value) for value in reaction) for reaction in base.hifus.MEASURED_REACTIONS]


def read_data_file(path):
    """One measured file by the package's reader of measured tables (hifus.Measurement), which must find it in
    the validation layout (heading Ecm_MeV,sigma_mb,dsigma_mb[,source], a '# reaction:' line)."""
    try:
        m = base.hifus.Measurement.load(path)
    except base.hifus.HifusError as error:
        raise ValidationError(str(error)) from None
    if m.layout != "validation":
        raise ValidationError(f"{path}: expected the heading Ecm_MeV,sigma_mb,dsigma_mb[,source]")
    points = [(float(E), float(sigma), None if math.isnan(error) else float(error), source)
              for E, sigma, error, source in zip(m.E, m.sigma, m.dsigma, m.source)]
    return {"name": m.name, "file": os.path.basename(path), "reaction": m.reaction, "provenance": m.provenance,
            "kind": m.kind, "points": points}


def read_data_folder(folder):
    if not os.path.isdir(folder):
        raise ValidationError(f"{folder}: no such folder")
    paths = sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.lower().endswith(".csv"))
    if not paths:
        raise ValidationError(f"{folder}: no .csv data file")
    systems = [read_data_file(path) for path in paths]
    seen = {}
    for system in systems:
        if system["name"] in seen:
            raise ValidationError(f"{folder}: {seen[system['name']]} and {system['file']} name the same system")
        seen[system["name"]] = system["file"]
    return systems
