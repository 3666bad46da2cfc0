"""Reactions as the program reads them: two nuclides or four numbers, checked
by the program's own reader, and the names of the elements."""

import numbers

from ._core import ELEMENT_SYMBOLS as CORE_SYMBOLS, MEASURED_REACTIONS as CORE_MEASURED
from ._core import parse_reaction as parse_words
from .errors import HifusError

__all__ = ["ELEMENT_SYMBOLS", "MEASURED_REACTIONS", "parse_reaction", "nucleus_name", "reaction_name"]

#: Chemical symbols, ELEMENT_SYMBOLS[Z - 1] for Z = 1 .. 110.
ELEMENT_SYMBOLS = tuple(CORE_SYMBOLS)
#: Z by chemical symbol.
ATOMIC_NUMBERS = {symbol: z for z, symbol in enumerate(ELEMENT_SYMBOLS, start=1)}

#: (A1, Z1, A2, Z2) of every reaction whose measured barrier the program lists.
MEASURED_REACTIONS = tuple(tuple(reaction) for reaction in CORE_MEASURED)


def check_real(value, name):
    """TypeError unless ``value`` is a real number (a bool is not)."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a real number, not {type(value).__name__}")


def real(value, name):
    """``value`` as a float, checked as check_real does."""
    check_real(value, name)
    try:
        return float(value)
    except OverflowError:
        raise HifusError(f"{name} = {value} is beyond the range of a double") from None


def _spelled(value):
    """How the program would have been given this number: 16, 16.5, 1e+300."""
    if isinstance(value, numbers.Integral):
        return str(int(value))
    return repr(float(value))


def _prefixed(where, call, argument):
    try:
        return call(argument)
    except ValueError as error:
        if not where:
            raise
        raise type(error)(where + str(error)) from None


def reaction_from_numbers(values, where=""):
    """(A1, Z1, A2, Z2) as floats from four numbers, checked as the program checks them."""
    for value, name in zip(values, ("A1", "Z1", "A2", "Z2")):
        check_real(value, where + name)
    return _prefixed(where, parse_words, [_spelled(v) for v in values])


def parse_reaction(item, where=""):
    """(A1, Z1, A2, Z2) as floats from text ("16O+208Pb", "16 8 208 82") or
    from four numbers,
    checked as the program checks its input. ``where`` goes in front of the
    message of a hifus.HifusError."""
    if isinstance(item, str):
        return _prefixed(where, parse_words, [item])
    try:
        values = tuple(item)
    except TypeError:
        raise TypeError(f"{where}a reaction is (A1, Z1, A2, Z2) or a string such as '16O+208Pb', "
                        f"not {type(item).__name__}") from None
    if len(values) != 4:
        raise HifusError(f"{where}a reaction has four numbers A1, Z1, A2, Z2, not {len(values)}")
    return reaction_from_numbers(values, where)


def nucleus_name(A, Z):
    """'16O' for whole A and a known Z, '16.5(Z=8)' otherwise."""
    known = Z == int(Z) and 1 <= Z <= len(ELEMENT_SYMBOLS)
    return f"{A:g}{ELEMENT_SYMBOLS[int(Z) - 1]}" if known else f"{A:g}(Z={Z:g})"


def reaction_name(reaction):
    """'16O+208Pb' for (A1, Z1, A2, Z2)."""
    A1, Z1, A2, Z2 = reaction
    return f"{nucleus_name(A1, Z1)}+{nucleus_name(A2, Z2)}"
