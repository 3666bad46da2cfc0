"""The workbench: measured excitation functions beside the models.

    >>> import hifus
    >>> m = hifus.Measurement.load("16O+154Sm.csv")
    >>> m.barrier_distribution(step=2.0)        # D = d2(E sigma)/dE2 with errors
    >>> f = hifus.fit(m, model="default", free=["dB", "gamma"])
    >>> f.values, f.errors, f.correlation, f.chi2_ndof
    >>> hifus.workbench.write_report(f, "out")   # report.md, CSVs, figures

Fits need iminuit (Debian python3-iminuit), figures matplotlib.
"""

from .fitting import FitError, FitResult, fit
from .measurement import Measurement, MeasurementError
from .models import CoupledChannelsModel, DefaultModel, ModelInputError, make_model
from .report import write_report

__all__ = ["Measurement", "MeasurementError", "fit", "FitResult", "FitError", "DefaultModel",
           "CoupledChannelsModel", "ModelInputError", "make_model", "write_report"]
