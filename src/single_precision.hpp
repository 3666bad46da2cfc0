#pragma once

namespace hifus {

// The model's decimal constants are the single-precision values of their
// decimals, widened to double: 0.926 is 0.925999999046325684, not the double
// nearest 0.926. Every number of the model is defined by them, so a literal
// of the core is written `1.27f` (or through this helper, which says why), and
// only a constant documented as a double is written without the suffix.
constexpr double single(float value) { return value; }

}  // namespace hifus
