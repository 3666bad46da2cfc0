#include "barrier/line_minimise.hpp"

#include "barrier/window_residual.hpp"

namespace hifus {

LineMinimum lineMinimise(const FitWindow& window, const ParameterVector& x, const ParameterVector& u, double h) {
    return lineMinimise([&window](const ParameterVector& p) { return windowResidual(window, p); }, x, u, h);
}

}  // namespace hifus
