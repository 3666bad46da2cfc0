#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cc/cc_input.hpp"

namespace hifus::cc {

// The nuclear potentials a run can name (--potential, potential.name).
enum class PotentialName {
    Calibrated,     // "calibrated": Akyuz-Winther's shape, depth set by the fitted barrier formula
    AkyuzWinther,   // "aw"
    Hifus,          // "hifus": the Woods-Saxon of hifus's own barrier search
    BrogliaWinther, // "bw": Broglia-Winther
};
// The default, chosen by measurement (docs/agreement.md): with Akyuz-Winther
// coupled channels predict the 35 shown excitation functions best (median
// calc/measured 1.5 below the barrier, 1.6 around, 1.2 above); Broglia-
// Winther's barrier lies nearer the measured ones (bias +0.7 MeV against
// Akyuz-Winther's +1.2) but overshoots below the barrier 2.4-fold in the
// median, and the calibrated one, whose bare barrier is the measured mean
// barrier, 4-fold, since the couplings put the centroid of the barrier
// distribution below the bare barrier.
inline constexpr PotentialName kDefaultPotential = PotentialName::AkyuzWinther;

std::optional<PotentialName> potentialByName(std::string_view name);
std::string_view potentialName(PotentialName name);
// One line for the printed summary: formula and citation.
std::string_view potentialDescription(PotentialName name);

// The Woods-Saxon of a named potential for mass and charge numbers AP, ZP,
// AT, ZT. Throws CcError when the calibrated depth cannot reach the barrier
// formula's height.
BarePotential namedPotential(PotentialName name, double AP, double ZP, double AT, double ZT);

// Akyuz-Winther (Akyuz and Winther 1981; Broglia and Winther, Heavy Ion
// Reactions, 1991): R = R_P + R_T with R_i = 1.20 A_i^(1/3) - 0.09 fm;
// 1/a = 1.17 [1 + 0.53 (A_P^(-1/3) + A_T^(-1/3))] fm^-1;
// V0 = 16 pi gamma a R_P R_T / (R_P + R_T), gamma = 0.95 [1 - 1.8 I_P I_T]
// MeV/fm^2, I = (N - Z)/A.
BarePotential akyuzWinther(double AP, double ZP, double AT, double ZT);

// Broglia-Winther (Broglia and Winther, Heavy Ion Reactions, Addison-Wesley
// 1991; as written out by Dutt and Puri, Phys. Rev. C 81, 044615 (2010),
// "BW 91"): R = R_P + R_T + 0.29 fm with R_i = 1.233 A_i^(1/3) - 0.98
// A_i^(-1/3) fm; a = 0.63 fm; V0 = 16 pi gamma a R_P R_T / (R_P + R_T),
// gamma = 0.95 [1 - 1.8 I_P I_T] MeV/fm^2, I = (N - Z)/A.
BarePotential brogliaWinther(double AP, double ZP, double AT, double ZT);

// The fitted barrier formula of the measured mean barriers (MeV):
// B = c0 + c1 x + c2 x^2 with x = Z_P Z_T / (A_P^(1/3) + A_T^(1/3)); the
// coefficients and their fit are in bare_potentials.cpp.
double barrierFormula(double AP, double ZP, double AT, double ZT);

// The s-wave barrier of Z_P Z_T e^2 / r + Woods-Saxon: the outermost maximum
// (searched inward from 40 fm), its height B (MeV), radius R (fm) and
// curvature hbar omega = sqrt(-V''(R) hbar^2 / mu) (MeV). found = false when
// the potential has no maximum (then the numbers are NaN).
struct BareBarrier {
    bool found = false;
    double height = 0.0, radius = 0.0, hbarOmega = 0.0;
};
BareBarrier bareBarrier(const BarePotential& potential, double AP, double ZP, double AT, double ZT);

}  // namespace hifus::cc
