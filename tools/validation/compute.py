"""Every reaction in one run of hifus-scan (on all cores, the mass table read once), read back from the files it
writes for each reaction by the hifus package's reader (hifus.read: the values at full precision from the
summary, the tables as printed).

The one place that knows how hifus reports a reaction: everything else sees a reaction only as the dict
`compute_all` returns. To take the values from the Python module instead, change this module alone."""

import csv
import os
import subprocess
import tempfile

from . import base
from .base import ValidationError, reaction_text


def compute_all(reactions, scan, masses):
    """Every reaction in one run of hifus-scan (on all cores, the mass table read once): for each, {"values":
    every field of hifus.FIELDS the run has, by name, "xsec": rows (E, Sigfus, Sigfus(gamma=1), Sigel,
    Sigqel), "potential": rows (r, Vprox, Vmws, Vbass), "warnings": the run's warnings}."""
    with tempfile.TemporaryDirectory(prefix="hifus-validate-") as work:
        listing = os.path.join(work, "reactions.txt")
        with open(listing, "w") as file:
            file.writelines(reaction_text(reaction, plain=True) + "\n" for reaction in reactions)
        files, table = os.path.join(work, "files"), os.path.join(work, "scan.csv")
        result = subprocess.run([scan, "--masses", masses, "--files", files, "-o", table, listing],
                                capture_output=True, text=True, timeout=3600, stdin=subprocess.DEVNULL)
        rows = []
        if os.path.exists(table):
            with open(table, newline="") as file:
                rows = list(csv.DictReader(file))
        if result.returncode not in (0, 1) or len(rows) != len(reactions):
            message = result.stderr.strip().splitlines()[-1:] or [f"exit status {result.returncode}"]
            raise ValidationError(f"hifus-scan failed: {message[0]}")
        results = {}
        for reaction, row in zip(reactions, rows):
            if row["status"] == "error":
                raise ValidationError(f"hifus-scan on {reaction_text(reaction)}: {row['error']}")
            folder = os.path.join(files, f"{row['A1']}_{row['Z1']}_{row['A2']}_{row['Z2']}")
            try:
                run = base.hifus.read(folder)
            except (OSError, ValueError) as error:
                raise ValidationError(f"the files of {reaction_text(reaction)}: {error}") from None
            values = {field.name: getattr(run, field.name) for field in base.hifus.FIELDS
                      if getattr(run, field.name) is not None}
            results[reaction] = {
                "values": values,
                "xsec": [tuple(r) for r in run.xsec.tolist()],
                "potential": [tuple(r) for r in run.potential.tolist()],
                "warnings": run.warnings,
            }
    return results
