#include "report/run_json.hpp"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "report/csv_row.hpp"
#include "report/run_files.hpp"

namespace hifus {
namespace {

using Value = std::optional<double>;

std::optional<double> reference(const RunResult& run, double ReferenceOutcome::*member) {
    return run.reference ? Value((*run.reference).*member) : std::nullopt;
}

const std::vector<RunScalar>& scalars() {
    static const std::vector<RunScalar> list = {
        {"A1", "", "mass number of the projectile, as given", "INPUT REACTION", [](const RunResult& r) { return Value(r.reaction.A1); }},
        {"Z1", "", "charge number of the projectile", "INPUT REACTION", [](const RunResult& r) { return Value(r.reaction.Z1); }},
        {"A2", "", "mass number of the target", "INPUT REACTION", [](const RunResult& r) { return Value(r.reaction.A2); }},
        {"Z2", "", "charge number of the target", "INPUT REACTION", [](const RunResult& r) { return Value(r.reaction.Z2); }},
        {"B0", "MeV", "height of the Coulomb barrier of the Woods-Saxon plus Coulomb potential", "FUSION BARRIER",
         [](const RunResult& r) { return Value(r.search.barrier.B0); }},
        {"R0", "fm", "radius of that barrier", "FUSION BARRIER", [](const RunResult& r) { return Value(r.search.barrier.R0); }},
        {"hw", "MeV/fm^2", "curvature of the barrier top (printed as hw0), used in place of hbar*omega",
         "FUSION BARRIER", [](const RunResult& r) { return Value(r.search.barrier.hw); }},
        {"Q", "MeV", "Q-value of compound-nucleus formation from the mass table", "Q=", [](const RunResult& r) { return Value(r.Q); }},
        {"Q0", "MeV", "Q-value of the reference system (same charges, mass numbers T1, T2)", "Q0=",
         [](const RunResult& r) { return reference(r, &ReferenceOutcome::Q0); }},
        {"gamma", "", "width parameter of D_1 the reference system gives", "Gamma=",
         [](const RunResult& r) { return reference(r, &ReferenceOutcome::gamma); }},
        {"alpha", "1/fm", "decay constant of neutron transfer", "alpha=",
         [](const RunResult& r) { return Value(r.excitation.alpha); }},
        {"Bm", "MeV", "mean barrier of the distribution D_eff", "Mean value of barrier",
         [](const RunResult& r) { return Value(r.excitation.Bm); }},
        {"Bmp", "MeV", "most probable barrier of D_eff", "Most probable barrier",
         [](const RunResult& r) { return Value(r.excitation.Bmp); }},
        {"Estar", "MeV", "excitation energy of the compound nucleus at Ecm = Bm: Bm + Q", "Excitation energy",
         [](const RunResult& r) { return Value(r.Estar); }},
        {"Bbs", "MeV", "Bass 1980 barrier", "BASS80", [](const RunResult& r) { return Value(r.potentials.barriers.Bbs); }},
        {"Rbs", "fm", "Bass 1980 barrier radius", "BASS80", [](const RunResult& r) { return Value(r.potentials.barriers.Rbs); }},
        {"Bfu", "MeV", "Bass 1974 fusion barrier", "BASS74", [](const RunResult& r) { return Value(r.potentials.barriers.Bfu); }},
        {"Bint", "MeV", "Bass 1974 interaction barrier", "BASS74",
         [](const RunResult& r) { return Value(r.potentials.barriers.Bint); }},
        {"Bprox", "MeV", "barrier of the proximity potential", "Proximity potential",
         [](const RunResult& r) { return Value(r.potentials.barriers.Bprox); }},
        {"Rprox", "fm", "its radius", "Proximity potential", [](const RunResult& r) { return Value(r.potentials.barriers.Rprox); }},
        {"Bws", "MeV", "barrier of the modified Woods-Saxon potential", "Modified Woods-Saxon",
         [](const RunResult& r) { return Value(r.potentials.barriers.Bws); }},
        {"Rfus", "fm", "its radius", "Modified Woods-Saxon", [](const RunResult& r) { return Value(r.potentials.barriers.Rfus); }},
        {"Bmean_exp", "MeV", "measured mean fusion barrier, where the reaction is listed", "Experimental data",
         [](const RunResult& r) { return r.potentials.measured ? Value(r.potentials.measured->Bmean) : std::nullopt; }},
        {"Rfus_exp", "fm", "its radius", "Experimental data",
         [](const RunResult& r) { return r.potentials.measured ? Value(r.potentials.measured->Rfus) : std::nullopt; }},
        {"Q_unc", "MeV", "uncertainty of Q from those of the three masses (see Q_unc_source)", "",
         [](const RunResult& r) { return r.QuncSource != QUncertaintySource::None ? Value(r.Qunc) : std::nullopt; }},
        {"f", "", "Bf = f*B0: below Bf the distribution D_eff may follow D_1", "",
         [](const RunResult& r) { return Value(r.excitationInputs.f); }},
        {"gamma_used", "", "width parameter of D_1 the cross sections were computed with", "",
         [](const RunResult& r) { return Value(r.excitationInputs.gamma); }},
    };
    return list;
}

void string(std::ostream& out, std::string_view text) {
    out << '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out << '\\' << c;
        } else if (byte < 0x20) {
            static const char* hex = "0123456789abcdef";
            out << "\\u00" << hex[byte >> 4] << hex[byte & 15];
        } else {
            out << c;
        }
    }
    out << '"';
}

// JSON has no NaN or infinity: such a value is null.
void number(std::ostream& out, std::optional<double> value) {
    if (value && std::isfinite(*value)) {
        out << csvNumber(*value);
    } else {
        out << "null";
    }
}

