#pragma once

#include <array>

#include "barrier/potential_grid.hpp"

namespace hifus {

// Grid points around the barrier, in slot order (X[0] is the outermost).
// Only the first n entries are meaningful.
struct FitWindow {
    std::array<double, PotentialGrid::kSlots> X{};  // fm
    std::array<double, PotentialGrid::kSlots> Y{};  // MeV
    int n = 0;
};

// The slots within kHalfWidth of R0 (inclusive) and not inside rmin.
FitWindow selectFitWindow(const PotentialGrid& grid, double R0, double rmin);

}  // namespace hifus
