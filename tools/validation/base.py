"""What every module of the validation shares: the checkout's folders, the one error, the hifus package of the
build whose programs run, and the names of nuclei and reactions."""

import importlib
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_DATA = os.path.join(ROOT, "validation", "data")
DEFAULT_OUT = os.path.join(ROOT, "build", "validation")


class ValidationError(Exception):
    """Input or a run that stops the validation: one line for stderr, exit status 1."""


# The hifus package of the build whose hifus-scan runs: its reader of a run's files, its field list, its
# element symbols, its list of measured reactions, its coupled channels and its workbench. Set by load_package.
hifus = None


def load_package(build):
    """Imports the hifus package built in `build`/python."""
    global hifus
    sys.path.insert(0, os.path.join(build, "python"))
    try:
        hifus = importlib.import_module("hifus")
    except ImportError as error:
        raise ValidationError(f"{os.path.join(build, 'python')}: no hifus Python module built there ({error})") from None
    return hifus


def nucleus_text(A, Z):
    symbols = hifus.ELEMENT_SYMBOLS
    symbol = symbols[int(Z) - 1] if 0 < Z <= len(symbols) and Z == int(Z) else f"(Z={Z:g})"
    return f"{A:g}{symbol}"


def reaction_text(reaction, plain=False):
    A1, Z1, A2, Z2 = reaction
    if plain:
        return " ".join(f"{value:.17g}" for value in reaction)
    return f"{nucleus_text(A1, Z1)}+{nucleus_text(A2, Z2)}"


def display_path(path):
    relative = os.path.relpath(os.path.abspath(path), ROOT)
    return relative if not relative.startswith("..") else os.path.basename(os.path.normpath(path))
