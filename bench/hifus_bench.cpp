// Where a run spends its time: the barrier fit, the excitation functions and
// the whole run, for a light, a medium and the heaviest symmetric system. The
// excitation functions run on one thread and on all cores (threads:0); times
// are wall-clock times.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "barrier/barrier_search.hpp"
#include "driver/run.hpp"
#include "masses/fusion_q_value.hpp"
#include "masses/mass_table.hpp"
#include "xsec/excitation_functions.hpp"

namespace {

const std::filesystem::path kMassTable = std::filesystem::path(HIFUS_SOURCE_DIR) / "data" / "Mexcess95.dat";

const hifus::Reaction kOxygenLead{16, 8, 208, 82};
const hifus::Reaction kCalciumLead{48, 20, 208, 82};
const hifus::Reaction kUraniumUranium{238, 92, 238, 92};

void barrierSearch(benchmark::State& state, hifus::Reaction reaction) {
    for (auto _ : state) benchmark::DoNotOptimize(hifus::barrierSearch(reaction));
}

void excitationFunctions(benchmark::State& state, hifus::Reaction reaction) {
    const hifus::MassTable table = hifus::MassTable::load(kMassTable);
    const hifus::BarrierParams barrier = hifus::barrierSearch(reaction).barrier;
    const hifus::ExcitationInputs inputs{barrier.R0,         barrier.B0, barrier.hw, 0.65f * barrier.B0,
                                         1.3f * barrier.B0, 0.926f,     1.0,        int(state.range(0))};
    for (auto _ : state) {
        std::ostringstream xsecout, deff, console, warnings;
        hifus::MassLookup masses(table, warnings);
        const hifus::ExcitationResult result = hifus::excitationFunctions(reaction, masses, inputs);
        hifus::writeExcitationFiles(inputs, result, xsecout, deff);
        hifus::writeExcitationConsole(result, console);
        benchmark::DoNotOptimize(xsecout.str().size());
    }
}

// A folder of its own, so that benchmark runs side by side never share files.
std::filesystem::path freshTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hifus-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a folder for the benchmark");
    return pattern;
}

void wholeRun(benchmark::State& state, hifus::Reaction reaction) {
    const std::filesystem::path dir = freshTempDir();
    std::filesystem::copy_file(kMassTable, dir / "Mexcess95.dat", std::filesystem::copy_options::overwrite_existing);
    std::ostringstream typed;
    typed << reaction.A1 << ' ' << reaction.Z1 << ' ' << reaction.A2 << ' ' << reaction.Z2 << '\n';
    for (auto _ : state) {
        std::istringstream input(typed.str());
        std::ostringstream console, errors;
        if (hifus::runHifus(input, console, errors, dir) != 0) state.SkipWithError("run failed");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK_CAPTURE(barrierSearch, O16_Pb208, kOxygenLead)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(barrierSearch, U238_U238, kUraniumUranium)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(excitationFunctions, O16_Pb208, kOxygenLead)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(excitationFunctions, U238_U238, kUraniumUranium)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeRun, O16_Pb208, kOxygenLead)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeRun, Ca48_Pb208, kCalciumLead)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeRun, U238_U238, kUraniumUranium)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
