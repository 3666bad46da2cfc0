#pragma once

#include <iosfwd>
#include <string>

#include "model/run_result.hpp"

namespace hifus {

// A run as one JSON object, for programs: "reaction" (as the files name it),
// every field of report/fields.hpp by its name (null where the run has no
// value, or where the value is not a finite number, which JSON cannot hold),
// "units" (each field's unit, "" for none), "gamma_overridden", "warnings"
// (objects of "code" and "text") and the three tables "xsec", "deff" and
// "potential", each {"columns": [...], "rows": [[...], ...]}. Numbers are the
// shortest texts that read back to the same doubles. Ends with a line end.
void writeRunJson(std::ostream& out, const RunResult& run);
std::string runJson(const RunResult& run);

}  // namespace hifus
