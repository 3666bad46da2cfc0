"""Energies a request asks for, read by the programs' one grammar
(hifus.parse_energies: FROM:TO:STEP or a list, MeV) and held to the page's
own limit. A range is counted by the programs' one rule
(hifus.energy_grid_size) before it is expanded, so that 1:1e308:1e-300 is
refused at once instead of filling the memory."""

import math

import hifus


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


def _range_numbers(text):
    """FROM, TO, STEP of a range for counting it, or None when they are not
    three numbers (the grammar then says what is wrong)."""
    parts = text.split(":")
    if len(parts) != 3:
        return None
    try:
        return tuple(float(part) for part in parts)
    except ValueError:
        return None


def energy_list(text, limit):
    """The energies (MeV) of FROM:TO:STEP or of a list separated by commas or
    blanks, exactly as hifus --energies reads them; ValueError (the message
    names the text) when the grammar refuses them or there are more than
    `limit`. A range is counted before it is expanded. @FILE, which the
    programs read from their own disk, is refused: the page reads no files."""
    text = text.strip()
    shown = f"energies {text[:40]!r}"
    if text.startswith("@"):
        raise ValueError(f"{shown}: the page reads no files; type a range FROM:TO:STEP or a list")
    numbers = _range_numbers(text) if ":" in text else None
    count = None if numbers is None else range_count(*numbers)
    if count is not None and count > limit:
        asked = "more than 10^15" if count == math.inf else str(count)
        raise ValueError(f"{shown}: asks for {asked} energies; at most {limit}")
    try:
        values = hifus.parse_energies(text)
    except hifus.HifusError as error:  # "--energies '...': why", as the programs say it
        message = str(error)
        raise ValueError("energies" + message[len("--energies"):] if message.startswith("--energies ")
                         else f"{shown}: {message}") from None
    if len(values) > limit:
        raise ValueError(f"{shown}: {len(values)} energies; at most {limit}")
    return values


def energy_range(text):
    """(FROM, TO, STEP) of a range the page was given, None for a list; the
    text has passed energy_list, so that each number is the double the
    grammar read (both read a decimal number to the nearest double)."""
    return _range_numbers(text.strip()) if ":" in text else None
