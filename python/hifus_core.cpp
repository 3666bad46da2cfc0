// The compiled core of the hifus Python package: runs, mass tables, scans and
// the output commit, on the same C++ as the program. The package's Python
// layer (hifus/__init__.py) shapes what this returns into Results.

#include <dlfcn.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commit/output_commit.hpp"
#include "error.hpp"
#include "physics_constants.hpp"
#include "format/energy_grid.hpp"
#include "masses/element_tables.hpp"
#include "masses/mass_table.hpp"
#include "masses/bundled_tables.hpp"
#include "masses/mass_table_location.hpp"
#include "model/chosen_energies.hpp"
#include "model/compute_run.hpp"
#include "model/reaction_input.hpp"
#include "potentials/empirical_barrier_table.hpp"
#include "report/csv_row.hpp"
#include "report/fields.hpp"
#include "report/run_files.hpp"
#include "report/run_json.hpp"
#include "xsec/excitation_at_energies.hpp"
#include "share_work.hpp"

namespace py = pybind11;

namespace hifus {
namespace {

using Table = std::shared_ptr<MassTable>;  // never changed once loaded
using Run = std::shared_ptr<RunResult>;

RunResult compute(const Reaction& reaction, const MassTable& table, std::optional<double> gamma, int threads) {
    RunOptions options;
    options.gamma = gamma;
    options.threads = threads;
    return computeRun(reaction, table, options);
}

py::array_t<double> matrix(std::size_t rows, std::size_t columns) {
    return py::array_t<double>({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)});
}

py::array_t<double> xsecArray(const std::vector<ExcitationRow>& rows) {
    py::array_t<double> out = matrix(rows.size(), 5);
    auto view = out.mutable_unchecked<2>();
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto i = static_cast<py::ssize_t>(k);
        view(i, 0) = rows[k].E;
        view(i, 1) = rows[k].Sigfus;
        view(i, 2) = rows[k].SigfusGamma1;
        view(i, 3) = rows[k].Sigel;
        view(i, 4) = rows[k].Sigqel;
    }
    return out;
}

// Every field of the table by name (None where the run has none), and what
// the Python Result carries beside them.
// A bundled table for the module in `folder`, from two places only, both
// fixed when the build was configured: for the module in its build folder,
// the source tree's data/; for an installed module, the data folder of the
// prefix it was installed under, the prefix being what remains of `folder`
// once the configured module folder (lib/python3/dist-packages/hifus, say)
// is taken off its end. A module anywhere else finds none: no folder above
// the module is ever searched, since anyone may own one (/tmp/share/...).
std::optional<std::filesystem::path> moduleTable(const std::filesystem::path& folder, std::string_view file) {
    namespace fs = std::filesystem;
    std::error_code error;
    const auto present = [&](const fs::path& path) { return fs::exists(path, error) ? std::optional(path) : std::nullopt; };
    if (fs::equivalent(folder, HIFUS_MODULE_BUILD_DIR, error)) return present(fs::path(HIFUS_SOURCE_DATA_DIR) / file);
    std::vector<fs::path> tail;
    for (const fs::path& part : fs::path(HIFUS_MODULE_INSTALL_DIR).lexically_normal()) {
        if (!part.empty()) tail.push_back(part);
    }
    fs::path prefix = folder;
    for (auto part = tail.rbegin(); part != tail.rend(); ++part) {
        if (prefix.filename() != *part) return std::nullopt;
        prefix = prefix.parent_path();
    }
    return present(prefix / HIFUS_DATA_INSTALL_DIR / file);
}

py::dict scalars(const RunResult& run) {
    py::dict d;
    for (const ResultField& field : resultFields()) {
        const std::string name(field.name);
        if (field.text) {
            if (const std::optional<std::string> text = field.text(run)) {
                d[name.c_str()] = *text;
            } else {
                d[name.c_str()] = py::none();
            }
        } else if (const std::optional<double> value = field.value(run)) {
            d[name.c_str()] = *value;
        } else {
            d[name.c_str()] = py::none();
        }
    }
    d["gamma_overridden"] = run.gammaOverridden;
    py::list warnings;  // (code, text), in the order they arose
    for (const Warning& warning : run.warnings) warnings.append(py::make_tuple(warning.code, warning.text));
    d["warnings"] = warnings;
    return d;
}