template <class Row>
void table(std::ostream& out, std::string_view name, std::initializer_list<std::string_view> columns,
           std::initializer_list<std::string_view> units, const std::vector<Row>& rows,
           std::vector<double> (*values)(const Row&), bool last = false) {
    out << "  ";
    string(out, name);
    out << ": {\"columns\": [";
    bool first = true;
    for (const std::string_view column : columns) {
        out << (first ? "" : ", ");
        string(out, column);
        first = false;
    }
    out << "], \"units\": [";
    first = true;
    for (const std::string_view unit : units) {
        out << (first ? "" : ", ");
        string(out, unit);
        first = false;
    }
    out << "], \"rows\": [";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        out << (k == 0 ? "\n    [" : ",\n    [");
        const std::vector<double> row = values(rows[k]);
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) out << ", ";
            number(out, row[c]);
        }
        out << ']';
    }
    out << "]}" << (last ? "\n" : ",\n");
}

}  // namespace

std::span<const RunScalar> runScalars() { return scalars(); }

void writeRunJson(std::ostream& out, const RunResult& run) {
    out << "{\n  \"reaction\": ";
    string(out, reactionText(run.reaction));
    out << ",\n  \"Q_unc_source\": ";
    string(out, toString(run.QuncSource));
    out << ",\n  \"masses\": ";
    string(out, run.masses);
    out << ",\n  \"masses_hash\": ";
    string(out, run.massesHash);
    out << ",\n  \"scalars\": {";
    bool first = true;
    for (const RunScalar& scalar : scalars()) {
        out << (first ? "\n    " : ",\n    ");
        first = false;
        string(out, scalar.name);
        out << ": {\"value\": ";
        number(out, scalar.value(run));
        out << ", \"unit\": ";
        string(out, scalar.unit);
        out << ", \"meaning\": ";
        string(out, scalar.meaning);
        out << '}';
    }
    out << "\n  },\n  \"tables\": {\n";
    table<ExcitationRow>(out, "xsec", {"E", "Sigfus", "Sigfus_gamma1", "Sigel", "Sigqel"},
                         {"MeV", "mb", "mb", "", ""}, run.excitation.rows, [](const ExcitationRow& r) {
                             return std::vector<double>{r.E, r.Sigfus, r.SigfusGamma1, r.Sigel, r.Sigqel};
                         });
    table<DeffRow>(out, "deff", {"B", "D_eff", "D_1", "D_2"}, {"MeV", "", "", ""}, run.excitation.deffTable,
                   [](const DeffRow& r) { return std::vector<double>{r.B, r.Deff, r.D1, r.D2}; });
    const bool energies = run.chosenEnergies.has_value();
    table<PotentialRow>(out, "potential", {"r", "Vprox", "Vmws", "Vbass"}, {"fm", "MeV", "MeV", "MeV"},
                        run.potentials.rows,
                        [](const PotentialRow& r) { return std::vector<double>{r.r, r.Vprox, r.Vmws, r.Vbass}; },
                        !energies);
    if (energies) {
        table<EnergyRow>(out, "energies", {"Elab", "Ecm", "Estar", "Sigfus", "Sigfus_gamma1", "Sigel", "Sigqel"},
                         {"MeV", "MeV", "MeV", "mb", "mb", "", ""}, *run.chosenEnergies,
                         [](const EnergyRow& r) {
                             return std::vector<double>{r.Elab, r.Ecm, r.Estar, r.sigma.Sigfus, r.sigma.SigfusGamma1,
                                                        r.sigma.Sigel, r.sigma.Sigqel};
                         },
                         true);
    }
    out << "  },\n  \"warnings\": [";
    first = true;
    for (const Warning& warning : run.warnings) {
        out << (first ? "\n    {\"code\": " : ",\n    {\"code\": ");
        first = false;
        string(out, warning.code);
        out << ", \"text\": ";
        string(out, warning.text);
        out << '}';
    }
    out << (first ? "]\n}\n" : "\n  ]\n}\n");
}

void writeConsoleExplanation(std::ostream& out) {
    out << "What hifus prints, line by line (energies in the centre-of-mass frame):\n";
    const auto entry = [&](const RunScalar& scalar) {
        std::string text = "  " + std::string(scalar.name == "hw" ? "hw0" : scalar.name);
        if (!scalar.unit.empty()) text += " (" + std::string(scalar.unit) + ")";
        text.resize(std::max<std::size_t>(text.size() + 1, 22), ' ');
        out << text << scalar.meaning << '\n';
    };
    std::string_view line;
    for (const RunScalar& scalar : scalars()) {
        if (scalar.consoleLine.empty()) continue;
        if (scalar.consoleLine != line) {
            line = scalar.consoleLine;
            out << '\n' << line << "...\n";
        }
        entry(scalar);
    }
    out << "\nNot on the console, in hifus-summary.csv and hifus --json only:\n";
    for (const RunScalar& scalar : scalars()) {
        if (scalar.consoleLine.empty()) entry(scalar);
    }
    out << "\nThe reference system is: T1 Z1 T2 Z2: the mass and charge numbers of the\n"
           "  reference system whose Q-value Q0 sets gamma; the reference-system lines\n"
           "  are printed only where its rule applies, the experimental line only for\n"
           "  reactions with a measured barrier.\n"
           "Cross sections (XSECOUT.DAT, hifus-energies.csv): Sigfus, Sigfus_gamma1 in\n"
           "  mb; Sigel, Sigqel dimensionless (XSECOUT.DAT scales both to 1 at its\n"
           "  lowest energy).\n"
           "hifus --json prints all of these with their units; hifus-summary.csv holds\n"
           "them at full precision under the same names.\n";
}

}  // namespace hifus
