#pragma once

#include <optional>
#include <vector>

#include "error.hpp"

namespace hifus::cc {

// An input the calculation cannot run with; the message says why.
class CcError : public hifus::Error {
public:
    using hifus::Error::Error;
};

// One harmonic vibrational mode of multipolarity lambda: states of 0..phonons
// phonons at n * energy. The nuclear and Coulomb deformations may differ.
struct VibrationalMode {
    int lambda = 2;
    double energy = 0.0;     // MeV, one phonon
    double betaNuclear = 0.0;
    double betaCoulomb = 0.0;
    int phonons = 1;
};

// A rotational band 0+, 2+, ..., (2 levels - 2)+ with energies I(I+1)/6 E(2+).
struct RotationalBand {
    double e2 = 0.0;         // MeV
    double beta2Nuclear = 0.0;
    double beta2Coulomb = 0.0;
    double beta4Nuclear = 0.0;
    double beta4Coulomb = 0.0;
    int levels = 1;          // band members including the ground state
};

struct NucleusStructure {
    enum class Kind { Inert, Vibrational, Rotational };
    Kind kind = Kind::Inert;
    double radiusParameter = 1.2;  // r_c (fm): R_c = r_c A^(1/3)
    std::vector<VibrationalMode> modes;  // Vibrational: one or two
    bool mutualExcitation = false;       // two modes: also the states with both excited
    RotationalBand band;                 // Rotational
};

// Woods-Saxon nuclear potential -V0 / (1 + exp((r - R) / a)); the Coulomb part
// is that of two point charges.
struct BarePotential {
    double depth = 0.0;        // V0 (MeV), positive for attraction
    double radius = 0.0;       // R (fm)
    double diffuseness = 0.0;  // a (fm)
};

// Where the incoming-wave condition is imposed channel by channel (each with
// its own local wave number, as published calculations do), or along the
// eigenvectors of the coupled local wave-number matrix.
enum class IncomingBasis { Channels, Eigenchannels };

struct CcNumerics {
    double dr = 0.05;          // fm
    double rMax = 50.0;        // fm; see the convergence test for why not less
    int jMax = 300;            // largest partial wave summed
    double jTolerance = 1e-9;  // the sum ends when (2J+1) P_J falls below this share
    double dStep = 2.0;        // MeV, step of the barrier distribution
    IncomingBasis incoming = IncomingBasis::Channels;
    int threads = 0;           // 0: one per core
};

struct CcInput {
    double AP = 0.0, ZP = 0.0, AT = 0.0, ZT = 0.0;
    // Absent: hifus's own nuclear potential of the barrier search.
    std::optional<BarePotential> potential;
    NucleusStructure projectile;
    NucleusStructure target;
    std::vector<double> energies;  // centre of mass, MeV
    CcNumerics numerics;
    // false: sigma at the energies asked for only, D left NaN; a third of the
    // work, for fits that need sigma alone.
    bool barrierDistribution = true;
};

}  // namespace hifus::cc