py::array_t<double> deffArray(const RunResult& run) {
    const std::vector<DeffRow>& rows = run.excitation.deffTable;
    py::array_t<double> out = matrix(rows.size(), 4);
    auto view = out.mutable_unchecked<2>();
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto i = static_cast<py::ssize_t>(k);
        view(i, 0) = rows[k].B;
        view(i, 1) = rows[k].Deff;
        view(i, 2) = rows[k].D1;
        view(i, 3) = rows[k].D2;
    }
    return out;
}

py::array_t<double> potentialArray(const RunResult& run) {
    const std::vector<PotentialRow>& rows = run.potentials.rows;
    py::array_t<double> out = matrix(rows.size(), 4);
    auto view = out.mutable_unchecked<2>();
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto i = static_cast<py::ssize_t>(k);
        view(i, 0) = rows[k].r;
        view(i, 1) = rows[k].Vprox;
        view(i, 2) = rows[k].Vmws;
        view(i, 3) = rows[k].Vbass;
    }
    return out;
}

// gamma, when given, replaces the run's width of D_1: a run with that gamma
// differs from this one only in its distribution, so a fit varying gamma
// need not redo the barrier search and the table.
py::array_t<double> crossSections(const RunResult& run,
                                  py::array_t<double, py::array::c_style | py::array::forcecast> E,
                                  std::optional<double> gamma) {
    const std::vector<double> energies(E.data(), E.data() + E.size());
    std::vector<ExcitationRow> rows;
    {
        py::gil_scoped_release release;
        ExcitationInputs inputs = run.excitationInputs;
        if (gamma) inputs.gamma = *gamma;
        rows = excitationAtEnergies(run.reaction, inputs, run.excitation.alpha, energies);
    }
    return xsecArray(rows);
}

// The columns of hifus-energies.csv but the note, and the notes.
py::tuple chosenEnergies(const RunResult& run, py::array_t<double, py::array::c_style | py::array::forcecast> E,
                         bool lab) {
    EnergyChoice choice{std::vector<double>(E.data(), E.data() + E.size()), lab};
    std::vector<EnergyRow> rows;
    {
        py::gil_scoped_release release;
        rows = energyRows(run, choice);
    }
    py::array_t<double> out = matrix(rows.size(), 7);
    auto view = out.mutable_unchecked<2>();
    std::vector<std::string> notes;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto i = static_cast<py::ssize_t>(k);
        const EnergyRow& r = rows[k];
        const double values[] = {r.Elab, r.Ecm, r.Estar, r.sigma.Sigfus, r.sigma.SigfusGamma1, r.sigma.Sigel,
                                 r.sigma.Sigqel};
        for (py::ssize_t c = 0; c < 7; ++c) view(i, c) = values[c];
        notes.push_back(r.note);
    }
    return py::make_tuple(out, notes);
}

// The files a run commits, by name, in the order the program writes them.
py::list renderFiles(const RunResult& run) {
    py::list files;
    for (const OutputFile& file : outputFiles(run)) files.append(py::make_tuple(file.name, py::bytes(file.content)));
    return files;
}

// Each reaction on one thread of `jobs`, the energy rows of each on that
// thread alone: one pool, no nesting.
std::vector<Run> computeReactions(const std::vector<Reaction>& reactions, const Table& table,
                                  std::optional<double> gamma, int jobs) {
    std::vector<Run> runs(reactions.size());
    std::vector<std::exception_ptr> failures(reactions.size());
    {
        py::gil_scoped_release release;
        const std::size_t threads =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), reactions.size());
        shareWork(reactions.size(), threads, [&](std::size_t, std::size_t k) {
            try {
                runs[k] = std::make_shared<RunResult>(compute(reactions[k], *table, gamma, 1));
            } catch (...) {
                failures[k] = std::current_exception();
            }
        });
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
    return runs;
}

}  // namespace
}  // namespace hifus

