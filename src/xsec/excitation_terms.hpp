#pragma once

#include "reaction.hpp"
#include "xsec/barrier_distribution.hpp"

namespace hifus {

// The per-energy, per-barrier terms of the excitation functions, written as
// the formulas read; they are the reference the rows of excitation_rows.hpp
// are tested against, bit for bit.

// Energies E, B, B0 and hw in MeV, radii in fm. pi, 2 pi and the other
// constants are the model's single-precision values (excitation_constants.hpp).

// Fusion cross section (mb) of one parabolic barrier of height B, radius R0
// and curvature hbar omega = hw at centre-of-mass energy E (C. Y. Wong, Phys.
// Rev. Lett. 31, 766 (1973)):
//   sigma = 10 (R0^2 hw / 2E) ln(1 + exp(2 pi (E - B)/hw)),
// 10 mb per fm^2. Above E/B = 1.3 its classical limit, 10 (R0^2 hw / 2E)
// 2 pi (E - B)/hw = 10 pi R0^2 (1 - B/E), which also keeps exp from
// overflowing. Domain: E > 0, B > 0, hw > 0.
double sigmaWong(double E, double B, double R0, double hw);

// Reflection probability of that barrier, the complement of the Hill-Wheeler
// transmission (D. L. Hill and J. A. Wheeler, Phys. Rev. 89, 1102 (1953)):
//   R = t / (1 + t),  t = exp(-2 pi (E - B)/hw),
// from 1 far below the barrier through 1/2 at E = B to 0 far above.
// Domain: hw > 0; any E and B.
double Rrefl(double E, double B, double hw);

// Factor of the elastic excitation function for the nuclear potential at the
// Coulomb distance of closest approach r_c = Z1 Z2 e^2 / E (fm):
//   1 + (V_N / E) sqrt(pi Z1 Z2 e^2 / (a E)),
//   V_N = (B - Z1 Z2 e^2/R0) (1 + exp((R0 - R)/a)) / (1 + exp((r_c - R)/a)),
// the nuclear part of the barrier at R0 carried to r_c along the Woods-Saxon
// form factor of the barrier search (its radius R and diffuseness a), e^2 the
// model's 1.44 MeV fm. Dimensionless. Domain: E > 0, R0 > 0.
double elasticCorrection(double E, double B, const Reaction& reaction, double R0);

// Neutron-transfer term of the quasi-elastic excitation function at energy E
// (dimensionless), alpha the transfer decay constant (1/fm), B0 the barrier
// height, Bm the mean of the barrier distribution, Bup = 2 B0 - Bm, D_2 its
// second Gaussian, K = 2 alpha Z1 Z2 e^2 (so that exp(-K/E) = exp(-2 alpha
// r_c)), and c = D_2(B0) / exp(-K/B0) joining the two forms at B0:
//   q = c exp(-K/E)                                                 E < Bm,
//   q = D_2(E) [1 + (Bup - E)/(Bup - Bm) (c exp(-K/Bm)/D_2(E) - 1)]  Bm <= E < Bup,
//   q = D_2(E)                                                       E >= Bup,
// a later line replacing an earlier one where the ranges overlap (with
// Bm > B0, Bup < Bm, and q = D_2(E) from Bup on).
// Domain: E > 0, B0 > 0, D_2(E) > 0 between Bm and Bup.
double qTransfer(double E, double alpha, const Reaction& reaction, double B0, const BarrierDistribution& distribution);

}  // namespace hifus
