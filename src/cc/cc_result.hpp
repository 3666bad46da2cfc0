#pragma once

#include <cstddef>
#include <numbers>
#include <vector>

#include "cc/cc_input.hpp"

namespace hifus::cc {

struct CcEnergyResult {
    double energy = 0.0;      // c.m., MeV
    double sigmaFus = 0.0;    // mb
    double sigmaBare = 0.0;   // mb, no coupling
    double meanL = 0.0;       // hbar, coupled
    double dFus = 0.0;        // d2(E sigma)/dE2, mb/MeV (NaN where E - step <= 0)
    double dBare = 0.0;
    // With quasi-elastic output (NaN otherwise): d sigma / d sigma_Rutherford
    // at the angle, elastic alone and elastic plus every other channel; D_qel
    // = -d(ratio_qel)/dE_eff (MeV^-1) at eEff = 2E / (1 + 1/sin(theta/2)),
    // NaN where E - step <= 0.
    double ratioEl = 0.0;
    double ratioQel = 0.0;
    double eEff = 0.0;        // MeV
    double dQel = 0.0;        // MeV^-1
    std::vector<double> penetrability;      // P_J, J = 0, 1, ... (coupled)
    std::vector<double> penetrabilityBare;
    int belowPocket = 0;      // partial waves (coupled) absorbed inside the pocket: E at or below its bottom
};

// sigma_J = (pi/k^2)(2J+1) P_J in mb (10 mb per fm^2), k^2 = kappa E with
// kappa = 2 mu / hbar^2.
inline double partialCrossSection(const CcEnergyResult& row, std::size_t J, double kappa) {
    return 10 * std::numbers::pi / (kappa * row.energy) * (2 * J + 1.0) * row.penetrability[J];
}

struct CcResult {
    BarePotential potential;  // the one used
    double rAbsorption = 0.0; // fm, the pocket minimum of the bare J = 0 potential
    double pocketBottom = 0.0;// MeV, the bottom of that pocket
    double rInner = 0.0;      // fm, where waves below a pocket's bottom are absorbed (0: none were)
    int channels = 0;
    std::vector<CcEnergyResult> energies;  // in the order of CcInput::energies
};

}  // namespace hifus::cc
