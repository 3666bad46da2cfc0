#include "potentials/potential_table.hpp"

#include <cmath>

#include "barrier/ws_potential.hpp"
#include "nuclear_radii.hpp"
#include "physics_constants.hpp"
#include "potentials/lookup_empirical_barrier.hpp"
#include "potentials/proximity_potential.hpp"

namespace hifus {
namespace {

constexpr int kGridPoints = 160;
constexpr double kGridStart = 4.0;  // fm
constexpr double kGridStep = 0.1f;  // fm

// Bass (1980) nucleus-nucleus potential.
class BassPotential {
public:
    explicit BassPotential(const Reaction& reaction)
        : C1_(radii::bass80CentralRadius(reaction.A1)),
          C2_(radii::bass80CentralRadius(reaction.A2)),
          coulomb_(constants::model::kCoulombE2 * reaction.Z1 * reaction.Z2) {}

    double operator()(double r) const {
        const double s = r - C1_ - C2_;
        return coulomb_ / r - (C1_ * C2_ / (C1_ + C2_)) / (kLongRange * std::exp(s / kLongLength) +
                                                            kShortRange * std::exp(s / kShortLength));
    }

private:
    static constexpr double kLongRange = 0.033f;    // fm/MeV
    static constexpr double kLongLength = 3.5;      // fm
    static constexpr double kShortRange = 0.007f;   // fm/MeV
    static constexpr double kShortLength = 0.65f;   // fm

    double C1_;
    double C2_;
    double coulomb_;  // e^2 Z1 Z2 (MeV fm)
};

// Bass (1974) fusion and interaction barriers, in closed form.
struct Bass74Barriers {
    double Bfu;
    double Bint;
};

Bass74Barriers bass74Barriers(const Reaction& reaction) {
    constexpr double kSurfaceEnergy = 17;          // MeV
    constexpr double kRangeLength = 1.35f;         // fm
    constexpr double kInteractionDistance = 2.7f;  // fm

    const double c1 = radii::bass74CubeRoot(reaction.A1);
    const double c2 = radii::bass74CubeRoot(reaction.A2);
    const double Rs = radii::bass74TouchingRadius(c1, c2);
    const double x = constants::model::kCoulombE2 * reaction.Z1 * reaction.Z2 /
                     (radii::kBass74RadiusScale * kSurfaceEnergy * c1 * c2 * (c1 + c2));
    const double d = -kRangeLength * std::log(x) / (1 - kInteractionDistance / Rs);
    const double k = kRangeLength / (x * Rs);
    const double coulombAtTouching = constants::model::kCoulombE2 * reaction.Z1 * reaction.Z2 / Rs;
    return {coulombAtTouching * (Rs / (Rs + d) - k * std::exp(-d / kRangeLength)),
            coulombAtTouching * (Rs / (Rs + kInteractionDistance) - k * std::exp(-2.0))};
}

}  // namespace

PotentialTable potentialTable(const Reaction& reaction) {
    const WoodsSaxonPotential woodsSaxon(reaction);
    const BassPotential bass80(reaction);

    PotentialTable table;
    table.rows.reserve(kGridPoints);
    // Largest value of each potential over the grid and the r where it occurred.
    PotentialBarriers& b = table.barriers;
    double r = kGridStart;
    for (int row = 0; row < kGridPoints; ++row) {
        const double Vprox = proximityPotential(r, reaction);
        const double Vmws = woodsSaxon(r);
        const double Vbass = bass80(r);
        table.rows.push_back({r, Vprox, Vmws, Vbass});

        // Rows inside the overlap (Vprox exactly 0) would give Vmws and Vbass
        // their inner values, far above the barriers. The Bass record follows
        // the Woods-Saxon one: it moves only where that one does.
        if (Vprox != 0) {
            if (Vprox > b.Bprox) {
                b.Bprox = Vprox;
                b.Rprox = r;
            }
            if (Vmws > b.Bws) {
                b.Bws = Vmws;
                b.Rfus = r;
                if (Vbass > b.Bbs) {
                    b.Bbs = Vbass;
                    b.Rbs = r;
                }
            }
        }
        r = r + kGridStep;
    }

    const Bass74Barriers bass74 = bass74Barriers(reaction);
    b.Bfu = bass74.Bfu;
    b.Bint = bass74.Bint;
    table.measured = lookupEmpiricalBarrier(reaction);
    return table;
}

}  // namespace hifus
