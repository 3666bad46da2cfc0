#pragma once

#include <array>
#include <string_view>

namespace hifus {

inline constexpr int kHeaviestElement = 110;

// Chemical symbol of element Z (1..110): "H", "He".
std::string_view elementSymbol(int Z);

// Mass number of the reference isotope of element Z (1..110), against which a
// nucleus counts as neutron-rich.
int referenceMassNumber(int Z);

}  // namespace hifus
