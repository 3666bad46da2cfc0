# The compiled coupled-channels core (python/hifus_cc_core.cpp); users call hifus.cc.
from ._core import HifusError

class CcInputError(HifusError): ...
class CcError(HifusError): ...

# The tables of hifus-cc's TOML input as dicts; returns the columns of
# hifus-cc.csv as arrays (E, sigma_fus, sigma_bare, mean_l, D_fus, D_bare,
# P_J and sigma_J with output.sigma_j; sigma_el_ratio, sigma_qel_ratio, E_eff,
# D_qel and angle with output.quasi_elastic) and channels, r_abs, potential,
# warnings. mass_table: the table for laboratory energies, read only for them.
def run(arguments: dict[str, object], mass_table: str) -> dict[str, object]: ...
