#include "barrier/fit_window.hpp"

namespace hifus {

FitWindow selectFitWindow(const PotentialGrid& grid, double R0, double rmin) {
    constexpr double kHalfWidth = 1.25;  // fm: five grid steps on each side of the barrier
    FitWindow window;
    for (int j = 0; j < PotentialGrid::kSlots; ++j) {
        const double r = grid.r[j];
        if (r >= R0 - kHalfWidth && r <= R0 + kHalfWidth && r >= rmin) {
            window.X[window.n] = r;
            window.Y[window.n] = grid.V[j];
            ++window.n;
        }
    }
    return window;
}

}  // namespace hifus
