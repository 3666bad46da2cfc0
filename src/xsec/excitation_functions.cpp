#include "xsec/excitation_functions.hpp"

#include <vector>

#include "format/list_record.hpp"
#include "format/record_format.hpp"
#include "xsec/barrier_distribution.hpp"
#include "xsec/excitation_constants.hpp"
#include "xsec/excitation_rows.hpp"
#include "xsec/transfer_decay_constant.hpp"

namespace hifus {
namespace {

constexpr const char* kRule = "======================================================";

void writeHeader(std::ostream& xsecout, const ExcitationInputs& in) {
    static const fmt::RecordFormat kParameterLine("(5F10.4)");
    fmt::writeListRecord(xsecout, {kRule});
    fmt::writeListRecord(xsecout, {"   R0,       B0,        hw,       f,        gamma"});
    kParameterLine.write(xsecout, {in.R0, in.B0, in.hw, in.f, in.gamma});
    fmt::writeListRecord(xsecout, {kRule});
    fmt::writeListRecord(xsecout, {"    Ecm (MeV),       Sigfus,   Sigfus(gamma=1),      Sigel,      Sigqel"});
}

// Truncated toward zero; a quotient that is not a number or lies beyond the int
// range gives no energies instead of an undefined conversion.
int energyCount(double Emin, double Emax) {
    constexpr double kIntLimit = 2147483648.0;
    const double quotient = ((Emax + xsec::kEnergyStep) - Emin) / xsec::kEnergyStep;
    if (!(quotient > 0.0) || !(quotient < kIntLimit)) return 0;
    return static_cast<int>(quotient);
}

}  // namespace

double excitationFunctions(const Reaction& reaction, MassLookup& masses, const ExcitationInputs& in,
                           const ExcitationStreams& streams) {
    static const fmt::RecordFormat kAlphaLine("('alpha=',F12.4)");
    static const fmt::RecordFormat kRow("(6F15.9)");

    writeHeader(streams.xsecout, in);
    const double alpha = transferDecayConstant(reaction, masses);
    kAlphaLine.write(streams.console, {alpha});

    BarrierDistribution distribution(in.B0, in.f, in.gamma);
    double DeffFirstMoment = 0.0;
    const int nE = energyCount(in.Emin, in.Emax);
    if (nE >= 1) distribution.takeStatistics(DeffFirstMoment);

    const std::vector<ExcitationRow> rows = excitationRows(reaction, in, alpha, distribution, nE);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (k == 1) distribution.writeTable(streams.deff);  // during the second energy step
        const ExcitationRow& row = rows[k];
        kRow.write(streams.xsecout, {row.E, row.Sigfus, row.SigfusGamma1, row.Sigel, row.Sigqel});
    }

    distribution.writeSummary(streams.console, streams.deff);
    return DeffFirstMoment;
}

}  // namespace hifus
