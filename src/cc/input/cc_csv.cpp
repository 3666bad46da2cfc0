#include "cc/input/cc_csv.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace hifus::cc {
namespace {

std::string number(double v) {
    if (!std::isfinite(v)) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

}  // namespace

std::string ccCsv(const CcResult& result, double dStep) {
    std::string out = "# E: c.m. energy (MeV); sigma: mb; mean_l: hbar; D = d2(E sigma)/dE2 (mb/MeV), three-point "
                      "difference at step " + number(dStep) + " MeV\n";
    out += "E,sigma_fus,sigma_bare,mean_l,D_fus,D_bare\n";
    for (const CcEnergyResult& row : result.energies) {
        out += number(row.energy) + "," + number(row.sigmaFus) + "," + number(row.sigmaBare) + "," + number(row.meanL) +
               "," + number(row.dFus) + "," + number(row.dBare) + "\n";
    }
    return out;
}

std::string ccCsv(const CcResult& result, double dStep, const std::vector<std::string>& header) {
    std::string out;
    for (const std::string& line : header) out += "# " + line + "\n";
    return out + ccCsv(result, dStep);
}

std::string sigmaJCsv(const CcResult& result, double kappa) {
    std::string out = "# E: c.m. energy (MeV); P_J: penetrability of partial wave J; sigma_J = (pi/k^2)(2J+1) P_J (mb)\n";
    out += "E,J,P_J,sigma_J\n";
    for (const CcEnergyResult& row : result.energies) {
        for (std::size_t J = 0; J < row.penetrability.size(); ++J) {
            const double sigma = partialCrossSection(row, J, kappa);
            out += number(row.energy) + "," + std::to_string(J) + "," + number(row.penetrability[J]) + "," +
                   number(sigma) + "\n";
        }
    }
    return out;
}

}  // namespace hifus::cc
