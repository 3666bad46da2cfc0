#pragma once

#include <string>
#include <vector>

#include <toml++/toml.h>

#include "cc/cc_result.hpp"
#include "cc/input/program_input.hpp"

namespace hifus::cc {

// One line per nucleus: what is coupled and where each number came from,
// e.g. "target 154Sm: rotor band 0+ ... 8+, E(2+) = 0.082 MeV, beta2 = 0.341
// (RIPL-3 levels 2020; Raman et al. 2001) [beta2-sign-frdm95], ...".
std::vector<std::string> structureLines(const ProgramInput& input);

// The bare potential and its s-wave barrier, one line each.
std::vector<std::string> potentialLines(const ProgramInput& input);

// The run as JSON: reaction, channels, structure, potential, bare_barrier,
// warnings and the arrays of hifus-cc.csv.
std::string runJson(const ProgramInput& input, const CcResult& result);
// The same before the run: no arrays but the energies, nothing solved.
std::string describeJson(const ProgramInput& input);

// The input as a TOML table with every number explicit (structure,
// potential by name or V0/r0/a, c.m. energies, numerics): read back, it runs
// the same calculation.
toml::table resolvedToml(const ProgramInput& input);

// hifus-cc.csv of the run: its description ("hifus-cc VERSION: REACTION",
// the potential and its barrier, the structure and sources, the number of
// channels) as comment lines above the table.
std::string ccCsvOfRun(const ProgramInput& input, const CcResult& result);
// Warnings the run itself adds: energies whose partial waves were absorbed
// inside the pocket.
std::vector<std::string> resultWarnings(const CcResult& result);

}  // namespace hifus::cc
