#pragma once

#include <cstdint>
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
    MassLookup(const MassTable& table, std::vector<Warning>& warnings) : table_(table), warnings_(warnings) {}

    // Selected mass excess (MeV), 0 for a nuclide that is not in the table.
    // Below A = 1 there is no nucleus to look up or to name: 0 without a
    // word (the caller that asks for one says what that means).
    double massExcess(double A, double Z);

private:
    const MassTable& table_;
    std::vector<Warning>& warnings_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> warned_;  // bit patterns of (A, Z)
};

// Q-value of compound-nucleus formation and the total binding energies of the
// two nuclei of this call (MeV).
struct QValue {
    double Q = 0.0;
    double BindingEnergy1 = 0.0;
    double BindingEnergy2 = 0.0;
};

// Q of a + b -> compound nucleus (Aa + Ab, Za + Zb), from the binding energies
// of the three nuclei; positive when forming the compound nucleus releases
// energy.
QValue fusionQValue(MassLookup& masses, double Aa, double Za, double Ab, double Zb);

}  // namespace hifus
