"""Energies a request asks for, counted before they are expanded, so that a
range such as 1:1e308:1e-300 is refused at once instead of filling the memory."""

import math
import re

import hifus

# Energies are plain decimal numbers as the program's --energies reads them:
# float() would also take "inf", "nan", "+1", "1_000" and digits of other
# scripts (Arabic-Indic, full-width), which the program refuses.
_ENERGY_NUMBER = re.compile(r"-?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?", re.ASCII)

def _energy_number(text):
    if not _ENERGY_NUMBER.fullmatch(text):
        raise ValueError(f"{text[:40]!r} is not a number")
    return float(text)


def range_count(start, stop, step):
    """How many energies FROM:TO:STEP holds by the programs' one rule
    (hifus.energy_grid_size: TO belongs when within a millionth of a step of
    a point), counted without building them; None when it is not a range of
    finite numbers with FROM <= TO and STEP > 0, and math.inf when the count
    is beyond 10^15 (or beyond any double: 1:1e308:1e-300)."""
    if not all(math.isfinite(v) for v in (start, stop, step)) or step <= 0 or stop < start:
        return None
    count = hifus.energy_grid_size(start, stop, step)
    return int(count) if count < 1e15 else math.inf


def energy_list(text, limit):
    """The energies (MeV) of FROM:TO:STEP or a list separated by commas or
    blanks; ValueError when there are more than `limit` or one is not a
    finite positive number. A range is counted before it is expanded."""
    if ":" in text:
        parts = text.split(":")
        if len(parts) != 3:
            raise ValueError("write FROM:TO:STEP (MeV), e.g. 55:75:1")
        start, stop, step = (_energy_number(part.strip()) for part in parts)
        count = range_count(start, stop, step)
        if count is None:
            raise ValueError("FROM <= TO and STEP > 0, all finite")
        if count > limit:
            shown = "more than 10^15" if count == math.inf else str(count)
            raise ValueError(f"asks for {shown} energies; at most {limit}")
        values = list(hifus.energy_grid(start, stop, step))
    else:
        parts = [part for part in re.split(r"[,\s]+", text) if part]
        if len(parts) > limit:
            raise ValueError(f"{len(parts)} energies; at most {limit}")
        values = [_energy_number(part) for part in parts]
    if not values or not all(math.isfinite(v) and v > 0 for v in values):
        raise ValueError("energies must be finite and positive (MeV)")
    return values


def energy_range(text):
    """(FROM, TO, STEP) of a range the page was given, None for a list; the
    text has passed energy_list."""
    if ":" not in text:
        return None
    return tuple(_energy_number(part.strip()) for part in text.strip().split(":"))
