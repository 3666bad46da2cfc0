"""hifus.run, hifus.scan and hifus.scan_iter: reactions computed by the same
C++ as the program, one at a time or many in parallel."""

import itertools
import numbers
import os

import numpy as np

from ._core import compute, parse_reaction as parse_words, scan as scan_core
from .errors import HifusError
from .masses import mass_table
from .reactions import parse_reaction, reaction_from_numbers, real
from .results import Result

__all__ = ["run", "scan", "scan_iter"]


def _gamma(gamma):
    if gamma is None:
        return None
    value = real(gamma, "gamma")
    if not np.isfinite(value) or value <= 0:
        raise HifusError(f"gamma = {gamma!r} must be a finite positive number")
    return value


def _jobs(jobs):
    if jobs is None:
        return min(os.cpu_count() or 1, 1024)
    if isinstance(jobs, bool) or not isinstance(jobs, numbers.Integral):
        raise TypeError(f"jobs must be an integer or None, not {type(jobs).__name__}")
    if jobs < 1:
        raise HifusError(f"jobs = {jobs} must be at least 1")
    return min(int(jobs), 1024)


def run(A1, Z1=None, A2=None, Z2=None, masses=None, gamma=None):
    """Computes one reaction as the hifus program does, without files.

    The reaction is four numbers, or text read as the program reads its
    arguments: run("16O+208Pb"), run("16O", "208Pb"), run("16 8 208 82")
    (element symbols in any case; p, d, t, a for 1H, 2H, 3H, 4He).

    A1, Z1  projectile mass and charge numbers (non-integer values are used as
            they are, as the program uses typed ones)
    A2, Z2  target mass and charge numbers
    masses  None for the default table, the bundled 1995 evaluation (the
            program's default); "ame1995" or "ame2020" for a bundled table by
            name (ame2020 is recommended for new work); any other str or a
            path-like for a table in that format; or a hifus.MassTable loaded
            once and reused
    gamma   None lets the reference-system rule choose the width of D_1, as
            the program does; a number overrides it (to fit it to data)

    Returns a hifus.Result (see help(hifus.Result) for the fields and units).

    Raises hifus.HifusError (a ValueError) with the program's message for
    input that is not a reaction, TypeError for arguments of the wrong type,
    FileNotFoundError or hifus.MassTableError for a table that is missing or
    malformed. The energy rows use every core; the GIL is released meanwhile.
    """
    words = [A1] if Z1 is None else [A1, Z1]
    if A2 is None and Z2 is None and all(isinstance(w, str) for w in words):
        A1, Z1, A2, Z2 = parse_words(words)
    else:
        A1, Z1, A2, Z2 = reaction_from_numbers((A1, Z1, A2, Z2))
    gamma = _gamma(gamma)
    table = mass_table(masses).core
    return Result.from_core(compute(A1, Z1, A2, Z2, table, gamma))


def scan(reactions, masses=None, jobs=None, gamma=None):
    """Computes many reactions in parallel; returns their Results in input order.

    Every Result is held until the list is returned (about 90 kB each): for
    thousands of reactions use scan_iter, whose memory stays flat.

    reactions  an iterable of (A1, Z1, A2, Z2) tuples and strings: two
               nuclides ("16O+208Pb", "16O 208Pb"; p, d, t, a for 1H, 2H,
               3H, 4He) or four numbers as typed at the program's prompt
    masses     as for run; the table is loaded once for the whole scan
    jobs       threads (None: one per core); each computes whole reactions
    gamma      as for run, the same for every reaction

    Every reaction is checked before any is computed: a bad one raises
    hifus.HifusError naming its position (counted from 0) and the program's
    message. The GIL is released while the reactions are computed.
    """
    if isinstance(reactions, (str, bytes)):
        raise TypeError("reactions must be an iterable of reactions, not a single string")
    parsed = [parse_reaction(item, f"reaction {k}: ") for k, item in enumerate(reactions)]
    jobs = _jobs(jobs)
    gamma = _gamma(gamma)
    table = mass_table(masses).core
    return [Result.from_core(r) for r in scan_core(parsed, table, gamma, jobs)]


def scan_iter(reactions, masses=None, jobs=None, gamma=None, chunk=None):
    """Computes many reactions as scan does, but yields their Results one by
    one, in input order, while it goes: the form to use for long lists.

    scan holds every Result (its three tables) until it returns: about 90 kB
    a reaction, so 10^4 reactions take about a gigabyte. scan_iter reads
    ``reactions`` (any iterable, even an endless generator) ``chunk`` at a
    time (default 8 per job), computes them in parallel and yields them; what
    it holds stays the same however long the list, as long as the caller
    keeps only what it needs of each Result (B0, say) and not the Result.

    Arguments as for scan. A bad reaction raises hifus.HifusError naming its
    position when its chunk is reached, after the Results before it were
    yielded.
    """
    if isinstance(reactions, (str, bytes)):
        raise TypeError("reactions must be an iterable of reactions, not a single string")
    jobs = _jobs(jobs)
    gamma = _gamma(gamma)
    table = mass_table(masses).core
    if chunk is None:
        chunk = 8 * jobs
    elif isinstance(chunk, bool) or not isinstance(chunk, numbers.Integral) or chunk < 1:
        raise HifusError(f"chunk = {chunk!r} must be a whole number of at least 1")
    items = iter(reactions)

    def results():
        done = 0
        while True:
            block = list(itertools.islice(items, chunk))
            if not block:
                return
            parsed = [parse_reaction(item, f"reaction {done + k}: ") for k, item in enumerate(block)]
            done += len(block)
            for computed in scan_core(parsed, table, gamma, jobs):
                yield Result.from_core(computed)

    return results()
