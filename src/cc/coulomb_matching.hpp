#pragma once

#include <vector>

#include "cc/coupled_system.hpp"
#include "cc/partial_wave.hpp"

namespace hifus::cc {

// The free waves of every channel at the matching points of the system: for an
// open channel H+ = G + iF (Coulomb functions of eta_n, k_n r, L = J); for a
// channel closed at r_max the decaying Whittaker function W(-eta, J+1/2; 2 kappa r).
std::vector<ChannelMatch> coulombMatching(const CoupledSystem& system, double E, int J);

}  // namespace hifus::cc
