#pragma once

#include "barrier/fit_window.hpp"

namespace hifus {

// The least-squares parabola p1 + p2 r + p3 r^2 through the points of a fit
// window, found by the rotating-direction minimiser from the start parabola.
struct ParabolaFit {
    double hw = 0.0;        // -p3 (MeV/fm^2); NaN when no parabola could be fitted
    bool fitted = false;
    long lineSearches = 0;  // the minimiser's path: its line searches and the step it ended with
    double stepLeft = 0.0;
};

ParabolaFit fitParabola(const FitWindow& window);

}  // namespace hifus
