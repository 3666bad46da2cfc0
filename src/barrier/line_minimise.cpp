/*
 * Line-minimises the window residual from x along u, passing h through via WindowObjective.
 */
#include "barrier/line_minimise.hpp"

#include "barrier/window_residual.hpp"

namespace hifus {

LineMinimum lineMinimise(const FitWindow& window, const ParameterVector& x, const ParameterVector& u, double h) {
    return lineMinimise(WindowObjective{window}, x, u, h);
}

}  // namespace hifus
