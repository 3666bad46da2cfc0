#include "masses/fusion_q_value.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <string>

namespace hifus {
namespace {

// Atomic mass units (u).
constexpr double kNeutronMassExcess = 0.008665f;
constexpr double kNeutronMinusHydrogenMassExcess = 0.00084f;
constexpr double kMeVPerAtomicMassUnit = 931.4943f;

// Total binding energy (MeV) from the selected mass excess M: the mass excess
// of the free neutrons and hydrogen atoms, less that of the nucleus.
double bindingEnergy(double A, double Z, double M) {
    return (A * kNeutronMassExcess - Z * kNeutronMinusHydrogenMassExcess) * kMeVPerAtomicMassUnit - M;
}

// Shortest text that reads back as the same double ("16", "16.5").
std::string shortest(double value) {
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// -0.0 and 0.0 are the same nuclide.
std::uint64_t key(double value) { return std::bit_cast<std::uint64_t>(value + 0.0); }

}  // namespace

double MassLookup::massExcess(double A, double Z) {
    if (A < 1.0) return 0.0;
    if (const std::optional<double> M = table_.massExcess(A, Z)) return *M;
    if (!table_.missing() && warned_.insert({key(A), key(Z)}).second) {
        warnings_.push_back({"mass-missing", "no mass excess for A = " + shortest(A) + ", Z = " + shortest(Z) +
                                                 " in " + table_.name() + "; it is taken as 0"});
    }
    return 0.0;
}

QValue fusionQValue(MassLookup& masses, double Aa, double Za, double Ab, double Zb) {
    const double AC = Aa + Ab;
    const double ZC = Za + Zb;
    const double Ma = masses.massExcess(Aa, Za);
    const double Mb = masses.massExcess(Ab, Zb);
    const double MC = masses.massExcess(AC, ZC);

    QValue result;
    result.BindingEnergy1 = bindingEnergy(Aa, Za, Ma);
    result.BindingEnergy2 = bindingEnergy(Ab, Zb, Mb);
    const double BC = bindingEnergy(AC, ZC, MC);
    result.Q = (BC - result.BindingEnergy2) - result.BindingEnergy1;
    return result;
}

}  // namespace hifus
