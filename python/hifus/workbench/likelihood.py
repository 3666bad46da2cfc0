"""What a fit and a posterior share in setting up their likelihood: the
relative error of each measured point, and the error of a likelihood that
cannot be set up."""

import numpy as np

from ..errors import HifusError


class FitError(HifusError, RuntimeError):
    """A fit that cannot be set up (no usable points, unknown parameters): an
    input error (hifus.HifusError), and a RuntimeError as it was before."""


def weights(measurement):
    """Relative errors ds/s per point and the policy in words."""
    m = measurement
    given = m.has_errors & (m.sigma > 0)
    relative = np.full(len(m), np.nan)
    relative[given] = m.dsigma[given] / m.sigma[given]
    if np.all(given):
        return relative, "as given in the file", False
    if np.any(given):
        median = float(np.median(relative[given]))
        relative[~given] = median
        return relative, (f"as given for {int(given.sum())} points; the {int((~given).sum())} without an error "
                          f"take the median relative error of those, {100 * median:.3g} %"), False
    relative[:] = 1.0
    return relative, ("none given: every point has the same relative error, estimated from the scatter "
                      "about the best fit"), True
