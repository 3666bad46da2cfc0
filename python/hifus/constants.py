"""The physical constants in their named sets, as the compiled core defines
them (src/physics_constants.hpp), so that no Python module or tool writes one
again. Each consumer names the set it uses:

    MODEL             the model's single-precision values widened to double
                      (e2 MeV fm, amu MeV): what the model computes with
    CODATA            CODATA 2018 (amu, electron_mass, hbar_c, e2,
                      fine_structure_inverse): conversions and displays
    COUPLED_CHANNELS  the coupled-channels convention (hbar_c, e2 = hbar c/137,
                      nucleon_mass): what hifus.cc computes with

Units: MeV, MeV fm; fine_structure_inverse is a number."""

from types import MappingProxyType

from ._core import constants as _sets

MODEL = MappingProxyType(dict(_sets["model"]))
CODATA = MappingProxyType(dict(_sets["codata"]))
COUPLED_CHANNELS = MappingProxyType(dict(_sets["coupled_channels"]))

__all__ = ["MODEL", "CODATA", "COUPLED_CHANNELS"]
