#include "xsec/transfer_decay_constant.hpp"

#include <cmath>

namespace hifus {
namespace {

constexpr double kNucleonMass = 938;  // MeV
constexpr double kHbarC = 197;        // MeV fm

}  // namespace

double transferDecayConstant(const Reaction& r, MassLookup& masses, std::vector<Warning>& warnings) {
    // A nucleus lighter than 2 has no neutron to give: the "one neutron
    // less" below is no nucleus, its mass excess is 0 and its separation
    // energy means nothing.
    if (r.A1 - 1 < 1) {
        warnings.push_back(
            {"no-transfer-neutron",
             "the projectile has no neutron to transfer (A1 - 1 < 1): alpha and Sigqel are not physical"});
    }
    if (r.A2 - 1 < 1) {
        warnings.push_back(
            {"no-transfer-neutron",
             "the target has no neutron to transfer (A2 - 1 < 1): alpha and Sigqel are not physical"});
    }
    const QValue reaction = fusionQValue(masses, r.A1, r.Z1, r.A2, r.Z2);
    const double Eb1 = reaction.BindingEnergy1;
    const double Eb2 = reaction.BindingEnergy2;
    const double Eb2m = fusionQValue(masses, r.A1 + 1, r.Z1, r.A2 - 1, r.Z2).BindingEnergy2;
    const double Eb1m = fusionQValue(masses, r.A1 - 1, r.Z1, r.A2 + 1, r.Z2).BindingEnergy1;
    const double Sn2 = std::abs(Eb2m - Eb2);
    const double Sn1 = std::abs(Eb1m - Eb1);
    return std::sqrt(std::sqrt(Sn2 * Sn1) * (2 * (r.A2 - 1) / r.A2 * kNucleonMass) / kHbarC / kHbarC);
}

}  // namespace hifus
