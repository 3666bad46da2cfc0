#pragma once

#include "cc/cc_input.hpp"
#include "cc/coupled_system.hpp"

namespace hifus::cc {

struct QuasiElasticRatios {
    double elastic = 0.0;       // d sigma_el / d sigma_R
    double quasiElastic = 0.0;  // (d sigma_el + sum over the other channels d sigma_n) / d sigma_R
    int partialWaves = 0;       // J = 0 .. partialWaves - 1 summed
};

// Elastic and quasi-elastic cross sections at the c.m. angle theta (degrees,
// 0 < theta <= 180) and energy E (c.m., MeV) relative to the Rutherford cross
// section (eta / 2k)^2 / sin^4(theta/2), with S_n,J the S-matrix of the
// coupled equations relative to Coulomb waves (S = 1 without a nuclear
// potential) and P_J(cos theta) for every channel (iso-centrifugal):
//   f_el = f_C + (1/2ik) sum_J (2J+1) e^{2 i sigma_J} (S_0,J - 1) P_J
//   d sigma_n/d Omega = (1/4k^2) |sum_J (2J+1) e^{i(sigma_J + sigma_J^n)} S_n,J P_J|^2
// with the analytic Coulomb amplitude
//   f_C = -eta/(2k sin^2(theta/2)) exp(-i eta ln sin^2(theta/2) + 2 i sigma_0),
// sigma_J = arg Gamma(J + 1 + i eta) of the entrance channel and sigma_J^n of
// channel n at its own energy. S_n,J is flux-normalised, hence no k_n/k_0.
// The partial-wave cut: the coupling ends at r_max, and partial waves whose
// turning point nears r_max carry the trace of that cut (their inelastic
// amplitudes rise again). They scatter forward, not backward: the partial
// waves whose Rutherford orbit turns inside r_max/2 count fully, the weight
// falls as cos^2 to zero at 3 r_max/4, a smooth cut that leaves the sum at
// backward angles, where the terms of high J alternate and cancel, as it is.
// The sum also ends where three successive partial waves add less than 1e-8
// of the Coulomb amplitude, or where the entrance channel no longer reaches
// r_max. Throws CcError if the orbit to theta turns beyond r_max/2.
QuasiElasticRatios quasiElasticRatios(const CoupledSystem& system, double E, double angleDegrees,
                                      const CcNumerics& numerics);

// The energy at which the quasi-elastic ratio at theta stands for the one at
// 180 degrees: 2E / (1 + 1/sin(theta/2)) (MeV), the distance of closest
// approach of the Rutherford orbit being the same.
double quasiElasticEffectiveEnergy(double E, double angleDegrees);

}  // namespace hifus::cc
