#pragma once

#include <optional>
#include <vector>

#include "error.hpp"
#include "nuclear_radii.hpp"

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
    double radiusParameter = radii::kSharpRadiusParameter;  // r_c (fm): R_c = r_c A^(1/3)
    std::vector<VibrationalMode> modes;  // Vibrational: one or two; Rotational: none or one, built on every band member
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
    // The sum ends when (2J+1) P_J falls below this share of the sum so far.
    // Against a share of 1e-9, on the seven cases of bench/cc-cases: sigma
    // within 3e-5, D within 4e-4 wherever it is above 5 % of its peak, with
    // 2-20 % fewer partial waves (docs/speed.md).
    double jTolerance = 1e-5;
    double dStep = 2.0;        // MeV, step of the barrier distribution
    IncomingBasis incoming = IncomingBasis::Channels;
    int threads = 0;           // 0: one per core
};

// One transfer channel (neutron or pair transfer, no charge moved): its
// threshold lies at -Q above the entrance channel, and it couples to the
// entrance channel alone by the form factor F dV_N/dr (MeV; V_N the bare
// Woods-Saxon, F in fm), to no excited state.
struct TransferChannel {
    double q = 0.0;         // Q-value (MeV); positive: the channel lies below the entrance channel
    double strength = 0.0;  // F (fm)
};

// Elastic and quasi-elastic scattering relative to Rutherford at one
// c.m. angle, from the S-matrix of the coupled calculation.
struct QuasiElasticOutput {
    bool enabled = false;
    double angle = 180.0;  // degrees, c.m.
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
    std::optional<TransferChannel> transfer;
    QuasiElasticOutput quasiElastic;
};

}  // namespace hifus::cc
