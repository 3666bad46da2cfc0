#pragma once

#include <complex>
#include <vector>

#include "cc/cc_input.hpp"
#include "cc/coupled_system.hpp"
#include "cc/numerov_kernel.hpp"

namespace hifus::cc {

// The free solutions of one channel at the two matching points: for an open
// channel the outgoing wave H+ (the incoming one is its conjugate); for a
// closed channel the ratio of the decaying solution at the second point to the
// first.
struct ChannelMatch {
    bool open = true;
    std::complex<double> out0, out1;
    double decayRatio = 0.0;
};

struct PartialWave {
    double penetrability = 0.0;  // P_J, from the flux absorbed at rAbs
    // S_n, normalised with the flux of the outgoing wave on the grid (equal to
    // sqrt(k_n/k_0) up to O((k h)^4)), so that sum |S_n|^2 + P_J = 1 for real
    // potentials. Zero for closed channels.
    std::vector<std::complex<double>> s;
};

// Integrates the coupled equations of partial wave J at energy E (c.m., MeV)
// outward from rAbs with the incoming-wave condition there and matches to the
// free waves of `match` (one per channel) for a unit incoming wave in channel 0.
PartialWave solvePartialWave(const CoupledSystem& system, double E, int J, IncomingBasis basis,
                             const std::vector<ChannelMatch>& match);

struct WaveTask {
    double E = 0.0;  // c.m., MeV
    int J = 0;
    std::vector<ChannelMatch> match;
};

// The same for many waves of one system (any E and J), as many at a time as
// the kernel has lanes; each result is that of solvePartialWave to the last
// bit, whatever the kernel.
std::vector<PartialWave> solvePartialWaves(const CoupledSystem& system, const std::vector<WaveTask>& tasks,
                                           IncomingBasis basis, CcKernel kernel);

}  // namespace hifus::cc
