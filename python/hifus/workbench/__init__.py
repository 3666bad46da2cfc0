"""The workbench: measured excitation functions beside the models.

    >>> import hifus
    >>> m = hifus.Measurement.load("16O+154Sm.csv")
    >>> m.barrier_distribution(step=2.0)        # D = d2(E sigma)/dE2 with errors
    >>> f = hifus.fit(m, model="default", free=["dB", "gamma"])
    >>> f.values, f.errors, f.correlation, f.chi2_ndof
    >>> hifus.workbench.write_report(f, "out")   # report.md, CSVs, figures
    >>> f = hifus.fit(m, model="cc", posterior=True, posterior_options={"out": "out"})
    >>> f.posterior.summary                      # median, lo68, hi68, lo95, hi95, tau
    >>> hifus.workbench.write_posterior(f.posterior, "out")  # posterior.json, corner, bands

Fits need iminuit (Debian python3-iminuit), figures matplotlib, posteriors emcee, h5py and scipy.
"""

from .fitting import FitResult, NotDetermined, fit
from .likelihood import FitError
from .measurement import Measurement, MeasurementError
from .posterior import PosteriorError, PosteriorResult
from .posterior import sample as sample_posterior
from .posterior_report import write as write_posterior
from .priors import PriorError
from .models import CoupledChannelsModel, DefaultModel, ModelInputError, make_model
from .report import write_report

__all__ = ["Measurement", "MeasurementError", "fit", "FitResult", "FitError", "NotDetermined", "DefaultModel",
           "CoupledChannelsModel", "ModelInputError", "make_model", "write_report",
           "sample_posterior", "write_posterior", "PosteriorResult", "PosteriorError", "PriorError"]
