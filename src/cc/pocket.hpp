#pragma once

#include <functional>

namespace hifus::cc {

struct Pocket {
    bool exists = false;
    double radius = 0.0;  // fm
    double bottom = 0.0;  // MeV
};

// The pocket inside the outermost barrier of v (MeV): scanning inward from
// rMax in steps of `step`, the minimum that follows the first maximum, refined
// by a parabola through the three lowest points. No maximum, or none followed
// by a minimum before r reaches `step`, means no pocket.
Pocket findPocket(const std::function<double(double)>& v, double rMax, double step);

}  // namespace hifus::cc
