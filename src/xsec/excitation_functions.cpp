#include "xsec/excitation_functions.hpp"

#include <cmath>

#include "format/list_record.hpp"
#include "format/record_format.hpp"
#include "xsec/barrier_distribution.hpp"
#include "xsec/excitation_terms.hpp"

namespace hifus {
namespace {

constexpr double kEnergyStep = 0.1f;  // MeV, the same value as the barrier grid step
constexpr double kNucleonMass = 938;  // MeV
constexpr double kHbarC = 197;        // MeV fm
constexpr const char* kRule = "======================================================";

void writeHeader(std::ostream& xsecout, const ExcitationInputs& in) {
    static const fmt::RecordFormat kParameterLine("(5F10.4)");
    fmt::writeListRecord(xsecout, {kRule});
    fmt::writeListRecord(xsecout, {"   R0,       B0,        hw,       f,        gamma"});
    kParameterLine.write(xsecout, {in.R0, in.B0, in.hw, in.f, in.gamma});
    fmt::writeListRecord(xsecout, {kRule});
    fmt::writeListRecord(xsecout, {"    Ecm (MeV),       Sigfus,   Sigfus(gamma=1),      Sigel,      Sigqel"});
}

// Transfer decay constant (1/fm): sqrt(2 mu eps) / hbar c for a neutron bound
// to the rest of the target with the mean of the two one-neutron separation
// energies.
double transferDecayConstant(const Reaction& r, MassLookup& masses) {
    const QValue reaction = fusionQValue(masses, r.A1, r.Z1, r.A2, r.Z2);
    const double Eb1 = reaction.BindingEnergy1;
    const double Eb2 = reaction.BindingEnergy2;
    const double Eb2m = fusionQValue(masses, r.A1 + 1, r.Z1, r.A2 - 1, r.Z2).BindingEnergy2;
    const double Eb1m = fusionQValue(masses, r.A1 - 1, r.Z1, r.A2 + 1, r.Z2).BindingEnergy1;
    const double Sn2 = std::abs(Eb2m - Eb2);
    const double Sn1 = std::abs(Eb1m - Eb1);
    return std::sqrt(std::sqrt(Sn2 * Sn1) * (2 * (r.A2 - 1) / r.A2 * kNucleonMass) / kHbarC / kHbarC);
}

// Truncated toward zero; a quotient that is not a number or lies beyond the int
// range gives no energies instead of an undefined conversion.
int energyCount(double Emin, double Emax) {
    constexpr double kIntLimit = 2147483648.0;
    const double quotient = ((Emax + kEnergyStep) - Emin) / kEnergyStep;
    if (!(quotient > 0.0) || !(quotient < kIntLimit)) return 0;
    return static_cast<int>(quotient);
}

}  // namespace

double excitationFunctions(const Reaction& reaction, MassLookup& masses, const ExcitationInputs& in,
                           const ExcitationStreams& streams) {
    static const fmt::RecordFormat kAlphaLine("('alpha=',F12.4)");
    static const fmt::RecordFormat kRow("(6F15.9)");
    constexpr double dB = BarrierDistribution::kBarrierStep;

    writeHeader(streams.xsecout, in);
    const double alpha = transferDecayConstant(reaction, masses);
    kAlphaLine.write(streams.console, {alpha});

    BarrierDistribution distribution(in.B0, in.f, in.gamma);
    double DeffFirstMoment = 0.0;
    const int nE = energyCount(in.Emin, in.Emax);
    if (nE >= 1) distribution.takeStatistics(DeffFirstMoment);

    double E = in.Emin;
    for (int k = 1; k <= nE; ++k) {
        if (k == 2) distribution.writeTable(streams.deff);

        double S1 = 0.0, S2 = 0.0, S1g1 = 0.0, Sel = 0.0;
        distribution.walkGrid([&](double B) {
            const double sigma = sigmaWong(E, B, in.R0, in.hw);
            S1 = S1 + (sigma * distribution.D_1(B)) * dB;
            S2 = S2 + (sigma * distribution.D_2(B)) * dB;
            S1g1 = S1g1 + (sigma * distribution.D_1g1(B)) * dB;
            Sel = Sel + ((elasticCorrection(E, B, reaction, in.R0) * Rrefl(E, B, in.hw)) * distribution.D_eff(B)) *
                            dB / distribution.Dnorm();
        });

        // Each fusion column is the smaller of the D_1 sum and the mean of it
        // and the D_2 sum.
        const double Sigfus = (S1 + S2) * 0.5 > S1 ? S1 : (S1 + S2) * 0.5;
        const double SigfusGamma1 = S1g1 < (S1g1 + S2) * 0.5 ? S1g1 : (S1g1 + S2) * 0.5;
        const double transfer = qTransfer(E, alpha, reaction, in.B0, distribution);
        double Sigel = Sel;
        double Sigqel = Sel + transfer;
        if (k == 1) {  // the lowest energy sets the scale of both
            Sigel = 1;
            Sigqel = 1;
        }
        kRow.write(streams.xsecout, {E, Sigfus, SigfusGamma1, Sigel, Sigqel});
        E = E + kEnergyStep;
    }

    distribution.writeSummary(streams.console, streams.deff);
    return DeffFirstMoment;
}

}  // namespace hifus
