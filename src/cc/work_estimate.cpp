#include "cc/work_estimate.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "cc/constants.hpp"
#include "cc/input/limits.hpp"
#include "cc/prepare_systems.hpp"

namespace hifus::cc {
namespace {

// Seconds on one core of the development machine (x86-64, g++ -O3, the
// kernel it chooses at run time), measured with hifus-cc at three energies on
// 16O + 154Sm with 1, 5, 10 and 30 channels and on 40Ca + 96Zr and
// 58Ni + 64Ni with 9: one Numerov step of one partial wave costs kCubic N^3 +
// kStep, the preparation of one grid point about kPrepare N^3, the pocket
// search kPocket per grid point and partial wave. Rounded up: the estimate
// came out 1.3 to 3 times the time measured (30 channels: 13 s for 10 s), as
// the partial waves it counts bound those the sum solves.
constexpr double kCubic = 3e-10;
constexpr double kStep = 2e-8;
constexpr double kPrepare = 1e-9;
constexpr double kPocket = 2e-8;
// MeV above the barrier's top where the partial-wave sum still finds terms
// above its tolerance, from the partial waves counted at 55, 60 and 65 MeV.
constexpr double kTail = 25.0;

// The energies runCc solves: those asked for and E +- step, merged within
// 1e-9 MeV, positive only.
std::vector<double> solvedEnergies(const CcInput& input) {
    std::vector<double> all;
    for (double e : input.energies) {
        all.push_back(e);
        if (!input.barrierDistribution) continue;
        all.push_back(e - input.numerics.dStep);
        all.push_back(e + input.numerics.dStep);
    }
    std::sort(all.begin(), all.end());
    std::vector<double> solved;
    for (double e : all) {
        if (e > 0 && (solved.empty() || e - solved.back() > 1e-9)) solved.push_back(e);
    }
    return solved;
}

std::string withUnit(double value, const char* unit) {
    char text[48];
    std::snprintf(text, sizeof text, "%.3g %s", value, unit);
    return text;
}

}  // namespace

double stateCount(const NucleusStructure& n) {
    switch (n.kind) {
        case NucleusStructure::Kind::Inert: return 1;
        case NucleusStructure::Kind::Rotational:
            return std::max(1, n.band.levels) * (n.modes.empty() ? 1.0 : n.modes[0].phonons + 1.0);
        case NucleusStructure::Kind::Vibrational: break;
    }
    if (n.modes.size() == 1) return n.modes[0].phonons + 1.0;
    if (n.modes.size() != 2) return 1;
    const double n1 = n.modes[0].phonons, n2 = n.modes[1].phonons;
    return n.mutualExcitation ? (n1 + 1) * (n2 + 1) : 1 + n1 + n2;
}

WorkEstimate estimateWork(const CcInput& input) {
    const CcNumerics& num = input.numerics;
    WorkEstimate w;
    w.channels = stateCount(input.projectile) * stateCount(input.target);
    w.gridPoints = num.rMax / num.dr + 3;
    const std::vector<double> solved = solvedEnergies(input);
    w.energiesSolved = static_cast<double>(solved.size());

    const BarePotential pot = barePotential(input);
    const double kappa = twoMuOverHbar2(input.AP, input.AT);
    const double rb = pot.radius + 3 * pot.diffuseness;
    const double vb = input.ZP * input.ZT * kCoulombE2 / rb - pot.depth / (1 + std::exp(3.0));
    for (double e : solved) {
        const double grazing = std::sqrt(std::max(0.0, kappa * rb * rb * (e - vb + kTail)));
        w.partialWaves += std::min(static_cast<double>(num.jMax), std::ceil(grazing)) + 1;
    }

    const double n3 = w.channels * w.channels * w.channels;
    // The coupled system and the entrance channel alone, its bare twin.
    const double perStep = kCubic * n3 + kStep + kCubic + kStep;
    w.coreSeconds = w.gridPoints * (w.partialWaves * perStep + kPrepare * n3 + (num.jMax + 1.0) * kPocket);
    const double n = w.channels;
    w.memoryBytes = w.gridPoints * (2 * n * n + n + 3) * sizeof(double);
    return w;
}

std::string refusal(const WorkEstimate& w, std::uint64_t physicalMemory) {
    const std::string numbers = withUnit(w.channels, "channels") + ", " + withUnit(w.gridPoints, "grid points") +
                                " (r_max / dr), " + withUnit(w.energiesSolved, "energies solved") + ", " +
                                withUnit(w.partialWaves, "partial waves in all");
    const double memoryCap = physicalMemory > 0 ? std::min<double>(kMaxMemoryBytes, physicalMemory)
                                                : static_cast<double>(kMaxMemoryBytes);
    if (w.memoryBytes > memoryCap) {
        return "the calculation needs about " + bytesText(w.memoryBytes) + " of memory for " + numbers +
               "; at most " + bytesText(memoryCap) + " can be used here: use fewer channels or a coarser grid (dr)";
    }
    if (w.coreSeconds > kRefuseCoreSeconds) {
        return "the calculation would take about " + durationText(w.coreSeconds) + " on one core for " + numbers +
               "; at most " + durationText(kRefuseCoreSeconds) +
               " is accepted: use fewer energies, channels or partial waves (j_max), or a coarser grid (dr)";
    }
    return "";
}

std::uint64_t physicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size) : 0;
}

std::string bytesText(double bytes) {
    if (bytes >= 1e9) return withUnit(bytes / 1e9, "GB");
    if (bytes >= 1e6) return withUnit(bytes / 1e6, "MB");
    return withUnit(bytes / 1e3, "kB");
}

std::string durationText(double seconds) {
    if (seconds >= 2 * 86400) return withUnit(seconds / 86400, "days");
    if (seconds >= 2 * 3600) return withUnit(seconds / 3600, "h");
    if (seconds >= 120) return withUnit(seconds / 60, "min");
    return withUnit(seconds, "s");
}

}  // namespace hifus::cc
