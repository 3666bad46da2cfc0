// Where a run spends its time: the barrier fit, the excitation functions and
// the whole run, for a light, a medium and the heaviest symmetric system. The
// excitation functions run on one thread and on all cores (threads:0); times
// are wall-clock times. The (E, B) pair loop runs on each kernel the CPU has,
// the fit on its own; bench/startup-time times the start of the binary.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "barrier/barrier_search.hpp"
#include "barrier/fit_window.hpp"
#include "barrier/locate_barrier.hpp"
#include "barrier/potential_grid.hpp"
#include "barrier/start_parabola.hpp"
#include "barrier/window_residual.hpp"
#include "driver/run.hpp"
#include "masses/fusion_q_value.hpp"
#include "masses/mass_table.hpp"
#include "numerics/direction_set_minimise.hpp"
#include "report/console.hpp"
#include "report/run_files.hpp"
#include "xsec/excitation_functions.hpp"
#include "xsec/excitation_rows.hpp"

namespace {

// The mass table is found in the source tree's data folder, fixed at build time;
// excitationFunctions loads it once before timing, and wholeRun copies it into its own folder.
const std::filesystem::path kMassTable = std::filesystem::path(HIFUS_SOURCE_DIR) / "data" / "Mexcess95.dat";

// Each reaction is (A1, Z1, A2, Z2), the order in which wholeRun types it as input, for example
// "16 8 208 82".
const hifus::Reaction kOxygenLead{16, 8, 208, 82};
const hifus::Reaction kCalciumLead{48, 20, 208, 82};
const hifus::Reaction kUraniumUranium{238, 92, 238, 92};

// Each iteration times the whole barrier search; DoNotOptimize keeps its result from being
// discarded.
void barrierSearch(benchmark::State& state, hifus::Reaction reaction) {
    for (auto _ : state) benchmark::DoNotOptimize(hifus::barrierSearch(reaction));
}

// The parabola fit alone, on the window the barrier search picks.
void barrierFit(benchmark::State& state, hifus::Reaction reaction) {
    // The grid, slot and window are built once, outside the loop, so that only the minimisation is
    // timed.
    const hifus::PotentialGrid grid = hifus::tabulatePotential(reaction);
    const hifus::BarrierSlot slot = hifus::locateBarrier(grid);
    const hifus::FitWindow window = hifus::selectFitWindow(grid, slot.R0, slot.rmin);
    // The start directions are the unit vectors, one per parameter slot; the value-initialised
    // matrix supplies the zeros.
    hifus::DirectionMatrix identity{};
    for (int i = 0; i < hifus::kParameterSlots; ++i) identity[i][i] = 1.0;
    long searches = 0;
    for (auto _ : state) {
        // The step and the parameter vector are declared inside the loop, so every timed search
        // starts from the same state.
        double step = 0.01f;
        hifus::ParameterVector p{};
        // Every iteration does the same search, so the count of line searches from the last one
        // stands for all of them.
        searches = hifus::directionSetMinimise(hifus::WindowObjective{window}, 3, step, 1e-9f, hifus::startParabola(window), identity, p)
                       .lineSearches;
        benchmark::DoNotOptimize(p);
    }
    // A rate counter divides searches x iterations by the total time, and kInvert turns that rate
    // into a time per search. For example, 200 line searches in 0.1 ms per iteration gives 500 ns
    // per line search.
    state.counters["ns_per_line_search"] = benchmark::Counter(
        double(searches) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void excitationFunctions(benchmark::State& state, hifus::Reaction reaction) {
    const hifus::MassTable table = hifus::MassTable::load(kMassTable);
    const hifus::BarrierParams barrier = hifus::barrierSearch(reaction).barrier;
    // Energies run from 0.65 B0 to 1.3 B0, and the last field is the thread count from the
    // argument: 1 is one thread, 0 is all cores.
    const hifus::ExcitationInputs inputs{barrier.R0,         barrier.B0, barrier.hw, 0.65f * barrier.B0,
                                         1.3f * barrier.B0, 0.926f,     1.0,        int(state.range(0))};
    for (auto _ : state) {
        // Fresh streams and warnings on each iteration stop output from piling up, and the timing
        // includes writing the files and the console text into memory.
        std::ostringstream xsecout, deff, console;
    std::vector<hifus::Warning> warnings;
        hifus::MassLookup masses(table, warnings);
        const hifus::ExcitationResult result = hifus::excitationFunctions(reaction, masses, inputs, warnings);
        hifus::writeExcitationFiles(inputs, result, xsecout, deff);
        hifus::writeExcitationConsole(result, console);
        benchmark::DoNotOptimize(xsecout.str().size());
    }
}

// The (E, B) pair loop alone on one thread, per kernel, with its cost per pair.
void pairLoop(benchmark::State& state, hifus::Reaction reaction) {
    // The argument 0..3 selects the kernel. A kernel this CPU lacks marks the benchmark skipped
    // instead of running.
    const auto kernel = static_cast<hifus::PairKernel>(state.range(0));
    const std::vector<hifus::PairKernel> available = hifus::availablePairKernels();
    if (std::find(available.begin(), available.end(), kernel) == available.end()) {
        state.SkipWithError("kernel not available on this CPU");
        return;
    }
    const hifus::BarrierParams barrier = hifus::barrierSearch(reaction).barrier;
    const double Emin = 0.65f * barrier.B0;
    const hifus::ExcitationInputs inputs{barrier.R0, barrier.B0, barrier.hw, Emin, 1.3f * barrier.B0, 0.926f, 1.0, 1};
    hifus::BarrierDistribution distribution(inputs.B0, inputs.f, inputs.gamma);
    // The number of energies is the span divided by 0.1 MeV, truncated, plus one for Emin itself.
    const int nE = static_cast<int>((inputs.Emax - inputs.Emin) / 0.1f) + 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hifus::excitationRows(reaction, inputs, 0.5, distribution, nE, kernel));
    }
    // Each iteration visits every energy against every barrier of the distribution, so the counter
    // reports ns per (E, B) pair, in the same way as barrierFit.
    const double pairs = double(nE) * distribution.parameters().nB;
    state.counters["ns_per_pair"] =
        benchmark::Counter(pairs * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A folder of its own, so that benchmark runs side by side never share files.
std::filesystem::path freshTempDir() {
    // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a writable
    // std::string, and creates the folder only if that name is new.
    std::string pattern = (std::filesystem::temp_directory_path() / "hifus-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a folder for the benchmark");
    return pattern;
}

void wholeRun(benchmark::State& state, hifus::Reaction reaction) {
    // One folder serves every iteration, and the copied table is placed where runHifus looks for
    // it in that folder.
    const std::filesystem::path dir = freshTempDir();
    std::filesystem::copy_file(kMassTable, dir / "Mexcess95.dat", std::filesystem::copy_options::overwrite_existing);
    std::ostringstream typed;
    typed << reaction.A1 << ' ' << reaction.Z1 << ' ' << reaction.A2 << ' ' << reaction.Z2 << '\n';
    for (auto _ : state) {
        // A new input stream is needed on each iteration because reading the reaction consumes it.
        std::istringstream input(typed.str());
        std::ostringstream console, errors;
        if (hifus::runHifus(input, console, errors, dir) != 0) state.SkipWithError("run failed");
    }
    // The folder is removed only after all iterations have finished.
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK_CAPTURE(barrierSearch, O16_Pb208, kOxygenLead)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(barrierSearch, U238_U238, kUraniumUranium)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(barrierFit, O16_Pb208, kOxygenLead)->Unit(benchmark::kMillisecond);
// The threads argument takes the values 1 and 0. UseRealTime reports wall time, so an all-core run
// is not measured by the main thread's CPU time alone.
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
// Arguments: 0 scalar, 1 SSE2, 2 AVX2, 3 AVX-512.
BENCHMARK_CAPTURE(pairLoop, U238_U238, kUraniumUranium)
    ->ArgName("kernel")
    ->DenseRange(0, 3)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeRun, O16_Pb208, kOxygenLead)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeRun, Ca48_Pb208, kCalciumLead)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeRun, U238_U238, kUraniumUranium)->UseRealTime()->Unit(benchmark::kMillisecond);

// BENCHMARK_MAIN supplies main, which parses the library's command-line flags and runs every
// registered benchmark.
BENCHMARK_MAIN();
