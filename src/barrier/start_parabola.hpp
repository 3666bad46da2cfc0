#pragma once

#include "barrier/fit_window.hpp"
#include "numerics/parameter_vector.hpp"

namespace hifus {

// Coefficients (a, b, c, 0, ..., 0) of a + b r + c r^2 through the outermost,
// middle and innermost window points. With fewer than three distinct radii
// the parabola is undefined and the coefficients are not finite.
ParameterVector startParabola(const FitWindow& window);

}  // namespace hifus
