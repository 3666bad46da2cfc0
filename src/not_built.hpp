#pragma once

#include <stdexcept>
#include <string>

namespace hifus {

// Thrown by an operation that this build does not have yet; the run stops
// there instead of writing made-up numbers.
class NotBuiltYet : public std::logic_error {
public:
    explicit NotBuiltYet(const std::string& what) : std::logic_error(what + " is not built yet") {}
};

}  // namespace hifus
