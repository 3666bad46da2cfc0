/*
 * Builds the Woods-Saxon plus Coulomb potential of a reaction. The constructor derives depth,
 * radius and Coulomb strength once, and operator() combines them at each radius.
 */
#include "barrier/ws_potential.hpp"

#include <cmath>

#include "nuclear_radii.hpp"
#include "physics_constants.hpp"

namespace hifus {
namespace {

constexpr double kDepthScale = -44.16f;        // MeV
constexpr double kIsospinDepth = 0.4f;

}  // namespace

WoodsSaxonPotential::WoodsSaxonPotential(const Reaction& reaction) {
    const double a1 = radii::modelCubeRoot(reaction.A1);
    const double a2 = radii::modelCubeRoot(reaction.A2);
    const double I1 = (reaction.A1 - 2 * reaction.Z1) / reaction.A1;
    const double I2 = (reaction.A2 - 2 * reaction.Z2) / reaction.A2;
    R_ = radii::woodsSaxonRadius(a1, a2);
    // The depth scales with a1 a2 / (a1 + a2), and a larger summed neutron excess I1 + I2 shrinks
    // its magnitude through 1 - 0.4 (I1 + I2).
    V0_ = kDepthScale * (1 - kIsospinDepth * (I1 + I2)) * a1 * a2 / (a1 + a2);
    coulomb_ = constants::model::kCoulombE2 * reaction.Z1 * reaction.Z2;
}

double WoodsSaxonPotential::operator()(double r) const {
    // At large r the nuclear term decays exponentially, leaving only coulomb_ / r.
    return V0_ / (1 + std::exp((r - R_) / kDiffuseness)) + coulomb_ / r;
}

}  // namespace hifus
