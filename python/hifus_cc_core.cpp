// The compiled coupled-channels core of the hifus Python package: keyword
// arguments become the TOML input's table, read by hifus-cc's own reader, so
// the names, defaults and messages are the program's.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "cc/bare_potentials.hpp"
#include "cc/constants.hpp"
#include "cc/gsl_errors.hpp"
#include "cc/run_cc.hpp"
#include "cc/input/limits.hpp"
#include "cc/work_estimate.hpp"
#include "cc/input/program_input.hpp"
#include "cc_program/run_report.hpp"
#include "cc/structure/collective_states.hpp"

namespace py = pybind11;

namespace hifus::cc {
namespace {

// Python values to TOML nodes: bool before int (a Python bool is an int),
// dicts to tables, sequences (lists, tuples, numpy arrays) to arrays.
void insert(toml::table& table, const std::string& key, const py::handle& value);

toml::array array(const py::handle& value, const std::string& key) {
    toml::array out;
    for (const py::handle item : value) {
        toml::table holder;
        insert(holder, key, item);
        out.push_back(std::move(*holder.get(key)));
    }
    return out;
}

toml::table table(const py::dict& dict) {
    toml::table out;
    for (auto [key, value] : dict) insert(out, py::str(key), value);
    return out;
}

void insert(toml::table& table, const std::string& key, const py::handle& value) {
    if (py::isinstance<py::bool_>(value)) {
        table.insert_or_assign(key, value.cast<bool>());
    } else if (py::isinstance<py::int_>(value) || py::isinstance(value, py::module_::import("numpy").attr("integer"))) {
        table.insert_or_assign(key, value.cast<long long>());
    } else if (py::isinstance<py::float_>(value) || py::isinstance(value, py::module_::import("numpy").attr("floating"))) {
        table.insert_or_assign(key, value.cast<double>());
    } else if (py::isinstance<py::str>(value)) {
        table.insert_or_assign(key, value.cast<std::string>());
    } else if (py::isinstance<py::dict>(value)) {
        table.insert_or_assign(key, ::hifus::cc::table(value.cast<py::dict>()));
    } else if (py::isinstance<py::sequence>(value) || py::isinstance<py::array>(value)) {
        table.insert_or_assign(key, array(value, key));
    } else {
        throw py::type_error(key + ": " + std::string(py::str(py::type::of(value).attr("__name__"))) +
                             " is not a number, text, flag, dict or list");
    }
}

py::array_t<double> vector(std::size_t size) { return py::array_t<double>(static_cast<py::ssize_t>(size)); }

// hifus.cc's keyword arguments as hifus-cc's TOML input, read by its reader,
// with laboratory energies converted to c.m. by the table at `massTable` (the
// module's default), which is read only then; the conversion's warnings
// apart, so that each caller places them.
struct ReadArguments {
    ProgramInput input;
    std::vector<std::string> labWarnings;
};

ReadArguments readArguments(const py::dict& arguments, const std::string& massTable) {
    ReadArguments read{readTomlTable(table(arguments), "hifus.cc"), {}};
    if (read.input.labEnergies) {
        if (massTable.empty()) throw InputError("hifus.cc: laboratory energies need a mass table");
        read.labWarnings = convertLabEnergies(read.input, MassTable::load(massTable));
    }
    return read;
}

py::dict run(const py::dict& arguments, const std::string& massTable) {
    auto [input, labWarnings] = readArguments(arguments, massTable);
    // What would exhaust the memory or run for weeks is refused as hifus-cc
    // refuses it, on the c.m. energies that will be solved.
    if (const std::string why = refusal(estimateWork(input.cc), physicalMemory()); !why.empty()) {
        throw InputError("hifus.cc: " + why);
    }
    CcResult result;
    {
        py::gil_scoped_release release;
        result = runCc(input.cc);
    }
    const std::size_t n = result.energies.size();
    py::array_t<double> E = vector(n), fus = vector(n), bare = vector(n), l = vector(n), dFus = vector(n),
                        dBare = vector(n);
    std::size_t partialWaves = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const CcEnergyResult& row = result.energies[i];
        E.mutable_at(i) = row.energy;
        fus.mutable_at(i) = row.sigmaFus;
        bare.mutable_at(i) = row.sigmaBare;
        l.mutable_at(i) = row.meanL;
        dFus.mutable_at(i) = row.dFus;
        dBare.mutable_at(i) = row.dBare;
        partialWaves = std::max(partialWaves, row.penetrability.size());
    }
    py::dict out;
    out["E"] = E;
    out["sigma_fus"] = fus;
    out["sigma_bare"] = bare;
    out["mean_l"] = l;
    out["D_fus"] = dFus;
    out["D_bare"] = dBare;
    if (input.cc.quasiElastic.enabled) {
        py::array_t<double> el = vector(n), qel = vector(n), eEff = vector(n), dQel = vector(n);
        for (std::size_t i = 0; i < n; ++i) {
            const CcEnergyResult& row = result.energies[i];
            el.mutable_at(i) = row.ratioEl;
            qel.mutable_at(i) = row.ratioQel;
            eEff.mutable_at(i) = row.eEff;
            dQel.mutable_at(i) = row.dQel;
        }
        out["sigma_el_ratio"] = el;
        out["sigma_qel_ratio"] = qel;
        out["E_eff"] = eEff;
        out["D_qel"] = dQel;
        out["angle"] = input.cc.quasiElastic.angle;
    }
    out["channels"] = result.channels;
    out["r_abs"] = result.rAbsorption;
    out["potential"] = py::make_tuple(result.potential.depth, result.potential.radius, result.potential.diffuseness);
    // What hifus-cc --json says of the run beside its arrays (structure and
    // its sources, the named potential, the bare barrier), from the same writer.
    out["description"] = describeJson(input);
    out["csv"] = ccCsvOfRun(input, result);
    // The conversion's warnings, then the solver's.
    py::list warnings;
    for (const std::string& warning : labWarnings) warnings.append(warning);
    for (const std::string& warning : resultWarnings(result)) warnings.append(warning);
    out["run_warnings"] = warnings;
    if (input.sigmaJ) {
        // Beyond the last partial wave summed at an energy, P_J = 0.
        py::array_t<double> P({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(partialWaves)});
        py::array_t<double> sigma({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(partialWaves)});
        const double kappa = twoMuOverHbar2(input.cc.AP, input.cc.AT);
        for (std::size_t i = 0; i < n; ++i) {
            const CcEnergyResult& row = result.energies[i];
            for (std::size_t J = 0; J < partialWaves; ++J) {
                const bool summed = J < row.penetrability.size();
                P.mutable_at(i, J) = summed ? row.penetrability[J] : 0.0;
                sigma.mutable_at(i, J) = summed ? partialCrossSection(row, J, kappa) : 0.0;
            }
        }
        out["P_J"] = P;
        out["sigma_J"] = sigma;
    }
    return out;
}

py::dict rowDict(const CollectiveRow& row) {
    py::dict d;
    d["nucleus"] = row.nucleus;
    d["A"] = row.A;
    d["Z"] = row.Z;
    d["mode"] = row.rotation ? "rotation" : "vibration";
    d["lambda"] = row.lambda;
    d["energy_MeV"] = row.energy;
    d["beta"] = row.beta;
    d["source"] = row.source;
    d["flags"] = row.flags;
    return d;
}

// hifus.cc's dict of one nucleus: {"inert": True} or radius with rotation or
// vibration, as the TOML input's table.
py::dict structureArguments(const NucleusStructure& n) {
    py::dict d;
    if (n.kind == NucleusStructure::Kind::Inert) {
        d["inert"] = true;
        return d;
    }
    d["radius"] = n.radiusParameter;
    if (n.kind == NucleusStructure::Kind::Rotational) {
        py::dict band;
        band["e2"] = n.band.e2;
        band["beta2"] = n.band.beta2Nuclear;
        band["beta4"] = n.band.beta4Nuclear;
        band["levels"] = n.band.levels;
        d["rotation"] = band;
        if (n.modes.empty()) return d;  // else the vibration built on the band
    }
    py::list modes;
    for (const VibrationalMode& m : n.modes) {
        py::dict mode;
        mode["energy"] = m.energy;
        mode["beta"] = m.betaNuclear;
        mode["lambda"] = m.lambda;
        mode["phonons"] = m.phonons;
        modes.append(mode);
    }
    d["vibration"] = modes;
    return d;
}

// The structure hifus-cc gives nucleus (A, Z) and why (the rules of
// cc/structure/collective_states.hpp).
py::dict lookup(int A, int Z) {
    const StructureLookup found = CollectiveStates::builtIn().lookup(A, Z);
    py::dict d;
    d["nucleus"] = found.nucleus;
    d["taken_from"] = found.takenFrom.empty() ? py::object(py::none()) : py::object(py::str(found.takenFrom));
    d["rule"] = found.rule;
    d["warning"] = found.warning;
    py::list notes;
    for (const std::string& note : found.notes) notes.append(note);
    d["notes"] = notes;
    d["arguments"] = structureArguments(found.structure);
    py::list rows;
    for (const CollectiveRow& row : found.rows) rows.append(rowDict(row));
    d["rows"] = rows;
    return d;
}

py::list tableRows() {
    py::list rows;
    for (const CollectiveRow& row : CollectiveStates::builtIn().rows()) rows.append(rowDict(row));
    return rows;
}

// The s-wave barrier hifus-cc prints, of Z_P Z_T e^2/r + the Woods-Saxon
// (V0 MeV, R fm, a fm): (B MeV, R_B fm, hbar omega MeV), NaN where the
// potential has no maximum.
py::tuple bareBarrierOf(double V0, double R, double a, double AP, double ZP, double AT, double ZT) {
    const BareBarrier b = bareBarrier(BarePotential{V0, R, a}, AP, ZP, AT, ZT);
    return py::make_tuple(b.height, b.radius, b.hbarOmega);
}

// hifus-cc --describe of the input's tables: the run as JSON without solving.
// Laboratory energies are converted with the table at `massTable`, as run does.
std::string describe(const py::dict& arguments, const std::string& massTable) {
    auto [input, labWarnings] = readArguments(arguments, massTable);
    input.warnings.insert(input.warnings.end(), labWarnings.begin(), labWarnings.end());
    return describeJson(input);
}

}  // namespace
}  // namespace hifus::cc

