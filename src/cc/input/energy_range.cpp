/*
 * Lists min, min + step, … up to max; the 1e-9 tolerance keeps max when rounding leaves (max -
 * min) / step just short of a whole number.
 */
#include <cmath>

#include "cc/input/program_input.hpp"

namespace hifus::cc {

std::vector<double> energyRange(double min, double max, double step) {
    std::vector<double> energies;
    const long count = static_cast<long>(std::floor((max - min) / step + 1e-9)) + 1;
    for (long i = 0; i < count; ++i) energies.push_back(min + i * step);
    return energies;
}

}  // namespace hifus::cc
