"""The one base of the errors that a user's input or files can cause.

HifusError is a ValueError, so callers that caught ValueError before it
existed still catch it. The compiled core raises it (and MassTableError,
hifus.CcInputError below it); the Python layer's own input errors
(MeasurementError, the workbench's ModelInputError and FitError) derive from
it too, so a program catches input errors in one place:

    try:
        ...
    except hifus.HifusError as error:
        print(f"hifus-fit: {error}", file=sys.stderr)
"""

from ._core import HifusError

HifusError.__doc__ = ("An input or a file that hifus cannot use: the message says what and where. "
                      "A ValueError.")
HifusError.__module__ = "hifus"

__all__ = ["HifusError"]
