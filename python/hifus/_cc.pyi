# The compiled coupled-channels core (python/hifus_cc_core.cpp); users call hifus.cc.
from ._core import HifusError

class CcInputError(HifusError): ...
class CcError(HifusError): ...

# The tables of hifus-cc's TOML input as dicts; returns the columns of
# hifus-cc.csv as arrays (E, sigma_fus, sigma_bare, mean_l, D_fus, D_bare,
# P_J and sigma_J with output.sigma_j; sigma_el_ratio, sigma_qel_ratio, E_eff,
# D_qel and angle with output.quasi_elastic) and channels, r_abs, potential;
# description (hifus-cc's --describe JSON of the run), csv (hifus-cc.csv's
# text) and run_warnings (the laboratory energies' conversion's, then the
# solver's). mass_table: the table for laboratory energies, read only for them.
def run(arguments: dict[str, object], mass_table: str) -> dict[str, object]: ...

# hifus-cc's structure of nucleus (A, Z) by its table and rules: nucleus,
# taken_from, rule, warning, notes, arguments (hifus.cc's dict), rows.
def lookup(A: int, Z: int) -> dict[str, object]: ...

# Every row of the built-in table of collective states.
def table_rows() -> list[dict[str, object]]: ...

# The s-wave barrier hifus-cc prints, of Z_P Z_T e^2/r + the Woods-Saxon
# (V0 MeV, R fm, a fm): (B MeV, R_B fm, hbar omega MeV), NaN without one.
def bare_barrier(V0: float, R: float, a: float, AP: float, ZP: float, AT: float, ZT: float) -> tuple[float, float, float]: ...

# hifus-cc --describe of the same tables as run: structure, potential,
# bare_barrier, warnings and energies as JSON text, nothing solved; laboratory
# energies converted with mass_table as run does.
def describe(arguments: dict[str, object], mass_table: str = "") -> str: ...