PYBIND11_MODULE(_core, m) {
    using namespace hifus;
    m.doc() = "Compiled core of the hifus package; use the functions of `hifus` itself.";

    // Every error that input or files can cause is a hifus.HifusError (a
    // ValueError, as these were before the base existed).
    static py::exception<Error> hifusError(m, "HifusError", PyExc_ValueError);
    static py::exception<MassTableError> massTableError(m, "MassTableError", hifusError.ptr());
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const MassTableError& error) {
            PyErr_SetString(massTableError.ptr(), error.what());
        } catch (const InputError& error) {
            PyErr_SetString(hifusError.ptr(), error.what());
        } catch (const Error& error) {
            PyErr_SetString(hifusError.ptr(), error.what());
        } catch (const OutputError& error) {
            PyErr_SetString(PyExc_OSError, error.what());
        }
    });

    m.attr("HEAVIEST_ELEMENT") = kHeaviestElement;

    // (name, CSV column or "", unit, meaning, may be absent, is text) for
    // every scalar of a run, in the CSV's order.
    py::list fields;
    for (const ResultField& field : resultFields()) {
        fields.append(py::make_tuple(std::string(field.name), std::string(field.column), std::string(field.unit),
                                     std::string(field.meaning), field.mayBeAbsent, field.text != nullptr));
    }
    m.attr("FIELDS") = fields;
    m.attr("SUMMARY_HEADER") = csvHeader();  // hifus-summary.csv's first line, without its line end
    m.def("csv_number", &csvNumber);         // a number as the summary writes it
    m.def("csv_field", [](const std::string& text) { return csvField(text); });

    py::list symbols;
    for (int Z = 1; Z <= kHeaviestElement; ++Z) symbols.append(std::string(elementSymbol(Z)));
    m.attr("ELEMENT_SYMBOLS") = py::tuple(symbols);  // Z = 1 first

    py::list references;
    for (int Z = 1; Z <= kHeaviestElement; ++Z) references.append(referenceMassNumber(Z));
    m.attr("REFERENCE_MASS_NUMBERS") = py::tuple(references);  // of the reference-system rule, Z = 1 first

    py::list measured;
    for (const EmpiricalBarrier& row : EmpiricalBarrierTable) measured.append(py::make_tuple(row.A1, row.Z1, row.A2, row.Z2));
    m.attr("MEASURED_REACTIONS") = measured;  // (A1, Z1, A2, Z2) of every reaction with a measured barrier

    // The one energy grammar of every program: FROM:TO:STEP | E1,E2,... | @FILE.
    m.attr("MAX_ENERGIES") = fmt::kMaxEnergies;
    // The physical constants in their named sets (physics_constants.hpp): every
    // Python consumer reads them here, so no value is written twice.
    namespace c = hifus::constants;
    py::dict constants;
    constants["model"] = py::dict(py::arg("e2") = c::model::kCoulombE2, py::arg("amu") = c::model::kAtomicMassUnit);
    constants["codata"] = py::dict(py::arg("amu") = c::codata::kAtomicMassUnit,
                                   py::arg("electron_mass") = c::codata::kElectronMass,
                                   py::arg("hbar_c") = c::codata::kHbarC, py::arg("e2") = c::codata::kCoulombE2,
                                   py::arg("fine_structure_inverse") = c::codata::kFineStructureInverse);
    constants["coupled_channels"] =
        py::dict(py::arg("hbar_c") = c::coupled_channels::kHbarC, py::arg("e2") = c::coupled_channels::kCoulombE2,
                 py::arg("nucleon_mass") = c::coupled_channels::kNucleonMass);
    m.attr("constants") = constants;  // MeV, MeV fm
    m.def("parse_energies", [](const std::string& text) { return parseEnergies(text); }, py::arg("text"));
    m.def("energy_grid_size", &fmt::energyGridSize, py::arg("start"), py::arg("stop"), py::arg("step"));
    m.def("energy_grid", &fmt::energyGrid, py::arg("start"), py::arg("stop"), py::arg("step"));

    m.def(
        "bundled_mass_table",
        [](const std::string& name) -> py::object {
            const BundledTable* table = bundledTable(name);
            if (table == nullptr) return py::none();
            Dl_info info{};
            std::filesystem::path module;
            if (dladdr(reinterpret_cast<void*>(&scalars), &info) != 0 && info.dli_fname != nullptr) {
                module = std::filesystem::weakly_canonical(info.dli_fname);
            }
            const std::optional<std::filesystem::path> path = moduleTable(module.parent_path(), table->file);
            return path ? py::object(py::cast(path->string())) : py::object(py::none());
        },
        py::arg("name") = std::string(kDefaultTableName));

    py::class_<MassTable, std::shared_ptr<MassTable>>(m, "MassTable")
        .def_static(
            "load",
            [](const std::filesystem::path& path) -> std::shared_ptr<MassTable> {
                MassTable table = [&] {
                    py::gil_scoped_release release;
                    return MassTable::load(path);
                }();
                if (table.missing()) {
                    PyErr_SetObject(PyExc_FileNotFoundError,
                                    py::make_tuple(2, "mass table not found", path.string()).ptr());
                    throw py::error_already_set();
                }
                return std::make_shared<MassTable>(std::move(table));
            },
            py::arg("path"))
        .def("mass_excess", &MassTable::massExcess, py::arg("A"), py::arg("Z"))
        .def_property_readonly("name", &MassTable::name)
        .def_property_readonly("content_hash", &MassTable::contentHash)
        .def("__len__", [](const MassTable& t) { return t.records().size(); });

    py::class_<RunResult, std::shared_ptr<RunResult>>(m, "Run")
        .def("scalars", &scalars)
        .def("xsec", [](const RunResult& run) { return xsecArray(run.excitation.rows); })
        .def("deff", &deffArray)
        .def("potential", &potentialArray)
        .def("cross_sections", &crossSections, py::arg("E"), py::arg("gamma") = py::none())
        .def("chosen_energies", &chosenEnergies, py::arg("E"), py::arg("lab"))
        .def("render_files", &renderFiles)
        .def("json", &runJson);

    // The program's reader of reactions: two nuclides or four numbers, as
    // words of a command line.
    m.def(
        "parse_reaction",
        [](const std::vector<std::string>& words) {
            const Reaction r = parseReactionWords(words);
            return py::make_tuple(r.A1, r.Z1, r.A2, r.Z2);
        },
        py::arg("words"));

    m.def(
        "compute",
        [](double A1, double Z1, double A2, double Z2, const std::shared_ptr<MassTable>& table,
           std::optional<double> gamma) {
            py::gil_scoped_release release;
            return std::make_shared<RunResult>(compute({A1, Z1, A2, Z2}, *table, gamma, 0));
        },
        py::arg("A1"), py::arg("Z1"), py::arg("A2"), py::arg("Z2"), py::arg("table"), py::arg("gamma"));

    m.def(
        "scan",
        [](const std::vector<std::tuple<double, double, double, double>>& reactions,
           const std::shared_ptr<MassTable>& table, std::optional<double> gamma, int jobs) {
            std::vector<Reaction> list;
            for (const auto& [A1, Z1, A2, Z2] : reactions) list.push_back({A1, Z1, A2, Z2});
            return computeReactions(list, table, gamma, jobs);
        },
        py::arg("reactions"), py::arg("table"), py::arg("gamma"), py::arg("jobs"));

    m.def(
        "commit",
        [](const std::filesystem::path& folder, const std::vector<std::pair<std::string, py::bytes>>& files) {
            std::vector<OutputFile> out;
            for (const auto& [name, content] : files) out.push_back({name, std::string(content)});
            py::gil_scoped_release release;
            commitOutputs(folder, out);
        },
        py::arg("folder"), py::arg("files"));

}
