#pragma once

#include <string>
#include <vector>

#include "warning.hpp"

namespace hifus::test {

// The texts of a run's warnings, one line each, for comparing with what a
// test expects in order.
inline std::string warningLines(const std::vector<Warning>& warnings) {
    std::string lines;
    for (const Warning& warning : warnings) lines += warning.text + "\n";
    return lines;
}

}  // namespace hifus::test
