#pragma once

#include <array>

#include "reaction.hpp"

namespace hifus {

// The potential tabulated from the outside inwards. Only the first
// kTabulatedSlots are ever filled; the rest stay at r = 0, V = 0 and still
// take part in the barrier search and the window selection.
struct PotentialGrid {
    static constexpr int kSlots = 300;
    static constexpr int kTabulatedSlots = 37;

    std::array<double, kSlots> r{};  // fm
    std::array<double, kSlots> V{};  // MeV
};

// The WoodsSaxonPotential on r = 16.0, 15.75, ..., 7.0 fm.
PotentialGrid tabulatePotential(const Reaction& reaction);

}  // namespace hifus
