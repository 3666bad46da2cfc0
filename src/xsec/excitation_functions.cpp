#include "xsec/excitation_functions.hpp"

#include "format/list_record.hpp"
#include "format/record_format.hpp"
#include "format/rule.hpp"
#include "format/truncated_count.hpp"
#include "xsec/excitation_constants.hpp"
#include "xsec/transfer_decay_constant.hpp"

namespace hifus {

ExcitationResult excitationFunctions(const Reaction& reaction, MassLookup& masses, const ExcitationInputs& in) {
    ExcitationResult result;
    result.alpha = transferDecayConstant(reaction, masses);

    BarrierDistribution distribution(in.B0, in.f, in.gamma);
    const int nE = fmt::truncatedCount(((in.Emax + xsec::kEnergyStep) - in.Emin) / xsec::kEnergyStep);
    if (nE >= 1) distribution.takeStatistics(result.DeffFirstMoment);

    result.rows = excitationRows(reaction, in, result.alpha, distribution, nE);
    // The table is written during the second energy step.
    if (result.rows.size() >= 2) result.deffTable = distribution.table();
    result.Bm = distribution.Bm();
    result.Bmp = distribution.Bmp();
    return result;
}

namespace {

const fmt::RecordFormat kMeanLine("('Mean value of barrier by Deff: Bm = ',F12.4)");
const fmt::RecordFormat kPeakLine("('Most probable barrier height : Bmp= ',F12.4)");

}  // namespace

void writeExcitationFiles(const ExcitationInputs& in, const ExcitationResult& result, std::ostream& xsecout,
                          std::ostream& deff) {
    static const fmt::RecordFormat kParameterLine("(5F10.4)");
    static const fmt::RecordFormat kRow("(6F15.9)");
    static const fmt::RecordFormat kDeffRow("(4F12.6)");

    fmt::writeListRecord(xsecout, {fmt::kRule});
    fmt::writeListRecord(xsecout, {"   R0,       B0,        hw,       f,        gamma"});
    kParameterLine.write(xsecout, {in.R0, in.B0, in.hw, in.f, in.gamma});
    fmt::writeListRecord(xsecout, {fmt::kRule});
    fmt::writeListRecord(xsecout, {"    Ecm (MeV),       Sigfus,   Sigfus(gamma=1),      Sigel,      Sigqel"});
    for (const ExcitationRow& row : result.rows) {
        kRow.write(xsecout, {row.E, row.Sigfus, row.SigfusGamma1, row.Sigel, row.Sigqel});
    }

    for (const DeffRow& row : result.deffTable) kDeffRow.write(deff, {row.B, row.Deff, row.D1, row.D2});
    fmt::writeListRecord(deff, {fmt::kRule});
    kMeanLine.write(deff, {result.Bm});
    kPeakLine.write(deff, {result.Bmp});
}

void writeExcitationConsole(const ExcitationResult& result, std::ostream& console) {
    static const fmt::RecordFormat kAlphaLine("('alpha=',F12.4)");
    kAlphaLine.write(console, {result.alpha});
    kMeanLine.write(console, {result.Bm});
    kPeakLine.write(console, {result.Bmp});
}

}  // namespace hifus
