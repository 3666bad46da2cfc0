#include "masses/fusion_q_value.hpp"

#include "masses/bundled_tables.hpp"
#include "format/shortest.hpp"
#include "physics_constants.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <string>

namespace hifus {
namespace {

using constants::model::kNeutronMassExcess;
using constants::model::kNeutronMinusHydrogenMassExcess;
constexpr double kMeVPerAtomicMassUnit = constants::model::kAtomicMassUnit;

// Total binding energy (MeV) from the selected mass excess M: the mass excess
// of the free neutrons and hydrogen atoms, less that of the nucleus.
double bindingEnergy(double A, double Z, double M) {
    return (A * kNeutronMassExcess - Z * kNeutronMinusHydrogenMassExcess) * kMeVPerAtomicMassUnit - M;
}

using fmt::shortest;

// -0.0 and 0.0 are the same nuclide.
std::uint64_t key(double value) { return std::bit_cast<std::uint64_t>(value + 0.0); }

// One mass's standard deviation (MeV). Not known for a missing mass or an
// evaluated one the table gives no uncertainty.
struct Deviation {
    double value = 0.0;
    bool known = false;
    bool model = false;
};

Deviation deviation(const std::optional<SelectedMass>& M, double modelRms) {
    if (!M) return {};
    if (M->source == MassSource::Model) return {modelRms, true, true};
    return {M->uncertainty.value_or(0.0), M->uncertainty.has_value(), false};
}

}  // namespace

MassLookup::MassLookup(const MassTable& table, std::vector<Warning>& warnings)
    : table_(table), warnings_(warnings), modelRms_(hifus::modelRms(table)) {}

std::optional<SelectedMass> MassLookup::selectedMass(double A, double Z) {
    if (A < 1.0) return std::nullopt;
    if (std::optional<SelectedMass> M = table_.selectedMass(A, Z)) return M;
    if (!table_.missing() && warned_.insert({key(A), key(Z)}).second) {
        warnings_.push_back({"mass-missing", "no mass excess for A = " + shortest(A) + ", Z = " + shortest(Z) +
                                                 " in " + table_.name() + "; it is taken as 0"});
    }
    return std::nullopt;
}

double MassLookup::massExcess(double A, double Z) {
    const std::optional<SelectedMass> M = selectedMass(A, Z);
    return M ? M->excess : 0.0;
}

const char* toString(QUncertaintySource source) {
    switch (source) {
    case QUncertaintySource::Evaluated: return "evaluated";
    case QUncertaintySource::Model: return "model";
    case QUncertaintySource::None: break;
    }
    return "none";
}

QValue fusionQValue(MassLookup& masses, double Aa, double Za, double Ab, double Zb) {
    const double AC = Aa + Ab;
    const double ZC = Za + Zb;
    const std::optional<SelectedMass> a = masses.selectedMass(Aa, Za);
    const std::optional<SelectedMass> b = masses.selectedMass(Ab, Zb);
    const std::optional<SelectedMass> C = masses.selectedMass(AC, ZC);
    const double Ma = a ? a->excess : 0.0;
    const double Mb = b ? b->excess : 0.0;
    const double MC = C ? C->excess : 0.0;

    QValue result;
    result.BindingEnergy1 = bindingEnergy(Aa, Za, Ma);
    result.BindingEnergy2 = bindingEnergy(Ab, Zb, Mb);
    const double BC = bindingEnergy(AC, ZC, MC);
    result.Q = (BC - result.BindingEnergy2) - result.BindingEnergy1;

    const Deviation da = deviation(a, masses.modelRms());
    const Deviation db = deviation(b, masses.modelRms());
    const Deviation dC = deviation(C, masses.modelRms());
    const bool model = da.model || db.model || dC.model;
    // Beside a model mass, evaluated ones the table gives no uncertainty add
    // nothing; without one, Q has no uncertainty to speak of.
    if (a && b && C && (model || (da.known && db.known && dC.known))) {
        // The same nuclide twice is one mass: its error counts twice.
        const double variance = Aa == Ab && Za == Zb ? (2.0 * da.value) * (2.0 * da.value) + dC.value * dC.value
                                                     : (da.value * da.value + db.value * db.value) + dC.value * dC.value;
        result.Uncertainty = std::sqrt(variance);
        result.UncertaintySource = model ? QUncertaintySource::Model : QUncertaintySource::Evaluated;
    }
    return result;
}

}  // namespace hifus
