#pragma once

namespace hifus {

// Projectile (1) and target (2) exactly as typed: non-integer mass or charge
// numbers are used as they are in every formula.
struct Reaction {
    double A1 = 0.0;
    double Z1 = 0.0;
    double A2 = 0.0;
    double Z2 = 0.0;
};

}  // namespace hifus
