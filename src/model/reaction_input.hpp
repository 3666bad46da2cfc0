#pragma once

#include <istream>
#include <stdexcept>

#include "reaction.hpp"

namespace hifus {

// Input that cannot be a reaction; what() names the offending value and says
// what is expected.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads A1, Z1, A2, Z2 with one list-directed read and checks that they name
// two nuclei: finite, mass numbers of at least 1, charge numbers whose integer
// part is an element 1..110, and no charge above its mass number.
Reaction readReaction(std::istream& in);

// The same checks on values that were not typed as numbers; messages quote
// each value in its shortest form.
void validateReaction(const Reaction& reaction);

}  // namespace hifus
