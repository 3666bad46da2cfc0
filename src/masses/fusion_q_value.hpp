#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "masses/mass_table.hpp"
#include "warning.hpp"

namespace hifus {

// A run's access to the mass table: a nuclide missing from it is named once
// per run, appended to the run's `warnings` (unless the whole table is
// missing, which the run reports once for all).
class MassLookup {
public:
    MassLookup(const MassTable& table, std::vector<Warning>& warnings);

    // Selected mass excess (MeV), 0 for a nuclide that is not in the table.
    // Below A = 1 there is no nucleus to look up or to name: 0 without a
    // word (the caller that asks for one says what that means).
    double massExcess(double A, double Z);
    // The same with its source; nothing where massExcess gives 0 for want
    // of a nuclide.
    std::optional<SelectedMass> selectedMass(double A, double Z);

    // The uncertainty (MeV) given to a mass the model supplies (modelRms()).
    double modelRms() const { return modelRms_; }

private:
    const MassTable& table_;
    std::vector<Warning>& warnings_;
    double modelRms_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> warned_;  // bit patterns of (A, Z)
};

// What the uncertainty of a Q-value rests on: the evaluation's uncertainties
// of all three masses; the model's rms for at least one of them; or nothing,
// when a mass is missing or the table gives an evaluated one no uncertainty.
enum class QUncertaintySource { Evaluated, Model, None };

// "evaluated", "model", "none".
const char* toString(QUncertaintySource source);

// Q-value of compound-nucleus formation and the total binding energies of the
// two nuclei of this call (MeV).
struct QValue {
    double Q = 0.0;
    double BindingEnergy1 = 0.0;
    double BindingEnergy2 = 0.0;
    // One standard deviation of Q (MeV); NaN when the source is None.
    double Uncertainty = std::numeric_limits<double>::quiet_NaN();
    QUncertaintySource UncertaintySource = QUncertaintySource::None;
};

// Q of a + b -> compound nucleus (Aa + Ab, Za + Zb), from the binding energies
// of the three nuclei; positive when forming the compound nucleus releases
// energy.
//
// Its uncertainty adds the three masses' uncertainties in quadrature, as if
// they were independent (the evaluation publishes no covariances; a model's
// errors for neighbouring nuclei are correlated too, so this is a guide, not
// a covariance analysis). A projectile and target of the same nuclide are one
// mass counted twice: its uncertainty counts twice, linearly. A model mass
// contributes the model's rms. In a table without uncertainties (the 1995
// table) the evaluated masses contribute nothing next to a model mass, and
// without one the source is None.
QValue fusionQValue(MassLookup& masses, double Aa, double Za, double Ab, double Zb);

}  // namespace hifus
