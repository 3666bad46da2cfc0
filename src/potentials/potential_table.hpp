#pragma once

#include <optional>
#include <vector>

#include "potentials/empirical_barrier_table.hpp"
#include "reaction.hpp"

namespace hifus {

// One row of POTENTIAL.DAT (fm, MeV).
struct PotentialRow {
    double r = 0.0;
    double Vprox = 0.0;
    double Vmws = 0.0;
    double Vbass = 0.0;
};

// The barriers the run reports beside its own (MeV, fm).
struct PotentialBarriers {
    double Bbs = 0.0, Rbs = 0.0;     // Bass 1980, where the Woods-Saxon record last advanced
    double Bfu = 0.0, Bint = 0.0;    // Bass 1974 fusion and interaction barriers
    double Bprox = 0.0, Rprox = 0.0; // proximity potential
    double Bws = 0.0, Rfus = 0.0;    // modified Woods-Saxon potential
};

struct PotentialTable {
    std::vector<PotentialRow> rows;
    PotentialBarriers barriers;
    std::optional<EmpiricalBarrier> measured;  // the reaction's row of the measured barriers, if listed
};

// The three reference potentials on their grid, the barrier of each, the Bass
// 1974 barriers and the measured barrier.
PotentialTable potentialTable(const Reaction& reaction);

}  // namespace hifus
