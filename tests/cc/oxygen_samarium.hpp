#pragma once
// 16O + 154Sm as published coupled-channels analyses take it: the rotational
// band of 154Sm (E(2+) = 0.082 MeV, beta2 = 0.322, beta4 = 0.05, 0+ ... 10+,
// r_c = 1.06 fm) and the Woods-Saxon fitted to its barrier distribution
// (V0 = 165 MeV, r0 = 0.95 fm, a = 1.05 fm). The system where couplings were
// first seen to enhance fusion: the solver's tests and benchmark start here.
// No energies: each user chooses its own.
#include <cmath>

#include "cc/cc_input.hpp"

namespace hifus::cc {

inline CcInput oxygen16Samarium154() {
    CcInput in;
    in.AP = 16, in.ZP = 8, in.AT = 154, in.ZT = 62;
    in.potential = BarePotential{165, 0.95 * (std::cbrt(16.0) + std::cbrt(154.0)), 1.05};
    in.target.kind = NucleusStructure::Kind::Rotational;
    in.target.radiusParameter = 1.06;
    in.target.band = RotationalBand{0.082, 0.322, 0.322, 0.05, 0.05, 6};
    return in;
}

}  // namespace hifus::cc