PYBIND11_MODULE(_cc, m) {
    m.doc() = "Coupled-channels fusion of hifus-cc; use hifus.cc.";
    hifus::cc::turnOffGslErrorHandler();  // at import, before any calculation's threads
    // Both are input errors: hifus.HifusError (a ValueError) is their base.
    const py::object base = py::module_::import("hifus._core").attr("HifusError");
    py::register_exception<hifus::cc::InputError>(m, "CcInputError", base);
    py::register_exception<hifus::cc::CcError>(m, "CcError", base);
    m.def("run", &hifus::cc::run, py::arg("arguments"), py::arg("mass_table"));
    m.def("lookup", &hifus::cc::lookup, py::arg("A"), py::arg("Z"));
    m.def("table_rows", &hifus::cc::tableRows);
    m.def("describe", &hifus::cc::describe, py::arg("arguments"), py::arg("mass_table") = "");
    m.def("bare_barrier", &hifus::cc::bareBarrierOf, py::arg("V0"), py::arg("R"), py::arg("a"), py::arg("AP"),
          py::arg("ZP"), py::arg("AT"), py::arg("ZT"));
    // The caps every reader applies (cc/input/limits.hpp: the bounds of the
    // values, then the structure and numerics caps) and the solver's defaults
    // of the numerics (CcNumerics), by the TOML keys where there is one.
    namespace l = hifus::cc::limits;
    namespace b = hifus::cc;
    m.attr("limits") = py::dict(py::arg("energy") = b::kMaxEnergy, py::arg("deformation") = b::kMaxDeformation,
                                py::arg("excitation") = b::kMaxExcitation, py::arg("r0") = b::kMaxRadiusParameter,
                                py::arg("V0") = b::kMaxDepth, py::arg("a") = b::kMaxDiffuseness,
                                py::arg("d_step") = b::kMaxDStep, py::arg("transfer_q") = b::kMaxTransferQ,
                                py::arg("transfer_strength") = b::kMaxTransferStrength,
                                py::arg("lambda_min") = l::kMinLambda, py::arg("lambda_max") = l::kMaxLambda,
                                py::arg("phonons") = l::kMaxPhonons, py::arg("levels") = l::kMaxLevels,
                                py::arg("dr") = l::kMaxDr, py::arg("r_max") = l::kMaxRMax,
                                py::arg("j_max") = l::kMaxJMax, py::arg("threads") = l::kMaxThreads,
                                py::arg("energies") = l::kMaxEnergies);
    const hifus::cc::CcNumerics defaults;
    m.attr("defaults") = py::dict(py::arg("dr") = defaults.dr, py::arg("r_max") = defaults.rMax,
                                  py::arg("j_max") = defaults.jMax, py::arg("d_step") = defaults.dStep);
}
