"""The scalars and tables a run reports, as the C++ table of fields
(src/report/fields.cpp) describes them: one table, read here once."""

from typing import NamedTuple

import numpy as np

from ._core import FIELDS as CORE_FIELDS


class Field(NamedTuple):
    """One scalar of a run: its name (a Result attribute and JSON key), its
    column in hifus-scan's CSV and hifus-summary.csv ("" where the CSV does
    not carry it), its unit ("" for none), what it is, and whether a run can
    lack it (None)."""
    name: str
    column: str
    unit: str
    meaning: str
    may_be_absent: bool
    text: bool = False  # a name or label, not a number


#: Every scalar of a run, as the program describes it, in the CSV's order.
FIELDS = tuple(Field(*field) for field in CORE_FIELDS)
#: The fields by their CSV column.
COLUMNS = {field.column: field for field in FIELDS if field.column}

#: XSECOUT.DAT: E (MeV, c.m.), sigfus and sigfus_gamma1 (mb), sigel and
#: sigqel (dimensionless, exactly 1 at the lowest energy of the table).
XSEC_DTYPE = np.dtype([("E", "f8"), ("sigfus", "f8"), ("sigfus_gamma1", "f8"),
                       ("sigel", "f8"), ("sigqel", "f8")])
#: hifus-energies.csv: Elab, Ecm, Estar (MeV), sigfus, sigfus_gamma1 (mb),
#: sigel, sigqel (dimensionless, unscaled), note (empty inside 0.65-1.3 B0).
ENERGIES_DTYPE = np.dtype([("Elab", "f8"), ("Ecm", "f8"), ("Estar", "f8"), ("sigfus", "f8"),
                           ("sigfus_gamma1", "f8"), ("sigel", "f8"), ("sigqel", "f8"), ("note", "O")])
#: Deff.DAT: B (MeV), D_eff (normalised to 1), D_1, D_2 (the two Gaussians).
DEFF_DTYPE = np.dtype([("B", "f8"), ("D_eff", "f8"), ("D_1", "f8"), ("D_2", "f8")])
#: POTENTIAL.DAT: r (fm), Vprox, Vmws, Vbass (MeV).
POTENTIAL_DTYPE = np.dtype([("r", "f8"), ("Vprox", "f8"), ("Vmws", "f8"), ("Vbass", "f8")])


def structured(matrix, dtype):
    """A float matrix, one row per record, as a structured array of ``dtype``."""
    rows = np.ascontiguousarray(matrix, dtype=np.float64).reshape(-1, len(dtype.names))
    return rows.view(dtype).reshape(-1)


def field_table():
    """The fields as a text table: name, unit and meaning, one a line (for docstrings)."""
    width = max(len(field.name) for field in FIELDS)
    lines = []
    for field in FIELDS:
        unit = f" ({field.unit})" if field.unit else ""
        absent = "; None where absent" if field.may_be_absent else ""
        lines.append(f"    {field.name:<{width}}  {field.meaning}{unit}{absent}")
    return "\n".join(lines)
