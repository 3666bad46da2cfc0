/*
 * Writes the console transcript of one run. It prints the fusion barrier and Q, then the
 * reference-system lines if a reference exists, then the alpha, Bm and Bmp lines from
 * writeExcitationConsole, then the excitation energy and a blank record, and last the barrier
 * lines from writePotentialConsole. Each format is a function-local static, so it is parsed once,
 * on the first call. The Bm and Bmp lines come from report::meanBarrierLine and
 * report::mostProbableBarrierLine, so they print exactly as at the end of Deff.DAT.
 */
#include "report/console.hpp"

#include <ostream>

#include "format/list_record.hpp"
#include "format/record_format.hpp"
#include "report/barrier_lines.hpp"

namespace hifus {

void writeConsole(std::ostream& console, const RunResult& run) {
    static const fmt::RecordFormat kBarrierLine("('FUSION BARRIER: B0, R0, hw0=',3F12.4)");
    static const fmt::RecordFormat kQLine("('Q=',F12.4)");
    static const fmt::RecordFormat kReferenceLine("('The reference system is:',I8,F8.0,I8,F8.0)");
    static const fmt::RecordFormat kQ0Line("('Q0=',F12.4)");
    static const fmt::RecordFormat kGammaLine("('Gamma=',F12.2)");
    static const fmt::RecordFormat kExcitationLine("('Excitation energy at Ecm=Bm:',F12.4)");

    const BarrierParams& barrier = run.search.barrier;
    kBarrierLine.write(console, {barrier.B0, barrier.R0, barrier.hw});
    kQLine.write(console, {run.Q});
    // The reference line pairs the reference's T1 and T2 with the reaction's own charges Z1 and
    // Z2. The Q0 and Gamma lines are printed only when a reference is present.
    if (run.reference) {
        kReferenceLine.write(console, {run.reference->T1, run.reaction.Z1, run.reference->T2, run.reaction.Z2});
        kQ0Line.write(console, {run.reference->Q0});
        kGammaLine.write(console, {run.reference->gamma});
    }

    writeExcitationConsole(run.excitation, console);
    kExcitationLine.write(console, {run.Estar});
    // A list-directed record holding one blank. It separates the excitation block from the barrier
    // lines.
    fmt::writeListRecord(console, {" "});

    writePotentialConsole(run.potentials, console);
}

void writeExcitationConsole(const ExcitationResult& result, std::ostream& console) {
    static const fmt::RecordFormat kAlphaLine("('alpha=',F12.4)");
    kAlphaLine.write(console, {result.alpha});
    report::meanBarrierLine().write(console, {result.Bm});
    report::mostProbableBarrierLine().write(console, {result.Bmp});
}

void writePotentialConsole(const PotentialTable& table, std::ostream& console) {
    static const fmt::RecordFormat kBass80("('BASS80:\t    Bbs,   Rbs =',2F12.2)");
    static const fmt::RecordFormat kBass74("('BASS74:            Bfu,   Bint=',2F12.2)");
    static const fmt::RecordFormat kProximity("('Proximity potential: Bprox, Rprox=',2F12.2)");
    static const fmt::RecordFormat kWoodsSaxon("('Modified Woods-Saxon: Bws,   Rfus=',2F12.2)");
    static const fmt::RecordFormat kMeasured("('Experimental data:   Bmean, Rfus =',2F12.2)");

    const PotentialBarriers& b = table.barriers;
    kBass80.write(console, {b.Bbs, b.Rbs});
    kBass74.write(console, {b.Bfu, b.Bint});
    kProximity.write(console, {b.Bprox, b.Rprox});
    kWoodsSaxon.write(console, {b.Bws, b.Rfus});
    // Printed only when the reaction has a row in the measured-barrier table. Its Rfus is that
    // row's measured radius, not the Woods-Saxon b.Rfus printed on the line above.
    if (table.measured) kMeasured.write(console, {table.measured->Bmean, table.measured->Rfus});
}

}  // namespace hifus
