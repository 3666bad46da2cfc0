/*
 * Finds the first local minimum inward of the outermost maximum of a sampled potential, refining
 * its radius and depth with a parabola; prepareSystems calls it once for the bare potential and
 * once per partial wave.
 */
#include "cc/pocket.hpp"

namespace hifus::cc {

Pocket findPocket(const std::function<double(double)>& v, double rMax, double step) {
    Pocket pocket;
    double r = rMax;
    double outer = v(r);
    double here = v(r - step);
    bool pastBarrier = false;
    for (r -= step; r - step > step * 0.5; r -= step) {
        const double inner = v(r - step);
        // Flat tops count as the maximum because of the >= on the outer side, so a plateau still
        // arms the minimum search.
        if (!pastBarrier && here >= outer && here > inner) pastBarrier = true;
        if (pastBarrier && here <= outer && here < inner) {
            // Vertex of the parabola through (r+step, outer), (r, here), (r-step, inner).
            const double curvature = outer - 2 * here + inner;
            const double shift = curvature > 0 ? 0.5 * step * (inner - outer) / curvature : 0.0;
            pocket.exists = true;
            pocket.radius = r + shift;
            pocket.bottom = here - (outer - inner) * (outer - inner) / (8 * curvature);
            if (!(curvature > 0)) pocket.bottom = here;
            return pocket;
        }
        outer = here;
        here = inner;
    }
    return pocket;
}

}  // namespace hifus::cc
