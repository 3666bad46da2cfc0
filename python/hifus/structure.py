"""Low-lying collective states of nuclei as the structure arguments of
hifus.cc: a face over hifus-cc's own table and rules (the table
data/collective-states.csv is built into the compiled module; the rules, for
odd nuclei, rotors and light nuclei, are those of
src/cc/structure/collective_states.hpp and docs/coupled-channels.md). Used by
the workbench's coupled-channels fits, the web page's coupled-channels panel,
tools/validate --cc and tools/cc-figure."""

import os

from . import _cc

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "collective-states.csv")


def lookup(A, Z):
    """What hifus-cc couples for nucleus (A, Z) and why: {"nucleus", "taken_from" (the even-even nucleus whose
    states are used, None when inert), "rule", "warning", "notes", "arguments" (hifus.cc's dict), "rows" (the
    table rows used, with their sources)}."""
    return _cc.lookup(int(A), int(Z))


def read_table(path=TABLE):
    """{"154Sm": [row, ...]}: the rows of the built-in table (path is kept for callers; the table is the one the
    module was built with)."""
    states = {}
    for row in _cc.table_rows():
        states.setdefault(row["nucleus"], []).append(row)
    return states


def nucleus_name(A, Z, symbols):
    return f"{int(A)}{symbols[int(Z) - 1]}"


def structure(rows):
    """hifus.cc's dict of the nucleus of these table rows, by hifus-cc's rules."""
    return lookup(rows[0]["A"], rows[0]["Z"])["arguments"]


def cc_arguments(reaction, symbols=None, states=None):
    """projectile and target of hifus.cc for (A1, Z1, A2, Z2) by hifus-cc's rules (both nuclei looked up; an
    inert one is {"inert": True}); None when both are inert."""
    A1, Z1, A2, Z2 = reaction
    projectile, target = lookup(A1, Z1)["arguments"], lookup(A2, Z2)["arguments"]
    if projectile.get("inert") and target.get("inert"):
        return None
    return {"projectile": projectile, "target": target}


def reaction_name(reaction, symbols):
    A1, Z1, A2, Z2 = reaction
    return f"{nucleus_name(A1, Z1, symbols)} + {nucleus_name(A2, Z2, symbols)}"
