/*
 * Formats a coupled-channels result as CSV text. ccCsv writes a units comment, a header row and
 * one row per energy, adding the four quasi-elastic columns only when that output is enabled. Its
 * overload first writes the caller's comment lines. sigmaJCsv writes one row for each stored
 * partial wave at each energy.
 */
#include "cc/input/cc_csv.hpp"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <numbers>

namespace hifus::cc {
namespace {

std::string number(double v) {
    // NaN and infinite values become empty fields, which is how D is left empty where E - step <=
    // 0.
    if (!std::isfinite(v)) return "";
    char text[32];
    // Ten significant digits in %g form fit well within the 32-character buffer.
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// Appends the values as comma-separated fields, straight into the text: no
// temporary string per field (and none of the `"," + std::string&&` whose
// inlined insert GCC 12 misreads as an overlapping memcpy).
void appendFields(std::string& out, std::initializer_list<double> values) {
    bool first = true;
    for (const double v : values) {
        // A comma goes before every field except the first, so the caller adds the separator
        // between two groups.
        if (!first) out += ',';
        out += number(v);
        first = false;
    }
}

}  // namespace

std::string ccCsv(const CcResult& result, double dStep, const QuasiElasticOutput& qel) {
    std::string out = "# E: c.m. energy (MeV); sigma: mb; mean_l: hbar; D = d2(E sigma)/dE2 (mb/MeV), three-point "
                      "difference at step ";
    out += number(dStep);
    out += " MeV";
    if (qel.enabled) {
        out += "; at theta = ";
        out += number(qel.angle);
        out += " deg c.m.: sigma_el_ratio = dsigma_el/dsigma_R, sigma_qel_ratio = (dsigma_el + dsigma_inel + "
               "dsigma_transfer)/dsigma_R; E_eff = 2E/(1 + 1/sin(theta/2)) (MeV); D_qel = -d(sigma_qel_ratio)/dE_eff "
               "(1/MeV) at E_eff, central difference at the same step";
    }
    out += "\nE,sigma_fus,sigma_bare,mean_l,D_fus,D_bare";
    out += qel.enabled ? ",sigma_el_ratio,sigma_qel_ratio,E_eff,D_qel\n" : "\n";
    for (const CcEnergyResult& row : result.energies) {
        appendFields(out, {row.energy, row.sigmaFus, row.sigmaBare, row.meanL, row.dFus, row.dBare});
        if (qel.enabled) {
            // appendFields writes no leading comma, so the separator between the two groups goes
            // here.
            out += ',';
            appendFields(out, {row.ratioEl, row.ratioQel, row.eEff, row.dQel});
        }
        out += '\n';
    }
    return out;
}

std::string ccCsv(const CcResult& result, double dStep, const std::vector<std::string>& header,
                  const QuasiElasticOutput& qel) {
    std::string out;
    // Each caller line is prefixed with "# " and comes before the units line.
    for (const std::string& line : header) out += "# " + line + "\n";
    return out + ccCsv(result, dStep, qel);
}

std::string sigmaJCsv(const CcResult& result, double kappa) {
    std::string out = "# E: c.m. energy (MeV); P_J: penetrability of partial wave J; sigma_J = (pi/k^2)(2J+1) P_J (mb)\n";
    out += "E,J,P_J,sigma_J\n";
    for (const CcEnergyResult& row : result.energies) {
        // There is one row for each stored penetrability, so different energies can give different
        // numbers of rows.
        for (std::size_t J = 0; J < row.penetrability.size(); ++J) {
            // kappa must be the same 2 mu / hbar^2 as in the calculation, because sigma_J scales
            // with 1/(kappa E).
            const double sigma = partialCrossSection(row, J, kappa);
            out += number(row.energy) + "," + std::to_string(J) + "," + number(row.penetrability[J]) + "," +
                   number(sigma) + "\n";
        }
    }
    return out;
}

}  // namespace hifus::cc
