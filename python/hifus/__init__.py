"""hifus in Python: Coulomb barrier, Q-values, fusion cross sections over a
barrier distribution and reference potentials of a heavy-ion reaction,
computed by the same C++ as the ``hifus`` program and returned as floats and
numpy arrays.

    >>> import hifus
    >>> r = hifus.run(16, 8, 208, 82)          # 16O + 208Pb
    >>> r.B0, r.gamma                          # MeV, dimensionless
    >>> r.xsec['E'], r.xsec['sigfus']          # MeV (c.m.), mb
    >>> r.cross_sections([75.0, 80.5])         # the same columns at any energies
    >>> r.cross_sections([90.0], lab=True)     # from lab energies, with Ecm and E*
    >>> hifus.scan(["16O+144Sm", "16O+154Sm"], jobs=2)
    >>> [r.B0 for r in hifus.scan_iter(long_list)]   # flat memory for long lists
    >>> r.write("run1"); hifus.read("run1")
    >>> c = hifus.cc("16O + 154Sm", target={"radius": 1.06, "rotation": {"e2": 0.082,
    ...              "beta2": 0.322, "beta4": 0.05, "levels": 6}},
    ...              energies={"min": 55, "max": 70, "step": 1})
    >>> c.E, c.sigma_fus, c.D_fus             # coupled channels, as hifus-cc

Units: energies and barriers in MeV (centre of mass), radii in fm, cross
sections in mb, the barrier curvature hw in MeV/fm^2, alpha in 1/fm.

Input the program would refuse raises hifus.HifusError (a ValueError); every
error a user's input or files cause derives from it. Each name here comes
from a small module (errors, fields, reactions, masses, results, runs,
coupled, workbench: docs/structure.md).

Every value is the double the program formats: rounding it with the format
of its line or column gives the program's text.
"""

from .errors import HifusError
from . import constants
from .fields import DEFF_DTYPE, ENERGIES_DTYPE, FIELDS, POTENTIAL_DTYPE, XSEC_DTYPE, Field
from .reactions import ELEMENT_SYMBOLS, MEASURED_REACTIONS, parse_reaction
from .masses import BUNDLED_TABLES, DEFAULT_TABLE, MassTable, MassTableError, bundled_table_path
from .results import Result, RunWarning, read, read_scan
from .runs import run, scan, scan_iter
from .coupled import CcInputError, CcResult, cc
from .energies import energy_grid, energy_grid_size, parse_energies
# The workbench (measurements, their quantities, fits) is pure Python over the modules above.
from .workbench import Measurement, MeasurementError, fit

__all__ = ["run", "scan", "scan_iter", "read", "read_scan", "cc", "CcResult", "CcInputError", "Result",
           "RunWarning", "HifusError", "MassTable", "MassTableError", "FIELDS", "Field", "ELEMENT_SYMBOLS",
           "MEASURED_REACTIONS", "BUNDLED_TABLES", "DEFAULT_TABLE", "XSEC_DTYPE", "ENERGIES_DTYPE",
           "DEFF_DTYPE", "POTENTIAL_DTYPE", "parse_reaction", "bundled_table_path", "Measurement",
           "MeasurementError", "fit", "parse_energies", "energy_grid", "energy_grid_size"]
