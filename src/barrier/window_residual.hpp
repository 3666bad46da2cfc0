#pragma once

#include "barrier/fit_window.hpp"
#include "barrier/parameter_vector.hpp"

namespace hifus {

// Sum of squared residuals of p1 + p2 r + p3 r^2 against the window points,
// added from the outermost point inwards; 0 for an empty window.
double windowResidual(const FitWindow& window, const ParameterVector& p);

}  // namespace hifus
