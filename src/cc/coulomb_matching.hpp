#pragma once

#include <vector>

#include "cc/coupled_system.hpp"
#include "cc/partial_wave.hpp"

namespace hifus::cc {

// The free waves of every channel at the matching points of the system: for an
// open channel H+ = G + iF (Coulomb functions of eta_n, k_n r, L = J); for a
// channel closed at r_max the decaying Whittaker function W(-eta, J+1/2; 2 kappa r).
std::vector<ChannelMatch> coulombMatching(const CoupledSystem& system, double E, int J);

// The same for J = 0 .. jMax ([J][channel]), the open channels from one
// recurrence over J per point (the values agree with coulombMatching's to
// about 1e-12 relative).
std::vector<std::vector<ChannelMatch>> coulombMatchingUpTo(const CoupledSystem& system, double E, int jMax);

}  // namespace hifus::cc
