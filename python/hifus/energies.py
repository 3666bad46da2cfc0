"""The energy grammar of every program (FROM:TO:STEP | E1,E2,... | @FILE, MeV)
and its range rule, read by the core's one reader: the page, the workbench
and the programs give the same energies for the same text."""

from ._core import MAX_ENERGIES, energy_grid, energy_grid_size, parse_energies

__all__ = ["parse_energies", "energy_grid", "energy_grid_size", "MAX_ENERGIES"]
