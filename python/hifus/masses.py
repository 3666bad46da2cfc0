"""Mass tables: the bundled evaluations by name, or any file in their format,
loaded once and shared read-only by every run."""

import os
import threading

from ._core import MassTable as CoreMassTable, MassTableError, bundled_mass_table
from .constants import CODATA
from .reactions import real

__all__ = ["MassTable", "MassTableError", "BUNDLED_TABLES", "DEFAULT_TABLE", "mass_table", "atomic_masses"]

MassTableError.__doc__ = ("A mass table that cannot be read: the message names the file, the line "
                          "and the offending token. A hifus.HifusError (so a ValueError).")
MassTableError.__module__ = "hifus"

# The bundled tables by name, and their files (src/masses/bundled_tables.hpp).
BUNDLED_TABLES = {"ame1995": "Mexcess95.dat", "ame2020": "ame2020.dat"}
DEFAULT_TABLE = "ame1995"

# Atomic mass unit (MeV), CODATA 2018, for atomic masses A u + mass excess.
AMU_MEV = CODATA["amu"]


class MassTable:
    """A mass-excess table (the format of Mexcess95.dat), loaded once.

    Read-only once loaded, so one table may be passed to any number of runs
    and scans, in any number of threads.
    """

    __slots__ = ("core",)

    def __init__(self, core):
        #: The compiled table the runs read.
        self.core = core

    @classmethod
    def load(cls, path):
        """Reads the table at ``path`` (str or os.PathLike).

        Raises FileNotFoundError when there is no such file, and MassTableError
        (a ValueError naming file, line and token) when it is malformed.
        """
        return cls(CoreMassTable.load(os.fspath(path)))

    def mass_excess(self, A, Z):
        """Mass excess (MeV) of the first record with exactly this A and Z: its
        fourth column, or the third where the fourth is exactly 0; None when
        the nucleus is not listed."""
        return self.core.mass_excess(real(A, "A"), real(Z, "Z"))

    @property
    def name(self):
        """The path the table was read from, as given."""
        return self.core.name

    @property
    def content_hash(self):
        """FNV-1a (64 bit) of the table's bytes, 16 hex digits, as runs record it."""
        return self.core.content_hash

    def __len__(self):
        return len(self.core)

    def __repr__(self):
        return f"hifus.MassTable({self.name!r}, {len(self)} records)"


_bundled_lock = threading.Lock()
_bundled_tables = {}


def bundled_table_path(name=DEFAULT_TABLE):
    """A bundled table from the places fixed when the module was built: the
    source tree's for the module in its build folder, the install prefix's
    share/hifus for an installed one; never a folder found by walking up."""
    path = bundled_mass_table(name)
    if path is None:
        raise FileNotFoundError(2, f"no mass table {name} installed with the hifus module", BUNDLED_TABLES[name])
    return path


def mass_table(masses=None):
    """The MassTable that ``masses`` names: None for the default table, a
    bundled table's name (loaded once per process), a path, or a MassTable."""
    if masses is None:
        masses = DEFAULT_TABLE
    if isinstance(masses, str) and masses in BUNDLED_TABLES:
        with _bundled_lock:
            if masses not in _bundled_tables:
                _bundled_tables[masses] = MassTable.load(bundled_table_path(masses))
            return _bundled_tables[masses]
    if isinstance(masses, MassTable):
        return masses
    if isinstance(masses, (str, os.PathLike)):
        return MassTable.load(masses)
    raise TypeError(f"masses must be None, a bundled table's name, a path or a hifus.MassTable, "
                    f"not {type(masses).__name__}")


def atomic_masses(reaction, masses=None, missing=LookupError):
    """Atomic masses (MeV) of projectile and target, A u + mass excess from the
    table; a nucleus the table lacks raises ``missing`` naming it."""
    table = mass_table(masses)
    out = []
    for A, Z in ((reaction[0], reaction[1]), (reaction[2], reaction[3])):
        excess = table.mass_excess(A, Z)
        if excess is None:
            raise missing(f"{table.name}: no mass for A = {A:g}, Z = {Z:g}")
        out.append(A * AMU_MEV + excess)
    return out[0], out[1]
