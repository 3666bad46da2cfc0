#pragma once

#include "reaction.hpp"
#include "xsec/barrier_distribution.hpp"

namespace hifus {

// The per-energy, per-barrier terms of the excitation functions, written as
// the formulas read; they are the reference the rows of excitation_rows.hpp
// are tested against, bit for bit.

// Fusion cross section (mb) of one parabolic barrier of height B, radius R0 and
// curvature hw at centre-of-mass energy E (Wong 1973); above E/B = 1.3 its
// classical limit 10 pi R0^2 (1 - B/E).
double sigmaWong(double E, double B, double R0, double hw);

// Reflection probability of that barrier, the complement of the Hill-Wheeler
// transmission.
double Rrefl(double E, double B, double hw);

// Correction of the elastic excitation function for the nuclear potential at
// the Coulomb distance of closest approach.
double elasticCorrection(double E, double B, const Reaction& reaction, double R0);

// Neutron-transfer term of the quasi-elastic excitation function at energy E;
// alpha is the transfer decay constant (1/fm), B0 the barrier height.
double qTransfer(double E, double alpha, const Reaction& reaction, double B0, const BarrierDistribution& distribution);

}  // namespace hifus
