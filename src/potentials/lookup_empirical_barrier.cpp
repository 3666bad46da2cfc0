#include "potentials/lookup_empirical_barrier.hpp"

#include <cmath>

#include "format/record_format.hpp"
#include "potentials/empirical_barrier_table.hpp"

namespace hifus {

void lookupEmpiricalBarrier(const Reaction& reaction, double& Rfus, double& Bmean, std::ostream& console) {
    // Compared as truncated doubles, never cast: a number beyond the int range,
    // an infinity or a NaN simply matches no row.
    const double A1 = std::trunc(reaction.A1);
    for (const EmpiricalBarrier& row : EmpiricalBarrierTable) {
        if (A1 == row.A1 && std::trunc(reaction.Z1) == row.Z1 && std::trunc(reaction.A2) == row.A2 &&
            std::trunc(reaction.Z2) == row.Z2) {
            Rfus = row.Rfus;
            Bmean = row.Bmean;
            static const fmt::RecordFormat kLine("('Experimental data:   Bmean, Rfus =',2F12.2)");
            kLine.write(console, {Bmean, Rfus});
            return;
        }
    }
}

}  // namespace hifus
