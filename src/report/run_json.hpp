#pragma once

#include <iosfwd>
#include <string>

#include "model/run_result.hpp"

namespace hifus {

// A run as one JSON object, for programs: "reaction" (as the files name it),
// every field of report/fields.hpp by its name (null where the run has no
// value, or where the value is not a finite number, which JSON cannot hold),
// "units" and "meanings" (each field's unit, "" for none, and its line of
// meaning), "gamma_overridden", "warnings" (objects of "code" and "text") and
// the tables "xsec", "deff", "potential" and, when energies were chosen,
// "energies" (with "energies_notes", the note column of hifus-energies.csv),
// each {"columns": [...], "units": [...], "rows": [[...], ...]}.
// Numbers are the shortest texts that read back to the same doubles. Ends
// with a line end.
void writeRunJson(std::ostream& out, const RunResult& run);
std::string runJson(const RunResult& run);

}  // namespace hifus
